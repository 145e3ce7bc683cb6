# The Windows build that the Linux builds' tests and benchmarks use is the windows preset's own
# (CMakePresets.json, QUILLMERE_WINDOWS_BUILD): the same folder and the same binaries as
# scripts/windows-build.sh and scripts/windows-package.sh make, shared by the ordinary and the
# sanitizer build instead of one cross-build each.
set(QUILLMERE_WINDOWS_BUILD ${PROJECT_SOURCE_DIR}/build-windows CACHE PATH
    "The windows preset's build folder, which the Wine tests and the Windows benchmark run from")
find_program(MINGW_CXX x86_64-w64-mingw32-g++-win32)
find_program(MAKENSIS makensis)

# A target, built every time, that configures the windows preset into QUILLMERE_WINDOWS_BUILD
# and builds it (only the TARGETS given, else everything); with PACKAGES it then packs the zip
# and the installer, signing them when the environment names a certificate. It runs
# build_windows_preset.cmake, as scripts/windows-build.sh and windows-package.sh do. Without
# mingw-w64 no target is made, and what needs the build says it is missing; without nsis nothing
# is packed.
function(add_windows_preset_build name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PACKAGES" "" "TARGETS")
  if(NOT MINGW_CXX)
    return()
  endif()
  set(packages OFF)
  if(arg_PACKAGES AND MAKENSIS)
    set(packages ON)
  endif()
  add_custom_target(${name} ALL
    COMMAND ${CMAKE_COMMAND} -DWINDOWS_BUILD=${QUILLMERE_WINDOWS_BUILD} "-DTARGETS=${arg_TARGETS}"
            -DPACKAGES=${packages} -P ${PROJECT_SOURCE_DIR}/cmake/build_windows_preset.cmake
    COMMENT "Building the windows preset in ${QUILLMERE_WINDOWS_BUILD}"
    VERBATIM)
endfunction()
