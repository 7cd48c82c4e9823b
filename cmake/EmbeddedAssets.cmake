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

# The PDF fonts are made from Debian's Noto fonts at build time (scripts/build-pdf-fonts.py; the
# setup script installs fonts-noto-core, fonts-noto-cjk and python3-fonttools). Debian's python3 is
# preferred: it is the one that sees python3-fonttools.
set(QUARNEL_FONT_FILES
  QuarnelUnicode-Regular.ttf.gz QuarnelUnicode-Bold.ttf.gz OFL-NotoSans.txt OFL-NotoSansJP.txt)
set(QUARNEL_FONT_SOURCES
  /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf
  /usr/share/fonts/truetype/noto/NotoSans-Bold.ttf
  /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
  /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc)

function(quarnel_pdf_fonts out_var)
  find_program(QUARNEL_FONT_PYTHON NAMES python3 HINTS /usr/bin REQUIRED)
  execute_process(COMMAND ${QUARNEL_FONT_PYTHON} -c "import fontTools.merge, fontTools.pens.cu2quPen"
    RESULT_VARIABLE no_fonttools OUTPUT_QUIET ERROR_QUIET)
  if(no_fonttools)
    message(FATAL_ERROR "${QUARNEL_FONT_PYTHON} has no fontTools: run scripts/setup.sh (python3-fonttools)")
  endif()
  foreach(source IN LISTS QUARNEL_FONT_SOURCES)
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "${source} is missing: run scripts/setup.sh (fonts-noto-core, fonts-noto-cjk)")
    endif()
  endforeach()
  set(font_dir ${CMAKE_BINARY_DIR}/font-assets/data/fonts)
  set(outputs)
  foreach(name IN LISTS QUARNEL_FONT_FILES)
    list(APPEND outputs ${font_dir}/${name})
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${QUARNEL_FONT_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/build-pdf-fonts.py ${font_dir}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/build-pdf-fonts.py ${QUARNEL_FONT_SOURCES}
    COMMENT "Building the PDF fonts from Noto Sans and Noto Sans CJK JP"
    VERBATIM)
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()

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

  quarnel_pdf_fonts(font_outputs)
  qt_add_resources(${target} "quarnel_fonts" PREFIX "/www" BASE ${CMAKE_BINARY_DIR}/font-assets FILES ${font_outputs})
endfunction()
