#include "platform/kernel/ansi_text.h"

#include <cstring>

#include <QByteArray>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F. Its five unassigned bytes read as
// the C1 control characters of the same value, as Windows itself converts them.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length (1 to 4) of the UTF-8 character whose lead byte starts text, checking those of
// its bytes that lie within available; 0 when they are no well-formed UTF-8 (overlong forms,
// surrogates and values above U+10FFFF included). A result above available means that
// available ends inside a character that is well-formed so far.
int utf8SequenceLength(const unsigned char* text, int available)
{
    const unsigned char lead = text[0];
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;
        secondHigh = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        secondLow = lead == 0xF0 ? 0x90 : 0x80;
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (available > 1 && (text[1] < secondLow || text[1] > secondHigh))
        return 0;
    for (int i = 2; i < length && i < available; ++i) {
        if (!isContinuationByte(text[i]))
            return 0;
    }
    return length;
}

bool isValidUtf8(const unsigned char* text, int length)
{
    int position = 0;
    while (position < length) {
        const int remaining = length - position;
        const int sequence = utf8SequenceLength(text + position, remaining);
        if (sequence == 0 || sequence > remaining)
            return false;
        position += sequence;
    }
    return true;
}

QString fromWindows1252(const unsigned char* text, int length)
{
    QString result(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i) {
        const unsigned char byte = text[i];
        const bool inHighRange = byte >= 0x80 && byte <= 0x9F;
        result[i] = QChar(inHighRange ? windows1252High[byte - 0x80] : char16_t(byte));
    }
    return result;
}

} // namespace

QString ansiToQString(const char* text)
{
    if (text == nullptr)
        return {};
    return ansiToQString(text, static_cast<int>(std::strlen(text)));
}

QString ansiToQString(const char* text, int length)
{
    if (text == nullptr || length <= 0)
        return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (isValidUtf8(bytes, length))
        return QString::fromUtf8(text, length);
    return fromWindows1252(bytes, length);
}

// Which code page the text is in depends on all of it, so the whole text is looked at.
int ansiCharacterLength(const char* text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0)
        return 0;
    return isValidUtf8(bytes, length) ? utf8SequenceLength(bytes, length) : 1;
}

int ansiCutLength(const char* text, int maxBytes)
{
    if (text == nullptr || maxBytes <= 0)
        return 0;
    const std::size_t length = std::strlen(text);
    if (length <= static_cast<std::size_t>(maxBytes))
        return static_cast<int>(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (!isValidUtf8(bytes, static_cast<int>(length)))
        return maxBytes;
    int cut = maxBytes;
    while (cut > 0 && isContinuationByte(bytes[cut]))
        --cut;
    return cut;
}

int qStringToAnsi(const QString& text, char* buffer, int bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0)
        return 0;
    const QByteArray utf8 = text.toUtf8();
    const int length = ansiCutLength(utf8.constData(), bufferSize - 1);
    std::memcpy(buffer, utf8.constData(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}
