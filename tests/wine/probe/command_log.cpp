// Stands in for a Windows tool whose effect a test cannot see under Wine (netsh's firewall
// commands): each run appends its command line, without the program's own name, as one
// UTF-8 line to C:\command-log.txt, and succeeds.
#include <windows.h>

#include <cstdio>

int main()
{
    const wchar_t* line = GetCommandLineW();
    // The program's name ends at the first blank outside quotes.
    bool quoted = false;
    for (; *line != L'\0' && (quoted || *line != L' '); ++line)
        quoted = *line == L'"' ? !quoted : quoted;
    while (*line == L' ')
        ++line;
    char utf8[4096];
    WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8, sizeof utf8, nullptr, nullptr);
    FILE* log = std::fopen("C:\\command-log.txt", "ab");
    if (log == nullptr)
        return 1;
    std::fprintf(log, "%s\n", utf8);
    std::fclose(log);
    return 0;
}
