// Text of the "A" functions. The program's code page is UTF-8, Linux's; text that is not
// valid UTF-8 came from a Windows peer and reads as Windows-1252.
#pragma once

#include <QString>

QString ansiToQString(const char* text);
QString ansiToQString(const char* text, int length);

// The length in bytes of the character that starts text: one UTF-8 character where the text
// from there on is valid UTF-8, else one Windows-1252 byte; 0 at the terminator.
int ansiCharacterLength(const char* text);

// The longest prefix of text, at most maxBytes long, that does not end inside a UTF-8
// character. Text that is not valid UTF-8 is cut at maxBytes.
int ansiCutLength(const char* text, int maxBytes);

// Copies text as UTF-8 into buffer, NUL-terminated, cut so that no character is split;
// gives the number of bytes copied, terminator not counted.
int qStringToAnsi(const QString& text, char* buffer, int bufferSize);
