// The decoding of received chat text, over any bytes a peer can send: text that is valid
// UTF-8 reads as UTF-8, anything else as Windows-1252, one character per byte; cutting to a
// byte count stays within the count and never splits a UTF-8 character.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QByteArray>
#include <QString>

#include "net/datagram.h"
#include "platform/kernel/ansi_text.h"

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Qt's own validation, independent of ours: Qt replaces what is not well-formed.
bool validUtf8(const char* text, int length)
{
    return QString::fromUtf8(text, length).toUtf8() == QByteArray(text, length);
}

void checkDecoding(const char* text, int length)
{
    const QString decoded = ansiToQString(text, length);
    if (decoded != ansiToQString(text))
        fail("the counted and the terminated decoding differ");
    if (validUtf8(text, length)) {
        if (decoded.toUtf8() != QByteArray(text, length))
            fail("valid UTF-8 does not read as itself");
    } else if (decoded.size() != length) {
        fail("Windows-1252 text does not read as one character per byte");
    }
}

void checkCut(const char* text, int length, int maxBytes)
{
    const int cut = ansiCutLength(text, maxBytes);
    if (cut < 0 || cut > maxBytes || cut > length)
        fail("the cut leaves the bounds");
    if (length <= maxBytes && cut != length)
        fail("a text that fits is cut");
    if (validUtf8(text, length) && !validUtf8(text, cut))
        fail("the cut splits a UTF-8 character");

    char buffer[RECEIVE_BUFFER_SIZE];
    const int bufferSize = maxBytes + 1 < static_cast<int>(sizeof buffer)
        ? maxBytes + 1
        : static_cast<int>(sizeof buffer);
    const int copied = qStringToAnsi(ansiToQString(text, length), buffer, bufferSize);
    if (copied < 0 || copied >= bufferSize || buffer[copied] != '\0' ||
        static_cast<int>(std::strlen(buffer)) != copied || !validUtf8(buffer, copied))
        fail("the copy back is not terminated, well-formed UTF-8 within the buffer");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte is the byte count to cut to; the rest is the text as the receive
    // buffer holds it, ended by the 0x00 the dispatch places.
    if (size == 0)
        return 0;
    const int maxBytes = data[0] * 8;
    char text[RECEIVE_BUFFER_SIZE];
    std::size_t length = size - 1 < sizeof text ? size - 1 : sizeof text - 1;
    std::memcpy(text, data + 1, length);
    text[length] = '\0';
    length = std::strlen(text);

    checkDecoding(text, static_cast<int>(length));
    checkCut(text, static_cast<int>(length), maxBytes);
    return 0;
}
