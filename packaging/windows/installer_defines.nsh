# Pieces of the installer and the uninstaller (NSIS.template.in): closing a running copy,
# administrator rights, the firewall rule and the start at sign-in.

# Closes a running copy of Quillmere before its files are replaced or removed: Exit is sent to
# its hosts window, as the tray menu's item does it, and the copy ends by itself. A copy that
# stays is the user's to close, and a silent run gives up, with a failure, rather than leave a
# program file that is still in use.
!macro closeRunningQuillmere
  StrCpy $R1 0
  quillmereClose:
    FindWindow $R0 "Hosts Window"
    StrCmp $R0 0 quillmereClosed
    # WM_COMMAND with the Exit item (302).
    SendMessage $R0 0x0111 302 0 /TIMEOUT=2000
    Sleep 250
    IntOp $R1 $R1 + 1
    IntCmp $R1 40 0 quillmereClose 0
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Quillmere is still running. Close it, then choose Retry." /SD IDCANCEL IDRETRY quillmereRetry
    SetErrorLevel 2
    Quit
  quillmereRetry:
    StrCpy $R1 0
    Goto quillmereClose
  quillmereClosed:
!macroend

# Pushes 1 when this process has administrator rights, else 0.
!macro quillmereAdministratorFunction PREFIX
  Function ${PREFIX}quillmereAdministrator
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 == "Admin"
      Push 1
    ${Else}
      Push 0
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro quillmereAdministratorFunction ""
!insertmacro quillmereAdministratorFunction "un."

# Runs this installer or uninstaller again with administrator rights (Windows asks for them)
# and the given options, waits for it and ends. Its exit code does not come back through the
# shell, so success is read from what it leaves: the machine's entry in the list of installed
# programs, with this version after an installation, gone after an uninstallation.
!macro quillmereRunAsAdministrator PARAMETERS
  ClearErrors
  ExecShellWait "runas" "$EXEPATH" "${PARAMETERS}"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Quillmere for everyone who uses this computer needs administrator rights." /SD IDOK
    # ERROR_ELEVATION_REQUIRED
    SetErrorLevel 740
    Quit
  ${EndIf}
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  !ifdef __UNINSTALL__
    StrCmp $R0 "" +2
  !else
    StrCmp $R0 "${QUILLMERE_VERSION}" +2
  !endif
  SetErrorLevel 1
  Quit
!macroend

# Datagrams from the LAN reach the program on UDP port 6666: the rule lets them in on the
# domain and private networks, not on public ones. A rule of an earlier installation goes
# first, so that there is only ever one. Adding a rule needs administrator rights: only the
# installation for everyone has one. netsh's exit code is left in $0.
!macro quillmereDeleteFirewallRule
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="Quillmere"'
  Pop $0
!macroend
!macro quillmereAddFirewallRule
  !insertmacro quillmereDeleteFirewallRule
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall add rule name="Quillmere" dir=in action=allow program="$INSTDIR\quillmere.exe" protocol=UDP localport=6666 profile=domain,private enable=yes'
  Pop $0
!macroend

# The finish page's second choice: start Quillmere when the user signs in, off unless chosen.
# It is the signed-in user's own entry, whichever way Quillmere was installed.
!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Start Quillmere when I &sign in"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION quillmereStartAtSignIn
Function quillmereStartAtSignIn
  WriteRegStr HKCU "${RUN_KEY}" "Quillmere" '"$INSTDIR\quillmere.exe"'
FunctionEnd
