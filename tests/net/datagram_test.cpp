// The byte layout of outgoing datagrams: type byte, sender name, 0x00, payload, nothing after.
#include <gtest/gtest.h>

#include <memory>

#include "net/datagram.h"
#include "net/network.h"
#include "support/own_host_name.h"

namespace {

// Takes the size from the array, less one for the literal's own terminator, so zero bytes inside
// the text survive. The literals below break after the type byte because the A of ALPHA is a hex
// digit and would be read into the escape.
template <std::size_t size>
std::string bytes(const char (&literal)[size])
{
    return std::string(literal, size - 1);
}

struct Layout {
    const char* name;
    const char* hostName;
    // Wider than the byte it ends up in: 0x100 | DG_RING must come out as 0x02.
    int type;
    std::string payload;
    std::string expected;
};

class DatagramLayout : public testing::TestWithParam<Layout> { };

} // namespace

TEST_P(DatagramLayout, IsTypeNameTerminatorAndPayload)
{
    const Layout& layout = GetParam();
    // Taken before the Network is created, so the name is in place whenever it is read.
    TAKE_HOST_NAME_OR_SKIP(layout.hostName);
    Network sender;

    std::uint32_t length = 0;
    // The returned array belongs to the caller and is freed here with delete[].
    std::unique_ptr<char[]> datagram(
        sender.buildDatagram(layout.type, static_cast<std::uint32_t>(layout.payload.size()),
                             layout.payload.data(), &length));

    EXPECT_EQ(length, layout.expected.size());
    // Built with the length because the datagram holds zero bytes; a presence even starts with
    // one. The longest chat row comes to 1 + 15 + 1 + 127 = 144 bytes.
    EXPECT_EQ(std::string(datagram.get(), length), layout.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Datagrams, DatagramLayout,
    testing::Values(Layout{"PresenceFromAFiveCharacterName", "ALPHA", DG_PRESENCE, "",
                           bytes("\x00"
                                 "ALPHA\0")},
                    Layout{"LongestChatFromTheLongestName", "ABCDEFGHIJKLMNO", DG_CHAT,
                           std::string(127, 'x'),
                           bytes("\x01"
                                 "ABCDEFGHIJKLMNO\0") +
                               std::string(127, 'x')},
                    Layout{"ChatLineWithoutTerminator", "ALPHA", DG_CHAT, "hello",
                           bytes("\x01"
                                 "ALPHA\0hello")},
                    Layout{"EmptyChatLine", "ALPHA", DG_CHAT, "",
                           bytes("\x01"
                                 "ALPHA\0")},
                    Layout{"InfoReplyText", "pc1", DG_INFO_REPLY, "On since\tx\n",
                           bytes("\x0d"
                                 "pc1\0On since\tx\n")},
                    Layout{"OnlyTheTypesLowEightBits", "ALPHA", 0x100 | DG_RING, "",
                           bytes("\x02"
                                 "ALPHA\0")}),
    [](const auto& layout) { return std::string(layout.param.name); });
