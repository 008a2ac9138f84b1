# Writes OUT: the list of the asset folder's files (assets/ minus its notes
# and licences), for the game's check that the folder it found is complete.
# Run by the build with -DASSETS=<folder> -DOUT=<file>.
file(GLOB_RECURSE files RELATIVE "${ASSETS}" "${ASSETS}/*")
list(FILTER files EXCLUDE REGEX "(\\.md|^LICENSE|-LICENSE\\.txt)$")
list(SORT files)
set(text "// Made by the build from the assets folder (cmake/asset_list.cmake).\n#include \"asset_list.h\"\n\nnamespace {\nconstexpr std::string_view kFiles[] = {\n")
foreach(f IN LISTS files)
  string(APPEND text "    \"${f}\",\n")
endforeach()
string(APPEND text "};\n}  // namespace\n\nstd::span<const std::string_view> assetFiles() { return kFiles; }\n")
# Unchanged lists leave the file alone, so nothing rebuilds.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
