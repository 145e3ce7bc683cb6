  # Datagrams from the LAN reach the program on UDP port 6666: the rule lets them in on the
  # domain and private networks, not on public ones. A rule of an earlier installation goes
  # first, so that there is only ever one.
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="Quillmere"'
  Pop $0
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall add rule name="Quillmere" dir=in action=allow program="$INSTDIR\quillmere.exe" protocol=UDP localport=6666 profile=domain,private enable=yes'
  Pop $0
