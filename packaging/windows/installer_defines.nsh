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

# The finish page's second choice: start Quillmere when the user signs in, off unless chosen.
!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Start Quillmere when I sign in"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION quillmereStartAtSignIn
Function quillmereStartAtSignIn
  WriteRegStr HKCU "Software\Microsoft\Windows\CurrentVersion\Run" "Quillmere" '"$INSTDIR\quillmere.exe"'
FunctionEnd
