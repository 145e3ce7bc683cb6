# Authenticode signing with osslsigncode, run by CPack: before packing it signs the staged
# program, so that the zip and the installer carry a signed quillmere.exe, and after packing
# it signs the installer. It signs only when the environment names a certificate:
#   QUILLMERE_SIGN_PKCS12          the publisher's certificate and key, a PKCS#12 file
#   QUILLMERE_SIGN_PASSWORD_FILE   a file holding that file's password (none when unset)
#   QUILLMERE_SIGN_TIMESTAMP_URL   an RFC 3161 time-stamping service, so that the signature
#                                  outlives the certificate (none when unset)
if(NOT DEFINED ENV{QUILLMERE_SIGN_PKCS12})
  return()
endif()
find_program(OSSLSIGNCODE osslsigncode REQUIRED)

function(sign_file file)
  set(arguments sign -pkcs12 $ENV{QUILLMERE_SIGN_PKCS12} -h sha256 -n Quillmere
                -i https://quillmere.org/)
  if(DEFINED ENV{QUILLMERE_SIGN_PASSWORD_FILE})
    list(APPEND arguments -readpass $ENV{QUILLMERE_SIGN_PASSWORD_FILE})
  endif()
  if(DEFINED ENV{QUILLMERE_SIGN_TIMESTAMP_URL})
    list(APPEND arguments -ts $ENV{QUILLMERE_SIGN_TIMESTAMP_URL})
  endif()
  execute_process(COMMAND ${OSSLSIGNCODE} ${arguments} -in ${file} -out ${file}.signed
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    file(REMOVE ${file}.signed)
    message(FATAL_ERROR "Signing ${file} failed")
  endif()
  file(RENAME ${file}.signed ${file})
  message(STATUS "Signed ${file}")
endfunction()

if(CPACK_PACKAGE_FILES)
  foreach(package ${CPACK_PACKAGE_FILES})
    if(package MATCHES "\\.exe$")
      sign_file(${package})
    endif()
  endforeach()
else()
  file(GLOB_RECURSE programs ${CPACK_TEMPORARY_DIRECTORY}/*quillmere.exe)
  foreach(program ${programs})
    sign_file(${program})
  endforeach()
endif()
