// Text of the "A" functions. As on Windows, it is in the ANSI code page of the user's locale
// (Windows-1252 in Western Europe and for C/POSIX, Windows-1251 for Cyrillic, and so on), so
// that Windows copies on the LAN read what this one sends. Text the code page cannot carry
// goes out as UTF-8, which Linux copies read; text that comes in as valid UTF-8 reads as
// UTF-8 (ASCII, Linux copies, earlier versions of this program), anything else in the code
// page.
#pragma once

#include <QByteArray>
#include <QString>

class CodePage {
public:
    // A Windows code page number: 1250 to 1258, 874, 932, 936, 949 or 950; any other number
    // stands for 1252.
    explicit CodePage(unsigned number);

    unsigned number() const { return number_; }
    bool isDoubleByte() const { return leadBytes_[0] != 0; }
    bool isLeadByte(unsigned char byte) const;

    QString decode(const char* text, int length) const;
    // The text in the code page; in UTF-8 where the code page cannot carry all of it, or where
    // its bytes in the code page would read back as other text.
    QByteArray encode(const QString& text) const;
    // How many UTF-16 units of head, cut between characters, can stand before tail so that
    // their encoded form takes at most maxBytes; -1 when tail alone takes more.
    qsizetype fittingHead(const QString& head, const QString& tail, int maxBytes) const;
    // Writes as much of text as fits into buffer, cut between characters, NUL-terminated;
    // gives the number of bytes written, terminator not counted.
    int write(const QString& text, char* buffer, int bufferSize) const;

    // The length in bytes of the character that starts text: one UTF-8 character where all of
    // text is valid UTF-8, else one character of the code page; 0 at the terminator.
    int characterLength(const char* text) const;
    // The longest prefix of text, at most maxBytes long, that does not end inside a character.
    int cutLength(const char* text, int maxBytes) const;

private:
    int doubleByteCut(const char* text, int length, int maxBytes) const;
    // Whether the last of length bytes is a lead byte whose second byte is missing.
    bool endsInsideCharacter(const char* text, int length) const;

    unsigned number_;
    const char* converterName_;
    // Inclusive ranges of the lead bytes of a double-byte code page, ended by a zero.
    unsigned char leadBytes_[5];
};

// The Windows code page of a locale named as POSIX names them, language[_TERRITORY][.codeset]
// [@modifier]: "ru_RU.UTF-8" gives 1251, "sr_RS@latin" 1250, "C" and "POSIX" 1252.
unsigned codePageOfLocale(const char* locale);

// The user's code page, from the locale that the environment names for characters.
CodePage ansiCodePage();

QString ansiToQString(const char* text);
QString ansiToQString(const char* text, int length);

// CodePage::characterLength and cutLength in the user's code page.
int ansiCharacterLength(const char* text);
int ansiCutLength(const char* text, int maxBytes);

// CodePage::write in the user's code page.
int qStringToAnsi(const QString& text, char* buffer, int bufferSize);
