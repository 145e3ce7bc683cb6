# Configures the windows preset into WINDOWS_BUILD and builds it (TARGETS, else everything);
# with PACKAGES it then packs the zip and the installer (cpack, which signs them when the
# environment names a certificate: packaging/windows/sign.cmake). Arguments after "--" go to the
# configure step.
#   cmake -DWINDOWS_BUILD=... [-DTARGETS=...] [-DPACKAGES=ON] -P build_windows_preset.cmake [-- ...]
# The one way the Windows build is made: scripts/windows-build.sh and windows-package.sh run it,
# and so do the targets of windows_preset.cmake for the Wine tests and the benchmarks. Builds
# that use one folder at the same time (the ordinary and the sanitizer build, a script) take
# turns on the folder's lock, since two builds at once in one folder would spoil each other's
# files.
get_filename_component(source_dir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
# A folder given relative is taken from where this runs, as the caller wrote it.
get_filename_component(WINDOWS_BUILD ${WINDOWS_BUILD} ABSOLUTE)
set(configure_arguments)
set(after_separator OFF)
math(EXPR last_argument "${CMAKE_ARGC} - 1")
foreach(index RANGE ${last_argument})
  if(after_separator)
    list(APPEND configure_arguments "${CMAKE_ARGV${index}}")
  elseif(CMAKE_ARGV${index} STREQUAL "--")
    set(after_separator ON)
  endif()
endforeach()

file(MAKE_DIRECTORY ${WINDOWS_BUILD})
file(LOCK ${WINDOWS_BUILD} DIRECTORY GUARD PROCESS TIMEOUT 3600 RESULT_VARIABLE locked)
if(NOT locked EQUAL 0)
  message(FATAL_ERROR "The Windows build in ${WINDOWS_BUILD} stays locked: ${locked}")
endif()

# The configure step's long listing is shown only when it fails.
execute_process(COMMAND ${CMAKE_COMMAND} --preset windows -B ${WINDOWS_BUILD} ${configure_arguments}
                WORKING_DIRECTORY ${source_dir} RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Configuring the windows preset in ${WINDOWS_BUILD} failed:\n${output}")
endif()

set(build_targets)
if(TARGETS)
  set(build_targets --target ${TARGETS})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WINDOWS_BUILD} ${build_targets}
                COMMAND_ERROR_IS_FATAL ANY)
if(PACKAGES)
  # Packed aside and then renamed into place, so that a test using the installer or the zip
  # while another build packs them again (the sanitizer build is made while the ordinary
  # build's tests run) finds the whole old file or the whole new one, never one being written.
  set(packing ${WINDOWS_BUILD}/packing)
  file(REMOVE_RECURSE ${packing})
  execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -B ${packing} WORKING_DIRECTORY ${WINDOWS_BUILD}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB packages LIST_DIRECTORIES false ${packing}/*)
  foreach(package IN LISTS packages)
    get_filename_component(name ${package} NAME)
    file(RENAME ${package} ${WINDOWS_BUILD}/${name})
  endforeach()
endif()
