# Puts the page beside the built game (cmake -DPAGE=... -DOUT=... -P): the
# page, its script, the privacy notice's page, the manifest and icons, and the service worker, whose
# cache version is a hash of the bundle, so every new build replaces the
# old offline copy.
#
# The game's own files are asked for with the bundle's hash in their address
# (vestalo.wasm?v=HASH): an address never names two contents, so the service
# worker can take them from what the page already downloaded instead of
# fetching them a second time.
set(BUNDLE "")
foreach(file vestalo.js vestalo.wasm vestalo.data)
  file(SHA256 "${OUT}/${file}" hash)
  string(APPEND BUNDLE "${hash}")
endforeach()
string(SHA256 BUNDLE "${BUNDLE}")
string(SUBSTRING "${BUNDLE}" 0 16 BUNDLE)
configure_file("${PAGE}/index.html" "${OUT}/index.html" @ONLY)
foreach(file page.js manifest.webmanifest privacy.html)
  configure_file("${PAGE}/${file}" "${OUT}/${file}" COPYONLY)
endforeach()
file(MAKE_DIRECTORY "${OUT}/icons")
foreach(icon icon-192.png icon-512.png)
  configure_file("${PAGE}/icons/${icon}" "${OUT}/icons/${icon}" COPYONLY)
endforeach()

set(files ./ index.html page.js vestalo.js?v=${BUNDLE} vestalo.wasm?v=${BUNDLE} vestalo.data?v=${BUNDLE}
  manifest.webmanifest privacy.html icons/icon-192.png icons/icon-512.png)
set(hashes "")
foreach(file IN LISTS files)
  string(REGEX REPLACE "[?].*" "" file "${file}")
  if(NOT file STREQUAL "./")
    file(SHA256 "${OUT}/${file}" hash)
    string(APPEND hashes "${hash}")
  endif()
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 12 VERSION)
list(TRANSFORM files PREPEND "\"")
list(TRANSFORM files APPEND "\"")
list(JOIN files ", " FILES)
configure_file("${PAGE}/sw.js.in" "${OUT}/sw.js" @ONLY)
