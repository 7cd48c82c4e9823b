# Compiles the page (www/) and the vendor libraries from node_modules into the executable's
# resources under ":/www". Vendor files are copied into the build tree first, so a changed
# package version re-runs the copy and the resource compiler.

set(QUARNEL_VENDOR_FILES
  "leaflet/dist/leaflet.js=leaflet/leaflet.js"
  "leaflet/dist/leaflet-src.esm.js=leaflet/leaflet-src.esm.js"
  "leaflet/dist/leaflet.css=leaflet/leaflet.css"
  "leaflet/dist/images/layers.png=leaflet/images/layers.png"
  "leaflet/dist/images/layers-2x.png=leaflet/images/layers-2x.png"
  "leaflet/dist/images/marker-icon.png=leaflet/images/marker-icon.png"
  "leaflet/dist/images/marker-icon-2x.png=leaflet/images/marker-icon-2x.png"
  "leaflet/dist/images/marker-shadow.png=leaflet/images/marker-shadow.png"
  "jspdf/dist/jspdf.umd.min.js=jspdf/jspdf.umd.min.js"
  "fflate/esm/browser.js=fflate/fflate.js"
)

function(quarnel_embed_assets target)
  set(www_root ${CMAKE_SOURCE_DIR}/www)
  file(GLOB_RECURSE www_files CONFIGURE_DEPENDS ${www_root}/*)
  list(FILTER www_files EXCLUDE REGEX "^${www_root}/vendor/")
  if(NOT EXISTS ${www_root}/index.html)
    message(FATAL_ERROR "www/index.html is missing")
  endif()

  set(vendor_root ${CMAKE_BINARY_DIR}/vendor-assets)
  set(vendor_outputs)
  foreach(entry IN LISTS QUARNEL_VENDOR_FILES)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    set(source ${CMAKE_SOURCE_DIR}/node_modules/${from})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "${source} is missing: run 'npm ci' in ${CMAKE_SOURCE_DIR} first")
    endif()
    configure_file(${source} ${vendor_root}/vendor/${to} COPYONLY)
    list(APPEND vendor_outputs ${vendor_root}/vendor/${to})
  endforeach()

  qt_add_resources(${target} "quarnel_www" PREFIX "/www" BASE ${www_root} FILES ${www_files})
  qt_add_resources(${target} "quarnel_vendor" PREFIX "/www" BASE ${vendor_root} FILES ${vendor_outputs})
endfunction()
