#include "platform/winsock/datagram_reader.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "platform/winsock/datagram_read_ahead.h"
#include "platform/winsock/datagram_sources.h"

namespace {

// How long a datagram may wait among those kept for the program: a few milliseconds of its
// dispatch. Under a flood that the program cannot keep up with, what the reading thread keeps
// is always full, and a datagram that matters (an info request) waits behind all of it; the
// rest of a flood waits in the kernel and is dropped there, as on Windows when a program does
// not read. 512 KiB kept, some 6,000 small datagrams, made an info request wait 60 ms and more.
constexpr auto KEPT_DISPATCH_TIME = std::chrono::milliseconds(6);
// Before the program's pace is known, and the least kept whatever it is: a few looks' worth.
constexpr std::size_t FIRST_KEPT_LIMIT = 1024;
constexpr std::size_t FEWEST_KEPT = 128;
// The most kept whatever the pace. The pace is measured over a quarter of what is kept, and a
// quarter of small malformed datagrams goes by many times faster than one of chat lines: after
// such a quarter 3,600 were kept, and the chat lines behind them took the program 57 ms.
constexpr std::size_t MOST_KEPT = FIRST_KEPT_LIMIT;
// What the datagrams kept may take up in memory, whatever their count.
constexpr std::size_t HELD_BYTES = std::size_t{512} << 10;
constexpr std::size_t LONGEST_DATAGRAM = 65507;

// While what the reading thread keeps is full, how often it turns to the sockets again: half of
// a socket's buffer is some 20 ms of a flood, and a look that finds one filling beyond that makes
// room in it.
constexpr auto FULL_LOOK_INTERVAL = std::chrono::milliseconds(1);
// A sender with fewer datagrams than this among those kept is not the one that fills them: what
// it sends is kept beyond the bound on their count (not beyond the bound on their bytes), so that
// a flood from one host neither delays nor loses another host's request.
constexpr std::size_t FEW_FROM_ONE_SENDER = 8;

// Kept datagrams beyond what one look takes: the program has not caught up with the reading
// thread.
constexpr std::size_t PROGRAM_BACKLOG = 32;

// How long the reading thread keeps the sockets once neither the network nor the program has
// left it anything to catch up with: long enough that a flood's short lulls do not hand the
// sockets to and fro, short enough that the quiet after it soon costs one wake a datagram again.
constexpr auto HAND_BACK_AFTER = std::chrono::milliseconds(100);

// How long the broadcast sockets go unwatched once a broadcast has been read. Presences come at
// a third of the hosts a second; holding them this long costs four wakes a second for them on a
// LAN of up to some 380 hosts (what one look takes), and delays a presence by less than a tenth
// of the tick that stamps it. With 199 hosts announcing, 100 ms cost 0.15 % of a core here,
// 250 ms 0.08 %. On a larger LAN a look finds more than it takes, and the reading thread takes
// the sockets over for a while as under a flood.
constexpr auto BROADCAST_HOLD = std::chrono::milliseconds(250);
// Holds begin once this many broadcasts came within the period: two a hold, so that the wake at
// a hold's end, and now and then one that finds nothing, costs less than the wakes it spares. A
// LAN of a few hosts, whose presences come one at a time, is read as they come.
constexpr int BROADCASTS_FOR_HOLDS = 8;
constexpr auto BROADCAST_COUNT_PERIOD = std::chrono::seconds(1);

// Counted with what keeping a datagram costs besides its bytes.
std::size_t costOf(std::size_t length)
{
    return length + 64;
}

int copyOut(const std::string& bytes, char* buffer, int size)
{
    int length = static_cast<int>(bytes.size());
    int copied = length < size ? length : size;
    if (copied > 0)
        std::memcpy(buffer, bytes.data(), static_cast<std::size_t>(copied));
    if (length > size) {
        errno = EMSGSIZE;
        return -1;
    }
    return length;
}

} // namespace

DatagramReader::DatagramReader(int unicastSocket, const std::vector<int>& broadcastSockets,
                               std::uint32_t localAddress, unsigned interfaceIndex)
    : sources(std::make_unique<DatagramSources>(unicastSocket, broadcastSockets, localAddress,
                                                interfaceIndex)),
      guiSide(std::make_unique<QObject>()), broadcastHold(std::make_unique<QTimer>()),
      keptLimit(FIRST_KEPT_LIMIT)
{
    broadcastHold->setSingleShot(true);
    broadcastHold->setInterval(BROADCAST_HOLD);
    QObject::connect(broadcastHold.get(), &QTimer::timeout, guiSide.get(),
                     [this] { endBroadcastHold(); });
    // Without its stop signal or its thread the reading goes on, on the GUI thread alone.
    stopSignal = eventfd(0, EFD_CLOEXEC);
    if (stopSignal < 0)
        return;
    try {
        reader = std::thread(&DatagramReader::run, this);
    } catch (const std::system_error&) {
        close(stopSignal);
        stopSignal = -1;
    }
}

DatagramReader::~DatagramReader()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    handedOver.notify_all();
    roomMade.notify_all();
    if (reader.joinable()) {
        std::uint64_t one = 1;
        // An eventfd takes the write unless its count would overflow, which one stop cannot do.
        ssize_t written = write(stopSignal, &one, sizeof(one));
        static_cast<void>(written);
        reader.join();
    }
    if (stopSignal >= 0)
        close(stopSignal);
}

int DatagramReader::receive(char* buffer, int size, std::uint32_t* fromAddress,
                            std::uint16_t* fromPort, bool wait)
{
    std::unique_lock lock(mutex);
    // What the reading thread kept arrived before anything still at the sockets.
    if (kept.empty() && !readingThreadHolds) {
        lock.unlock();
        return takeDirect(buffer, size, fromAddress, fromPort, wait);
    }
    if (kept.empty()) {
        errno = EWOULDBLOCK;
        return -1;
    }
    Datagram datagram = std::move(kept.front());
    kept.pop_front();
    ++taken;
    keptBytes -= costOf(datagram.bytes.size());
    if (auto from = keptFrom.find(datagram.address); from != keptFrom.end() && --from->second == 0)
        keptFrom.erase(from);
    if (roomWanted && roomToRefill()) {
        roomWanted = false;
        roomMade.notify_one();
    }
    notificationPending = false;
    announceIfKept();
    bool socketsBack = kept.empty() && !readingThreadHolds;
    lock.unlock();

    *fromAddress = datagram.address;
    *fromPort = datagram.port;
    int length = copyOut(datagram.bytes, buffer, size);
    int error = errno;
    if (socketsBack)
        announceDirect();
    errno = error;
    return length;
}

int DatagramReader::takeDirect(char* buffer, int size, std::uint32_t* fromAddress,
                               std::uint16_t* fromPort, bool wait)
{
    DatagramReadAhead* source = sources->earliest();
    while (wait && source == nullptr) {
        std::vector<pollfd> watched;
        for (int fd : sources->sockets())
            watched.push_back({fd, POLLIN, 0});
        if (!sources->fellBehind() && poll(watched.data(), watched.size(), -1) < 0 &&
            errno != EINTR)
            return -1;
        source = sources->earliest();
    }
    if (source == nullptr) {
        errno = EWOULDBLOCK;
        return -1;
    }
    bool broadcast = sources->carriesBroadcasts(*source);
    int length = source->take(buffer, size, fromAddress, fromPort);
    int error = errno;
    {
        std::lock_guard lock(mutex);
        notificationPending = false;
    }
    if (broadcast)
        noteBroadcastRead();
    // With nothing held the sockets are not looked at again: the watch, on since the look that
    // took this datagram emptied them, tells of what has come since.
    if (sources->holding() || watches.empty())
        announceDirect();
    else
        watchSockets(true);
    errno = error;
    return length;
}

// Tells of the next waiting datagram, or waits on the sockets for one; hands them to the
// reading thread when the reads have fallen behind.
void DatagramReader::announceDirect()
{
    {
        std::lock_guard lock(mutex);
        if (!notifyWaiting || notificationPending)
            return;
    }
    DatagramReadAhead* next = sources->earliest();
    if (sources->fellBehind() && reader.joinable()) {
        handOver();
        return;
    }
    // Also when the look could not tell yet: the sockets are readable, so the watch comes back
    // at once, after what else the event loop has to do. Where the look emptied the sockets the
    // watch stays on while a datagram is told: it wakes the thread only for what arrives later.
    watchSockets(next == nullptr || sources->holdsAllWaiting());
    if (next == nullptr)
        return;
    std::lock_guard lock(mutex);
    notificationPending = true;
    notifyWaiting();
}

void DatagramReader::noteBroadcastRead()
{
    auto now = std::chrono::steady_clock::now();
    if (now - broadcastPeriodStart >= BROADCAST_COUNT_PERIOD) {
        broadcastPeriodStart = now;
        broadcastsInPeriod = 0;
    }
    if (++broadcastsInPeriod >= BROADCASTS_FOR_HOLDS)
        holdBroadcasts();
}

// Only for notified reads: a read that waits watches every socket itself. Where the broadcast
// sockets cannot be left out of the readiness set, each broadcast wakes the thread as it comes.
void DatagramReader::holdBroadcasts()
{
    {
        std::lock_guard lock(mutex);
        if (!notifyWaiting)
            return;
    }
    if (broadcastHold->isActive() || !sources->watchBroadcasts(false))
        return;
    broadcastHold->start();
}

// The look at the broadcast sockets goes ahead while a datagram is told, and the read that takes
// that one hands on what it found. A look that found something is followed by another hold;
// where the sockets cannot be watched again, holds go on in their place.
void DatagramReader::endBroadcastHold()
{
    bool told;
    {
        std::lock_guard lock(mutex);
        // The reading thread watches every socket itself; the holds go on until the GUI thread
        // has the sockets back.
        if (readingThreadHolds) {
            broadcastHold->start();
            return;
        }
        told = notificationPending;
    }
    bool found = sources->lookAtBroadcasts();
    if (found || !sources->watchBroadcasts(true))
        broadcastHold->start();
    if (!told && sources->holding())
        announceDirect();
}

// A datagram that arrives while one is told waits for the read that takes that one: the watch
// is off until then.
void DatagramReader::onReadable()
{
    bool told;
    {
        std::lock_guard lock(mutex);
        told = notificationPending || readingThreadHolds;
    }
    if (told) {
        watchSockets(false);
        return;
    }
    sources->noteReadiness();
    announceDirect();
}

void DatagramReader::watchSockets(bool on)
{
    for (const auto& watch : watches)
        watch->setEnabled(on);
}

void DatagramReader::handOver()
{
    watchSockets(false);
    {
        std::lock_guard lock(mutex);
        readingThreadHolds = true;
    }
    handedOver.notify_one();
}

// Once the reading thread has handed the sockets back with nothing kept, nothing else would
// bring the GUI thread back to them.
void DatagramReader::resumeDirect()
{
    {
        std::lock_guard lock(mutex);
        if (readingThreadHolds || notificationPending || !kept.empty())
            return;
    }
    announceDirect();
}

void DatagramReader::notifyReads(std::function<void()> notify)
{
    if (watches.empty()) {
        for (int fd : sources->readinessDescriptors()) {
            watches.push_back(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read));
            watches.back()->setEnabled(false);
            QObject::connect(watches.back().get(), &QSocketNotifier::activated, guiSide.get(),
                             [this] { onReadable(); });
        }
    }
    std::unique_lock lock(mutex);
    notifyWaiting = std::move(notify);
    notificationPending = false;
    if (readingThreadHolds || !kept.empty()) {
        announceIfKept();
        return;
    }
    lock.unlock();
    announceDirect();
}

void DatagramReader::run()
{
    for (;;) {
        {
            std::unique_lock lock(mutex);
            handedOver.wait(lock, [this] { return stopping || readingThreadHolds; });
            if (stopping)
                return;
        }
        readWhileBehind();
    }
}

void DatagramReader::readWhileBehind()
{
    std::vector<pollfd> watched;
    for (int fd : sources->sockets())
        watched.push_back({fd, POLLIN, 0});
    watched.push_back({stopSignal, POLLIN, 0});
    auto lastBehind = std::chrono::steady_clock::now();
    while (awaitRoom()) {
        takeArrivals();
        auto now = std::chrono::steady_clock::now();
        bool socketsBehind = sources->fellBehind();
        if (socketsBehind || programBehind())
            lastBehind = now;
        // More waits at the sockets than the last looks took, or is held for want of room.
        if (socketsBehind || sources->holding())
            continue;
        auto quiet = now - lastBehind;
        if (quiet >= HAND_BACK_AFTER) {
            handBack();
            return;
        }
        auto left = std::chrono::ceil<std::chrono::milliseconds>(HAND_BACK_AFTER - quiet);
        if (poll(watched.data(), watched.size(), static_cast<int>(left.count())) < 0 &&
            errno != EINTR) {
            // Unable to wait on the sockets here: the GUI thread, which can, takes them back.
            handBack();
            return;
        }
        if (watched.back().revents != 0)
            return;
    }
}

// The reading thread fills what it keeps up to its limit and then waits until the program has
// taken a quarter of it: woken for every datagram taken, the two threads would hand the processor
// to each other for each one; woken later, on a busy machine the program could run out before the
// reading thread gets a processor again. Gives false once stopping.
bool DatagramReader::awaitRoom()
{
    std::unique_lock lock(mutex);
    if (kept.size() < keptLimit && keptBytes + costOf(LONGEST_DATAGRAM) <= HELD_BYTES)
        return !stopping;
    auto filled = std::chrono::steady_clock::now();
    std::size_t takenBefore = taken;
    for (;;) {
        roomWanted = true;
        if (roomMade.wait_for(lock, FULL_LOOK_INTERVAL,
                              [this] { return stopping || roomToRefill(); }))
            break;
        lock.unlock();
        takeArrivals(true);
        lock.lock();
    }
    roomWanted = false;
    learnPace(taken - takenBefore, std::chrono::steady_clock::now() - filled);
    return !stopping;
}

// So many taken in the time given, with datagrams kept all along: the program's pace of dispatch,
// by which the next fill is measured.
void DatagramReader::learnPace(std::size_t count, std::chrono::steady_clock::duration time)
{
    if (time <= std::chrono::steady_clock::duration::zero())
        return;
    double perKeptTime = static_cast<double>(count) * KEPT_DISPATCH_TIME / time;
    keptLimit = std::clamp(static_cast<std::size_t>(perKeptTime), FEWEST_KEPT, MOST_KEPT);
}

bool DatagramReader::roomToRefill() const
{
    return kept.size() <= keptLimit - keptLimit / 4 && keptBytes <= HELD_BYTES - HELD_BYTES / 4;
}

// Under a flood that the program keeps up with there is always more: the loop also ends when
// the endpoint closes. With full set, what is kept is full and only a datagram from a sender
// that has few kept finds room. A broadcast that finds none is dropped here rather than left at
// its socket: left there, it would fill the kernel's buffer, and everything sent to this host
// after it would wait behind that backlog in the merge by arrival until the host's own socket
// overflowed too. A presence is repeated on every tick; an info request or a chat line is not.
// What is sent to this host waits at its socket for room, unless that socket is about to
// overflow: the kernel would then drop whatever arrived next, another host's request among it,
// and the datagrams of the senders that fill what is kept are dropped here instead.
void DatagramReader::takeArrivals(bool full)
{
    for (DatagramReadAhead* source = sources->earliest(); source; source = sources->earliest()) {
        bool sentHere = source->socket() == sources->sockets().front();
        std::size_t cost = costOf(static_cast<std::size_t>(source->length()));
        Fate fate;
        {
            std::lock_guard lock(mutex);
            if (stopping)
                return;
            fate = fateOf(cost, source->senderAddress(), sentHere, full);
        }
        if (fate == Fate::Keep)
            keep();
        else if (fate == Fate::Drop || source->socketOverflowing())
            source->drop();
        else
            return;
    }
}

// Broadcasts are kept only while a quarter of what may be kept is left over: what is sent to
// this host then has the room that the program makes, once it has fallen behind, to itself.
DatagramReader::Fate DatagramReader::fateOf(std::size_t cost, std::uint32_t sender, bool sentHere,
                                            bool full) const
{
    std::size_t limit = sentHere ? keptLimit : keptLimit - keptLimit / 4;
    std::size_t bytes = sentHere ? HELD_BYTES : HELD_BYTES - HELD_BYTES / 4;
    if (!full && kept.size() < limit && keptBytes + cost <= bytes)
        return Fate::Keep;
    auto from = keptFrom.find(sender);
    bool fewFromSender = from == keptFrom.end() || from->second < FEW_FROM_ONE_SENDER;
    if (fewFromSender && keptBytes + cost <= HELD_BYTES)
        return Fate::Keep;
    return sentHere ? Fate::Wait : Fate::Drop;
}

void DatagramReader::keep()
{
    DatagramReadAhead& source = *sources->earliest();
    Datagram datagram{std::string(static_cast<std::size_t>(source.length()), '\0'), 0, 0};
    source.take(datagram.bytes.data(), static_cast<int>(datagram.bytes.size()), &datagram.address,
                &datagram.port);
    std::lock_guard lock(mutex);
    keptBytes += costOf(datagram.bytes.size());
    ++keptFrom[datagram.address];
    kept.push_back(std::move(datagram));
    announceIfKept();
}

bool DatagramReader::programBehind()
{
    std::lock_guard lock(mutex);
    return kept.size() > PROGRAM_BACKLOG;
}

void DatagramReader::handBack()
{
    bool nothingKept;
    {
        std::lock_guard lock(mutex);
        readingThreadHolds = false;
        nothingKept = kept.empty();
    }
    // With datagrams kept, the read that takes the last of them turns to the sockets.
    if (nothingKept)
        QMetaObject::invokeMethod(
            guiSide.get(), [this] { resumeDirect(); }, Qt::QueuedConnection);
}

void DatagramReader::announceIfKept()
{
    if (notificationPending || kept.empty() || !notifyWaiting)
        return;
    notificationPending = true;
    notifyWaiting();
}
