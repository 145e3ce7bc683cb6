// The splitting of a received report into the info window's items, over any text that a
// reply can carry: every line becomes one item, numbered in order, without tabs or line
// feeds, and nothing of the text is lost or added but the tabs turned into spaces.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/datagram.h"
#include "talk/info_windows.h"

namespace {

struct Items {
    int count = 0;
    std::string joined; // the items' texts, each followed by a line feed
};

void collectItem(int index, char* line, void* context)
{
    auto* items = static_cast<Items*>(context);
    if (index != items->count || std::strlen(line) >= REPORT_LINE_SIZE ||
        std::strpbrk(line, "\t\n") != nullptr)
        std::abort();
    ++items->count;
    items->joined.append(line).append("\n");
}

// What the items must show: the text with its tabs as spaces, ended by a line feed.
std::string expectedItems(const char* text)
{
    std::string expected = text;
    for (char& c : expected) {
        if (c == '\t')
            c = ' ';
    }
    if (!expected.empty() && expected.back() != '\n')
        expected += '\n';
    return expected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A reply's text is what follows the sender's name in the receive buffer, and the
    // dispatch ends it with a 0x00 at the datagram's end at the latest.
    char text[RECEIVE_BUFFER_SIZE];
    const std::size_t length = size < sizeof text ? size : sizeof text - 1;
    std::memcpy(text, data, length);
    text[length] = '\0';

    Items items;
    splitReportIntoItems(text, collectItem, &items);
    if (items.joined != expectedItems(text)) {
        std::fprintf(stderr, "the items do not show the report as it came\n");
        std::abort();
    }
    return 0;
}
