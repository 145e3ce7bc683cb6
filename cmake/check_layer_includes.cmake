# Fails when one of FILES (joined by "|") includes something other than the C++ standard
# library, the program's own headers, or the platform's public headers (platform/NAME.h, beside
# the facility folders). Everything else (Qt, POSIX, the C library's own headers, the stand-in's
# inner headers) is the platform's business; the Windows build maps the public headers to
# Windows' own.
string(REPLACE "|" ";" FILES "${FILES}")
set(offences "")
foreach(file IN LISTS FILES)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "<([^>]*)>")
      if(NOT CMAKE_MATCH_1 MATCHES "^[a-z_]+$")
        string(APPEND offences "\n  ${file}: ${line}")
      endif()
    elseif(line MATCHES "\"([^\"]*)\"")
      set(header ${CMAKE_MATCH_1})
      if(NOT header MATCHES "^(app|res|net|hosts|talk|platform)/[a-z_]+\\.h$")
        string(APPEND offences "\n  ${file}: ${line}")
      endif()
    endif()
  endforeach()
endforeach()
if(offences)
  message(FATAL_ERROR "Includes that reach past the platform's public headers:${offences}")
endif()
