# Outside endpoints and the Google client registration are build settings. The client registration
# and the other hosts' addresses are empty by default and belong in the local CMake cache (-D...),
# never in the repository; Google's public endpoints are the defaults of the Google settings.
set(QUARNEL_OAUTH_CLIENT_ID "" CACHE STRING "Google OAuth desktop client id")
set(QUARNEL_OAUTH_CLIENT_SECRET "" CACHE STRING "Google OAuth desktop client secret")
set(QUARNEL_OAUTH_AUTH_ENDPOINT "https://accounts.google.com/o/oauth2/v2/auth" CACHE STRING "OAuth authorization endpoint")
set(QUARNEL_OAUTH_TOKEN_ENDPOINT "https://oauth2.googleapis.com/token" CACHE STRING "OAuth token endpoint")
# Scheme and host of the Google APIs the page calls (the paths are fixed by the page).
set(QUARNEL_GOOGLE_API_BASE "https://www.googleapis.com" CACHE STRING "Base of the Google Drive API and its uploads")
set(QUARNEL_SHEETS_API_BASE "https://sheets.googleapis.com" CACHE STRING "Base of the Google Sheets API")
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
set(QUARNEL_TILES_PDF "https://server.arcgisonline.com" CACHE STRING "Host of the satellite tiles drawn into PDF overview maps")
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
