  !insertmacro closeRunningQuillmere
