// The other side of every network benchmark: a peer that speaks the program's datagrams from
// inside a test namespace. One mode per run:
//
//   listen   --source A [--type T] [--hammer NAME --to A] [--timeout-ms N]
//            prints first=NS, the arrival (CLOCK_REALTIME, kernel stamp) of the first datagram
//            from A (with type byte T when given); with --hammer it also sends NAME's
//            presence and an info request to the program every 5 ms and prints reply=NS for the
//            first info reply.
//   announce --names N1,N2.. | --prefix P --count K  [--period-ms N] [--seconds S] [--even]
//            [--sources A1,A2..]
//            broadcasts presence for every name once per period (forever when S is 0); with
//            --even the names take turns spread over the period, as the copies of a LAN tick at
//            moments of their own, instead of all at its start. With --sources the names are
//            shared out over those addresses of the peer's own, in runs of equal length (the
//            first names from A1), as the machines of a LAN send from addresses of their own.
//   chat     --names .. --to A [--lines N]    sends N chat lines from every name.
//   flood    --to A --seconds S [--prefix P] [--names 64] [--chat-names 20] [--rate N]
//            sends the mix (presence from every name, chat lines from the first chat-names,
//            unknown types, malformed datagrams) as fast as it can (or N datagrams/s); prints
//            sent=N seconds=F.
//   ping     --from A --to A --name N (--count C | --seconds S) [--interval-ms I]
//            [--timeout-ms T] makes N known, then asks the program for its host report again
//            and again, one request waiting for its reply; prints "ready" once known, then one
//            JSON line: for every request when it was sent and its round trip in us (-1 when
//            unanswered).
//   churn    --to A --seconds S [--prefix P] [--pool 32]  hosts coming and going, chat lines
//            and rings, for the soak.
//   answer   --on A   answers every info request that reaches A with a one-line report, and
//            does nothing else: the floor of an info round trip, in the program's place.
//   sink     --seconds S  reads every presence broadcast on the port, one wake and one read
//            each, for S seconds from the first; prints datagrams=N cpu_ns=C (its own run time
//            meanwhile): the floor of a presence's cost, in the program's place.
//   burst    --to A --name N --type T --count C --ms M [--listen-ms L]  makes N known, then
//            sends C datagrams of type T from N, spread evenly over M ms, and counts the info
//            replies that come back meanwhile and for L ms after; prints sent=C seconds=F
//            replies=R reply_bytes=B.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint16_t PROGRAM_PORT = 6666;
constexpr unsigned char DG_PRESENCE = 0;
constexpr unsigned char DG_CHAT = 1;
constexpr unsigned char DG_RING = 2;
constexpr unsigned char DG_INFO_REQUEST = 12;
constexpr unsigned char DG_INFO_REPLY = 13;
constexpr int HAMMER_PERIOD_MS = 5;
constexpr int REANNOUNCE_MS = 1000;
// How long the program counts its answers to one address for (four in a period).
constexpr int ANSWER_PERIOD_MS = 1000;

using Options = std::map<std::string, std::string>;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "datagram_peer: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

std::string option(const Options& options, const char* name, const char* fallback = "")
{
    auto found = options.find(name);
    return found == options.end() ? fallback : found->second;
}

long number(const Options& options, const char* name, long fallback)
{
    auto found = options.find(name);
    return found == options.end() ? fallback : std::strtol(found->second.c_str(), nullptr, 10);
}

std::int64_t nowNs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

sockaddr_in addressOf(const std::string& text, std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, text.c_str(), &address.sin_addr) != 1) {
        std::fprintf(stderr, "datagram_peer: not an IPv4 address: %s\n", text.c_str());
        std::exit(2);
    }
    return address;
}

int openSocket(const std::string& bindAddress, std::uint16_t port)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        fail("socket");
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on));
    // The test hosts have no default route: a limited broadcast leaves by the device named here.
    const char device[] = "eth0";
    setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, device, sizeof(device));
    sockaddr_in local = addressOf(bindAddress.empty() ? "0.0.0.0" : bindAddress, port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
        fail("bind");
    return fd;
}

std::string datagram(unsigned char type, const std::string& name, const std::string& payload = "")
{
    std::string bytes(1, static_cast<char>(type));
    bytes += name;
    bytes += '\0';
    bytes += payload;
    return bytes;
}

void sendTo(int fd, const std::string& bytes, const sockaddr_in& to)
{
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

const sockaddr_in& broadcastAddress()
{
    static const sockaddr_in everyone = addressOf("255.255.255.255", PROGRAM_PORT);
    return everyone;
}

struct Received {
    std::int64_t arrivalNs = 0;
    std::uint32_t source = 0;
    int length = -1;
    unsigned char type = 0;
};

// Waits up to timeoutMs for one datagram; length stays -1 when none came.
Received receiveOne(int fd, int timeoutMs)
{
    Received got;
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, timeoutMs) <= 0)
        return got;
    char data[2048];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    sockaddr_in from{};
    iovec part{data, sizeof(data)};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof(from);
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    ssize_t length = recvmsg(fd, &message, MSG_DONTWAIT);
    if (length < 0)
        return got;
    got.arrivalNs = nowNs(CLOCK_REALTIME);
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp;
            std::memcpy(&stamp, CMSG_DATA(c), sizeof(stamp));
            got.arrivalNs = static_cast<std::int64_t>(stamp.tv_sec) * 1000000000 + stamp.tv_nsec;
        }
    }
    got.source = from.sin_addr.s_addr;
    got.length = static_cast<int>(length);
    got.type = length > 0 ? static_cast<unsigned char>(data[0]) : 0;
    return got;
}

// The items of a comma-separated list; none for an empty text.
std::vector<std::string> listFrom(const std::string& list)
{
    std::vector<std::string> items;
    for (std::size_t start = 0; !list.empty() && start <= list.size();) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        items.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

std::vector<std::string> namesFrom(const Options& options)
{
    std::vector<std::string> names;
    std::string list = option(options, "--names");
    if (!list.empty() && std::isdigit(static_cast<unsigned char>(list[0])) == 0)
        return listFrom(list);
    std::string prefix = option(options, "--prefix", "FL");
    long count = number(options, "--count", number(options, "--names", 64));
    for (long i = 0; i < count; ++i) {
        std::string digits = std::to_string(i);
        names.push_back(prefix + (digits.size() < 2 ? "0" : "") + digits);
    }
    return names;
}

void sleepMs(long ms)
{
    timespec pause{ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&pause, nullptr);
}

int listen(const Options& options)
{
    int fd = openSocket("", PROGRAM_PORT);
    std::uint32_t source = addressOf(option(options, "--source"), 0).sin_addr.s_addr;
    long wantedType = number(options, "--type", -1);
    std::string hammerName = option(options, "--hammer");
    sockaddr_in program = addressOf(option(options, "--to", "198.18.0.1"), PROGRAM_PORT);
    std::int64_t deadline =
        nowNs(CLOCK_MONOTONIC) + number(options, "--timeout-ms", 15000) * 1000000;
    std::printf("ready\n");
    std::fflush(stdout);
    std::int64_t first = 0;
    std::int64_t reply = 0;
    std::int64_t nextHammer = 0;
    while ((first == 0 || (!hammerName.empty() && reply == 0)) &&
           nowNs(CLOCK_MONOTONIC) < deadline) {
        if (!hammerName.empty() && reply == 0 && nowNs(CLOCK_MONOTONIC) >= nextHammer) {
            sendTo(fd, datagram(DG_PRESENCE, hammerName), program);
            sendTo(fd, datagram(DG_INFO_REQUEST, hammerName), program);
            nextHammer = nowNs(CLOCK_MONOTONIC) + HAMMER_PERIOD_MS * 1000000;
        }
        Received got = receiveOne(fd, hammerName.empty() ? 50 : 1);
        if (got.length < 1 || got.source != source)
            continue;
        if (first == 0 && (wantedType < 0 || got.type == wantedType))
            first = got.arrivalNs;
        if (reply == 0 && got.type == DG_INFO_REPLY)
            reply = got.arrivalNs;
    }
    std::printf("first=%lld\n", static_cast<long long>(first));
    if (!hammerName.empty())
        std::printf("reply=%lld\n", static_cast<long long>(reply));
    return first != 0 ? 0 : 1;
}

// The sockets that the names are sent from, one per name: with no sources given, one socket for
// all of them.
std::vector<int> announcingSockets(const Options& options, std::size_t names)
{
    std::vector<std::string> sources = listFrom(option(options, "--sources"));
    if (sources.empty())
        return std::vector<int>(names, openSocket("", 0));
    std::vector<int> opened;
    for (const std::string& source : sources)
        opened.push_back(openSocket(source, 0));
    std::size_t perSource = (names + opened.size() - 1) / opened.size();
    std::vector<int> sockets;
    for (std::size_t i = 0; i < names; ++i)
        sockets.push_back(opened[i / std::max<std::size_t>(perSource, 1)]);
    return sockets;
}

int announce(const Options& options)
{
    std::vector<std::string> names = namesFrom(options);
    std::vector<int> sockets = announcingSockets(options, names.size());
    long periodMs = number(options, "--period-ms", 3000);
    long seconds = number(options, "--seconds", 0);
    bool even = options.count("--even") != 0;
    std::int64_t start = nowNs(CLOCK_MONOTONIC);
    std::int64_t end = start + seconds * 1000000000;
    std::int64_t stepNs =
        even ? periodMs * 1000000 / static_cast<long>(std::max<std::size_t>(names.size(), 1)) : 0;
    std::int64_t due = start;
    do {
        for (std::size_t i = 0; i < names.size(); ++i) {
            sendTo(sockets[i], datagram(DG_PRESENCE, names[i]), broadcastAddress());
            if (!even)
                continue;
            // Paced from the start, so that the time each send takes does not add up.
            due += stepNs;
            timespec at{static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        }
        if (!even)
            sleepMs(periodMs);
    } while (seconds == 0 || nowNs(CLOCK_MONOTONIC) < end);
    return 0;
}

int chat(const Options& options)
{
    int fd = openSocket("", 0);
    sockaddr_in program = addressOf(option(options, "--to", "198.18.0.1"), PROGRAM_PORT);
    long lines = number(options, "--lines", 1);
    for (long line = 0; line < lines; ++line) {
        for (const std::string& name : namesFrom(options))
            sendTo(fd, datagram(DG_CHAT, name, "hello from " + name), program);
    }
    return 0;
}

// One round of the flood: presence from every name, a chat line from each of the first
// chatNames, then unknown types and malformed datagrams, so that every path of the dispatch runs.
struct FloodMessage {
    std::string bytes;
    sockaddr_in to;
};

std::vector<FloodMessage> floodRound(const std::vector<std::string>& names, std::size_t chatNames,
                                     const sockaddr_in& program)
{
    std::vector<FloodMessage> round;
    for (std::size_t i = 0; i < names.size(); ++i) {
        round.push_back({datagram(DG_PRESENCE, names[i]), broadcastAddress()});
        if (i < chatNames)
            round.push_back({datagram(DG_CHAT, names[i], "line " + std::to_string(i)), program});
        if (i % 4 == 0) {
            round.push_back(
                {datagram(static_cast<unsigned char>(3 + i % 9), names[i], "x"), program});
            round.push_back({datagram(200, names[i]), program});
        }
    }
    const std::string malformed[] = {
        std::string(),                                  // empty
        std::string(1, DG_CHAT),                        // type only
        std::string("\x01NONAMEEND", 10),               // name without its 0x00
        std::string("\x01\0text", 6),                   // empty name
        datagram(DG_CHAT, "TWENTYCHARACTERNAME1", "x"), // name too long
        std::string(2100, 'A'),                         // longer than the receive buffer
    };
    for (const std::string& bytes : malformed)
        round.push_back({bytes, program});
    return round;
}

int flood(const Options& options)
{
    int fd = openSocket("", 0);
    sockaddr_in program = addressOf(option(options, "--to", "198.18.0.1"), PROGRAM_PORT);
    std::vector<FloodMessage> round = floodRound(
        namesFrom(options), static_cast<std::size_t>(number(options, "--chat-names", 20)), program);
    std::vector<mmsghdr> batch(round.size());
    std::vector<iovec> parts(round.size());
    for (std::size_t i = 0; i < round.size(); ++i) {
        parts[i] = {round[i].bytes.data(), round[i].bytes.size()};
        batch[i] = {};
        batch[i].msg_hdr.msg_name = &round[i].to;
        batch[i].msg_hdr.msg_namelen = sizeof(round[i].to);
        batch[i].msg_hdr.msg_iov = &parts[i];
        batch[i].msg_hdr.msg_iovlen = 1;
    }
    long rate = number(options, "--rate", 0);
    std::int64_t start = nowNs(CLOCK_MONOTONIC);
    std::int64_t end = start + number(options, "--seconds", 5) * 1000000000;
    long long sent = 0;
    for (std::int64_t now = start; now < end; now = nowNs(CLOCK_MONOTONIC)) {
        if (rate > 0 && sent * 1000000000LL > static_cast<long long>(rate) * (now - start)) {
            sleepMs(1);
            continue;
        }
        int done = sendmmsg(fd, batch.data(), static_cast<unsigned>(batch.size()), 0);
        if (done > 0)
            sent += done;
    }
    double seconds = static_cast<double>(nowNs(CLOCK_MONOTONIC) - start) / 1e9;
    std::printf("sent=%lld seconds=%.3f round=%zu\n", sent, seconds, round.size());
    return 0;
}

// Asks for the host report and waits for it; -1 when none came within the timeout. Replies left
// over from a request that timed out are drained first, so they never count for this one.
long long infoRoundTripUs(int fd, const std::string& name, const sockaddr_in& program,
                          int timeoutMs)
{
    while (receiveOne(fd, 0).length >= 0) { }
    std::int64_t sentAt = nowNs(CLOCK_REALTIME);
    sendTo(fd, datagram(DG_INFO_REQUEST, name), program);
    std::int64_t giveUp = nowNs(CLOCK_MONOTONIC) + static_cast<std::int64_t>(timeoutMs) * 1000000;
    for (std::int64_t now = nowNs(CLOCK_MONOTONIC); now < giveUp; now = nowNs(CLOCK_MONOTONIC)) {
        Received got = receiveOne(fd, static_cast<int>((giveUp - now) / 1000000) + 1);
        if (got.length > 0 && got.type == DG_INFO_REPLY && got.source == program.sin_addr.s_addr)
            return (got.arrivalNs - sentAt) / 1000;
    }
    return -1;
}

int ping(const Options& options)
{
    int fd = openSocket(option(options, "--from"), PROGRAM_PORT);
    sockaddr_in program = addressOf(option(options, "--to", "198.18.0.1"), PROGRAM_PORT);
    std::string name = option(options, "--name", "PINGER");
    long count = number(options, "--count", 0);
    long seconds = number(options, "--seconds", 0);
    long intervalMs = number(options, "--interval-ms", 0);
    int timeoutMs = static_cast<int>(number(options, "--timeout-ms", 1000));

    bool known = false;
    for (int tries = 0; tries < 100 && !known; ++tries) {
        sendTo(fd, datagram(DG_PRESENCE, name), broadcastAddress());
        known = infoRoundTripUs(fd, name, program, 100) >= 0;
    }
    if (!known) {
        std::printf("{\"error\": \"the program never answered\"}\n");
        return 1;
    }
    // The program answers an address four times in a period of a second that begins with an
    // answer. The timed requests begin once the warm-up's answer is a period old, and one that
    // waited out its timeout is not followed by others at once to make up the time: either
    // would ask more often than the program answers, and count its refusals as lost answers.
    sleepMs(ANSWER_PERIOD_MS);
    std::printf("ready\n");
    std::fflush(stdout);

    // When each request went out (CLOCK_REALTIME, ns) and its round trip in us, -1 if unanswered.
    std::vector<std::pair<std::int64_t, long long>> samples;
    std::int64_t start = nowNs(CLOCK_MONOTONIC);
    std::int64_t nextAnnounce = start;
    std::int64_t due = start;
    for (long request = 0;; ++request) {
        std::int64_t now = nowNs(CLOCK_MONOTONIC);
        if (count > 0 ? request >= count : now - start >= seconds * 1000000000LL)
            break;
        if (due > now)
            sleepMs((due - now) / 1000000);
        if (nowNs(CLOCK_MONOTONIC) >= nextAnnounce) {
            sendTo(fd, datagram(DG_PRESENCE, name), broadcastAddress());
            nextAnnounce += REANNOUNCE_MS * 1000000LL;
        }
        due = nowNs(CLOCK_MONOTONIC) + intervalMs * 1000000;
        std::int64_t sentAt = nowNs(CLOCK_REALTIME);
        samples.push_back({sentAt, infoRoundTripUs(fd, name, program, timeoutMs)});
    }
    std::printf("{\"samples\": [");
    for (std::size_t i = 0; i < samples.size(); ++i)
        std::printf("%s[%lld, %lld]", i ? ", " : "", static_cast<long long>(samples[i].first),
                    samples[i].second);
    std::printf("]}\n");
    return 0;
}

// Hosts of a pool come and go: every name is present for the first 40 s (so that all chat
// windows open early), then each alternates between 15-45 s of presence and 10-30 s of silence,
// long enough to be dropped. Present names chat 20 lines a second between them and one rings
// every 5 s.
int churn(const Options& options)
{
    int fd = openSocket("", 0);
    sockaddr_in program = addressOf(option(options, "--to", "198.18.0.1"), PROGRAM_PORT);
    Options poolOptions = options;
    poolOptions["--count"] = std::to_string(number(options, "--pool", 32));
    poolOptions.erase("--names");
    if (poolOptions.find("--prefix") == poolOptions.end())
        poolOptions["--prefix"] = "SK";
    std::vector<std::string> names = namesFrom(poolOptions);
    std::mt19937 random(6666);
    auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::vector<bool> present(names.size(), true);
    std::vector<std::int64_t> changeAt(names.size());
    std::int64_t start = nowNs(CLOCK_MONOTONIC);
    for (auto& at : changeAt)
        at = start + (40 + between(0, 20)) * 1000000000LL;
    std::int64_t end = start + number(options, "--seconds", 600) * 1000000000LL;
    std::int64_t nextPresence = start;
    std::int64_t nextRing = start + 5000000000LL;
    long lines = 0;
    long rings = 0;
    for (std::int64_t now = start; now < end; now = nowNs(CLOCK_MONOTONIC)) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (now < changeAt[i])
                continue;
            present[i] = !present[i];
            changeAt[i] = now + (present[i] ? between(15, 45) : between(10, 30)) * 1000000000LL;
        }
        if (now >= nextPresence) {
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (present[i])
                    sendTo(fd, datagram(DG_PRESENCE, names[i]), broadcastAddress());
            }
            nextPresence += 1000000000LL;
        }
        std::size_t speaker =
            static_cast<std::size_t>(between(0, static_cast<int>(names.size()) - 1));
        if (present[speaker]) {
            sendTo(fd, datagram(DG_CHAT, names[speaker], "soak line " + std::to_string(lines++)),
                   program);
            if (now >= nextRing) {
                sendTo(fd, datagram(DG_RING, names[speaker]), program);
                ++rings;
                nextRing += 5000000000LL;
            }
        }
        sleepMs(50);
    }
    std::printf("lines=%ld rings=%ld\n", lines, rings);
    return 0;
}

int answer(const Options& options)
{
    int fd = openSocket(option(options, "--on", "198.18.0.1"), PROGRAM_PORT);
    const std::string report = datagram(DG_INFO_REPLY, "FLOOR", "one line");
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        poll(&waiting, 1, -1);
        char data[2048];
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        ssize_t length = recvfrom(fd, data, sizeof(data), MSG_DONTWAIT,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length > 0 && static_cast<unsigned char>(data[0]) == DG_INFO_REQUEST)
            sendTo(fd, report, from);
    }
}

std::int64_t ownRunTimeNs()
{
    long long ns = 0;
    if (FILE* stat = std::fopen("/proc/thread-self/schedstat", "r")) {
        if (std::fscanf(stat, "%lld", &ns) != 1)
            ns = 0;
        std::fclose(stat);
    }
    return ns;
}

int sink(const Options& options)
{
    int fd = openSocket("255.255.255.255", PROGRAM_PORT);
    std::int64_t seconds = number(options, "--seconds", 20);
    receiveOne(fd, -1);
    std::int64_t end = nowNs(CLOCK_MONOTONIC) + seconds * 1000000000;
    std::int64_t ranBefore = ownRunTimeNs();
    long long datagrams = 0;
    for (std::int64_t now = nowNs(CLOCK_MONOTONIC); now < end; now = nowNs(CLOCK_MONOTONIC)) {
        if (receiveOne(fd, static_cast<int>((end - now) / 1000000) + 1).length >= 0)
            ++datagrams;
    }
    std::printf("datagrams=%lld cpu_ns=%lld\n", datagrams,
                static_cast<long long>(ownRunTimeNs() - ranBefore));
    return 0;
}

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 2; i < argc; ++i) {
        if (i + 1 < argc && argv[i + 1][0] != '-')
            options[argv[i]] = argv[i + 1], ++i;
        else
            options[argv[i]] = "1";
    }
    return options;
}

} // namespace

// Counts the info replies waiting on the socket, without waiting for more.
void countReplies(int fd, long long& replies, long long& bytes)
{
    for (Received got = receiveOne(fd, 0); got.length >= 0; got = receiveOne(fd, 0)) {
        if (got.length > 0 && got.type == DG_INFO_REPLY) {
            ++replies;
            bytes += got.length;
        }
    }
}

int burst(const Options& options)
{
    int fd = openSocket("", PROGRAM_PORT);
    sockaddr_in program = addressOf(option(options, "--to", "198.18.0.1"), PROGRAM_PORT);
    std::string name = option(options, "--name", "PEERA");
    const std::string bytes =
        datagram(static_cast<unsigned char>(number(options, "--type", DG_RING)), name);
    long count = number(options, "--count", 10000);
    long spanMs = std::max(1L, number(options, "--ms", 500));
    long listenMs = number(options, "--listen-ms", 0);
    sendTo(fd, datagram(DG_PRESENCE, name), broadcastAddress());
    sleepMs(300);
    long long replies = 0;
    long long replyBytes = 0;
    countReplies(fd, replies, replyBytes);
    replies = 0;
    replyBytes = 0;

    std::int64_t start = nowNs(CLOCK_MONOTONIC);
    long sent = 0;
    while (sent < count) {
        long elapsedMs = static_cast<long>((nowNs(CLOCK_MONOTONIC) - start) / 1000000);
        long due = std::min(count, count * (elapsedMs + 1) / spanMs);
        for (; sent < due; ++sent)
            sendTo(fd, bytes, program);
        countReplies(fd, replies, replyBytes);
        sleepMs(1);
    }
    double seconds = static_cast<double>(nowNs(CLOCK_MONOTONIC) - start) / 1e9;
    for (std::int64_t end = nowNs(CLOCK_MONOTONIC) + listenMs * 1000000LL;
         nowNs(CLOCK_MONOTONIC) < end;) {
        countReplies(fd, replies, replyBytes);
        sleepMs(5);
    }
    std::printf("sent=%ld seconds=%.3f replies=%lld reply_bytes=%lld\n", sent, seconds, replies,
                replyBytes);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: datagram_peer listen|announce|chat|flood|ping|churn|burst|answer|sink "
                     "[options]\n");
        return 2;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string mode = argv[1];
    const Options options = parse(argc, argv);
    if (mode == "listen")
        return listen(options);
    if (mode == "announce")
        return announce(options);
    if (mode == "chat")
        return chat(options);
    if (mode == "flood")
        return flood(options);
    if (mode == "ping")
        return ping(options);
    if (mode == "churn")
        return churn(options);
    if (mode == "burst")
        return burst(options);
    if (mode == "answer")
        return answer(options);
    if (mode == "sink")
        return sink(options);
    std::fprintf(stderr, "datagram_peer: unknown mode %s\n", mode.c_str());
    return 2;
}
