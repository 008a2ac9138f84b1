# Debian's standard hardening for every native build that is not a
# sanitizer build: position-independent executables, the stack protector,
# FORTIFY, RELRO with BIND_NOW, and -fcf-protection where the compiler has
# it. The flags are dpkg-buildflags' own (with hardening=+all) where that
# tool exists, and the same set elsewhere. Its optimisation, debug-info and
# path-map flags are left out: the build type and the package build choose
# those.
#
# A flag already given (a package build passes dpkg-buildflags' flags, its
# CPPFLAGS within CFLAGS and CXXFLAGS) is not given twice, and a
# _FORTIFY_SOURCE level already set is kept: two different levels would be
# a redefinition warning in every file.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(harden_compile)
set(harden_link)
find_program(VESTALO_DPKG_BUILDFLAGS dpkg-buildflags)
mark_as_advanced(VESTALO_DPKG_BUILDFLAGS)
if(VESTALO_DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              "${VESTALO_DPKG_BUILDFLAGS}" --get ${kind}
      OUTPUT_VARIABLE harden_flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (exit ${rc})")
    endif()
    separate_arguments(harden_flags UNIX_COMMAND "${harden_flags}")
    foreach(flag IN LISTS harden_flags)
      if(flag MATCHES "^-(g|O)" OR flag MATCHES "^-f(file|debug|macro)-prefix-map=")
        continue()
      endif()
      if(kind STREQUAL "LDFLAGS")
        list(APPEND harden_link "${flag}")
      else()
        list(APPEND harden_compile "${flag}")
      endif()
    endforeach()
  endforeach()
else()
  set(harden_compile -Wdate-time -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
  set(harden_link -Wl,-z,relro -Wl,-z,now)
endif()
# Newer dpkg-buildflags give it themselves; older ones and other systems not.
check_cxx_compiler_flag(-fcf-protection VESTALO_HAS_CF_PROTECTION)
if(VESTALO_HAS_CF_PROTECTION AND NOT "-fcf-protection" IN_LIST harden_compile)
  list(APPEND harden_compile -fcf-protection)
endif()

# What the build already passes, so nothing is given twice.
set(harden_given "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
separate_arguments(harden_given UNIX_COMMAND "${harden_given}")
foreach(flag IN LISTS harden_compile)
  if(flag IN_LIST harden_given)
    continue()
  endif()
  if(flag MATCHES "^-D_FORTIFY_SOURCE")
    if(harden_given MATCHES "-D_FORTIFY_SOURCE")
      continue()
    endif()
    # glibc's FORTIFY needs an optimising build; at -O0 it is a warning.
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${flag}>")
  else()
    add_compile_options("${flag}")
  endif()
endforeach()
foreach(flag IN LISTS harden_link)
  if(NOT flag IN_LIST harden_given)
    add_link_options("${flag}")
  endif()
endforeach()

check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
