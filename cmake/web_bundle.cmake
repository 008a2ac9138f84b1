# Puts the page beside the built game (cmake -DPAGE=... -DOUT=... -P): the
# page, its script, the manifest and icons, and the service worker, whose
# cache version is a hash of the bundle, so every new build replaces the
# old offline copy.
foreach(file index.html page.js manifest.webmanifest)
  configure_file("${PAGE}/${file}" "${OUT}/${file}" COPYONLY)
endforeach()
file(MAKE_DIRECTORY "${OUT}/icons")
foreach(icon icon-192.png icon-512.png)
  configure_file("${PAGE}/icons/${icon}" "${OUT}/icons/${icon}" COPYONLY)
endforeach()

set(files ./ index.html page.js vestalo.js vestalo.wasm vestalo.data manifest.webmanifest
  icons/icon-192.png icons/icon-512.png)
set(hashes "")
foreach(file IN LISTS files)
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
