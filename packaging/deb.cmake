# The Debian package, made by CPack from the install above:
#   cpack --config BUILD/CPackConfig.cmake   ->  vestalo_<version>_amd64.deb
# Its dependencies come from the libraries the binary links (dpkg-shlibdeps);
# deb_files.cmake adds what Debian wants beside the install (the changelog,
# compressed docs and man page).
set(VESTALO_PACKAGE_MAINTAINER "The Vestalo authors <vestalo@users.noreply.example.org>"
    CACHE STRING "The Debian package's maintainer, Name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vestalo)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Vestalo authors")
set(CPACK_PACKAGE_CONTACT "${VESTALO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VESTALO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "dress-up game for young children
Vestalo is a dress-up game played as a series of left-or-right choices. A
girl and her rabbit friend stand on a stage; in each of six steps two speech
bubbles offer two items, and a tap on a half of the stage picks one. After
the sixth pick the girl and the pet picked on the way dance a show, and the
game photographs it and keeps the photo in an album.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The changelog's date, in its RFC 2822 form.
execute_process(COMMAND date -u -R -d "${VESTALO_RELEASE_DATE} 12:00" OUTPUT_VARIABLE VESTALO_DEB_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(deb_files.cmake.in "${CMAKE_CURRENT_BINARY_DIR}/deb_files.cmake" @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_BINARY_DIR}/deb_files.cmake")
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}")
include(CPack)
