# Configures the windows preset into WINDOWS_BUILD and builds it (TARGETS, else everything);
# with PACKAGES it also packs it (cpack), as scripts/windows-package.sh does. Run as
#   cmake -DSOURCE_DIR=... -DWINDOWS_BUILD=... [-DTARGETS=...] [-DPACKAGES=ON] -P this file
# by the targets of windows_preset.cmake. Builds of other folders (the ordinary and the sanitizer
# build, the bench build) may run this at the same time: they take turns on the folder's lock,
# since two builds at once in one folder would spoil each other's files.
file(MAKE_DIRECTORY ${WINDOWS_BUILD})
file(LOCK ${WINDOWS_BUILD} DIRECTORY GUARD PROCESS TIMEOUT 3600 RESULT_VARIABLE locked)
if(NOT locked EQUAL 0)
  message(FATAL_ERROR "The Windows build in ${WINDOWS_BUILD} stays locked: ${locked}")
endif()

# The configure step's long listing is shown only when it fails.
execute_process(COMMAND ${CMAKE_COMMAND} --preset windows -B ${WINDOWS_BUILD}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result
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
