# Puts the page beside the built game (cmake -DPAGE=... -DOUT=... -P): the
# page, its script, the privacy notice's page, the manifest and icons, and the service worker, whose
# cache version is a hash of the bundle, so every new build replaces the
# old offline copy.
#
# The game's own files are asked for with the bundle's hash in their address
# (vestalo.wasm?v=HASH): an address never names two contents, so the service
# worker can take them from what the page already downloaded instead of
# fetching them a second time.
#
# The packer writes the build's own path to the data file and a random id
# into vestalo.js; both would make two builds of the same tree differ. The
# path becomes the file's name (the page asks for it by name anyway) and the
# id a hash of the data it names, so a new data file still gets a new id.
file(READ "${OUT}/vestalo.js" script)
string(REPLACE "${OUT}/vestalo.data" "vestalo.data" script "${script}")
file(SHA256 "${OUT}/vestalo.data" data_hash)
string(REGEX REPLACE "^(........)(....)(....)(....)(............).*$" "\\1-\\2-\\3-\\4-\\5" data_id "${data_hash}")
string(REGEX REPLACE "\"package_uuid\":\"[0-9a-f-]+\"" "\"package_uuid\":\"${data_id}\"" script "${script}")
file(WRITE "${OUT}/vestalo.js.new" "${script}")
file(SHA256 "${OUT}/vestalo.js" before)
file(SHA256 "${OUT}/vestalo.js.new" after)
if(before STREQUAL after)
  file(REMOVE "${OUT}/vestalo.js.new")
else()
  file(RENAME "${OUT}/vestalo.js.new" "${OUT}/vestalo.js")
endif()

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
