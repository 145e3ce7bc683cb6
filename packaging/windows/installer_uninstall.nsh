  !insertmacro closeRunningQuillmere
  # A program file that cannot be removed is a failure, not a finished uninstallation.
  Delete "$INSTDIR\quillmere.exe"
  IfFileExists "$INSTDIR\quillmere.exe" 0 +4
    MessageBox MB_OK|MB_ICONSTOP "$INSTDIR\quillmere.exe is in use and cannot be removed." /SD IDOK
    SetErrorLevel 2
    Quit
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="Quillmere"'
  Pop $0
  DeleteRegValue HKCU "Software\Microsoft\Windows\CurrentVersion\Run" "Quillmere"
  # The installer's own key goes with its publisher's, which holds nothing else.
  DeleteRegKey SHCTX "Software\@QUILLMERE_PUBLISHER@"
