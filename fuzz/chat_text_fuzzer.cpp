// The decoding of received chat text, over any bytes a peer can send, in each code page: text
// that is valid UTF-8 reads as UTF-8, anything else in the code page, one character per byte
// where it is single-byte; cutting to a byte count stays within the count and never splits a
// UTF-8 character; what is written back reads as the text it was written from.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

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

constexpr unsigned CODE_PAGES[] = {1252, 1250, 1251, 1253, 1254, 1255, 1256,
                                   1257, 1258, 874,  932,  936,  949,  950};

void checkDecoding(const CodePage& codePage, const char* text, int length)
{
    const QString decoded = codePage.decode(text, length);
    if (validUtf8(text, length)) {
        if (decoded.toUtf8() != QByteArray(text, length))
            fail("valid UTF-8 does not read as itself");
    } else if (!codePage.isDoubleByte() && decoded.size() != length) {
        fail("single-byte text does not read as one character per byte");
    } else if (decoded.size() > length + 1) {
        fail("double-byte text reads as more characters than it has bytes");
    }
}

void checkCut(const CodePage& codePage, const char* text, int length, int maxBytes)
{
    const int cut = codePage.cutLength(text, maxBytes);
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
    const QString decoded = codePage.decode(text, length);
    const int copied = codePage.write(decoded, buffer, bufferSize);
    if (copied < 0 || copied >= bufferSize || buffer[copied] != '\0' ||
        static_cast<int>(std::strlen(buffer)) != copied)
        fail("the copy back is not terminated within the buffer");
    if (!decoded.startsWith(codePage.decode(buffer, copied)))
        fail("the copy back does not read as the start of the text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte is the byte count to cut to, the second chooses the code page; the rest
    // is the text as the receive buffer holds it, ended by the 0x00 the dispatch places.
    if (size < 2)
        return 0;
    const int maxBytes = data[0] * 8;
    const CodePage codePage(CODE_PAGES[data[1] % std::size(CODE_PAGES)]);
    char text[RECEIVE_BUFFER_SIZE];
    std::size_t length = size - 2 < sizeof text ? size - 2 : sizeof text - 1;
    std::memcpy(text, data + 2, length);
    text[length] = '\0';
    length = std::strlen(text);

    checkDecoding(codePage, text, static_cast<int>(length));
    checkCut(codePage, text, static_cast<int>(length), maxBytes);
    return 0;
}
