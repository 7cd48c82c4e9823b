# Outside endpoints and the Google client registration are build settings. They are empty by
# default and belong in the local CMake cache (-D...), never in the repository.
set(QUARNEL_OAUTH_CLIENT_ID "" CACHE STRING "Google OAuth desktop client id")
set(QUARNEL_OAUTH_CLIENT_SECRET "" CACHE STRING "Google OAuth desktop client secret")
set(QUARNEL_OAUTH_AUTH_ENDPOINT "" CACHE STRING "OAuth authorization endpoint (https://…/o/oauth2/v2/auth)")
set(QUARNEL_OAUTH_TOKEN_ENDPOINT "" CACHE STRING "OAuth token endpoint (https://…/token)")
set(QUARNEL_GEOPORTAL_HOST "" CACHE STRING "Host name of the state geoportal of Hessen")
set(QUARNEL_VENDOR_BASE "" CACHE STRING "Scheme, host and port of the vendor's web host")
set(QUARNEL_WEBSITE_URL "" CACHE STRING "The project's web site, linked from the about page")
# Map tiles: scheme and host of each tile service (the paths are fixed by the page). The imagery
# key is a secret of the deployment: without it there is no imagery layer.
set(QUARNEL_TILES_OSM "https://{s}.tile.openstreetmap.org" CACHE STRING "OpenStreetMap tile host ({s} for the subdomains)")
set(QUARNEL_TILES_BASEMAP "https://mapsneu.wien.gv.at" CACHE STRING "Host of the Austrian basemap tiles")
set(QUARNEL_TILES_ESRI "https://ibasemaps-api.arcgis.com" CACHE STRING "Host of Esri's basemap service")
set(QUARNEL_TILES_ESRI_KEY "" CACHE STRING "API key of Esri's basemap service")
set(QUARNEL_TILES_RELIEF_DE "https://sgx.geodatenzentrum.de" CACHE STRING "Host of the German federal hill shading service")
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
