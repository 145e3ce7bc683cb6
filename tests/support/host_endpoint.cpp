#include "support/host_endpoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "net/datagram.h"
#include "platform/qt/qt_application.h"
#include "res/resource_ids.h"

namespace {

constexpr char ENDPOINT_WINDOW_CLASS[] = "QuillmereTestEndpoint";
constexpr UINT_PTR DEADLINE_TIMER_ID = 1;
constexpr int RECEIVE_TIMEOUT_MS = 5000;
constexpr int QUIET_PERIOD_MS = 300;

HWND createWindow()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = ENDPOINT_WINDOW_CLASS;
        registered = RegisterClassExA(&windowClass) != 0;
    }
    return CreateWindowExA(0, ENDPOINT_WINDOW_CLASS, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           nullptr, nullptr);
}

HWND pumpWindow()
{
    static HWND window = createWindow();
    return window;
}

} // namespace

void readOne(HostEndpoint& endpoint)
{
    char buffer[RECEIVE_BUFFER_SIZE];
    std::uint32_t source = 0;
    std::int32_t length = 0;
    endpoint.network().receive(&source, &length, buffer);
    std::string bytes = length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : "";
    endpoint.received.push_back({inet_ntoa(in_addr{source}), length, bytes});
}

bool shownOneInitializationError(const std::vector<ShownMessageBox>& boxes, const char* text)
{
    bool shown = boxes.size() == 1 && boxes[0].text == text &&
        boxes[0].title == "Initialization Error" && boxes[0].icon == QMessageBox::Critical &&
        boxes[0].buttons == QMessageBox::StandardButtons(QMessageBox::Ok);
    std::string seen;
    for (const ShownMessageBox& box : boxes)
        seen += " [" + box.title + ": " + box.text + ", icon " + std::to_string(box.icon) +
            ", buttons " + std::to_string(box.buttons.toInt()) + "]";
    EXPECT_TRUE(shown) << "wanted one error box \"" << text << "\" with OK; shown:" << seen;
    return shown;
}

HostEndpoint::HostEndpoint(TestNetwork& net, int host, bool inside)
    : testNetwork(net), hostNumber(host), staysInside(inside)
{
    qtApplication();
    notifyWindow = createWindow();
    enterHost();
    endpoint = std::make_unique<Network>();
    leaveHost();
}

void HostEndpoint::enterHost()
{
    if (!staysInside)
        testNetwork.enter(hostNumber);
}

void HostEndpoint::leaveHost()
{
    if (!staysInside)
        testNetwork.leave();
}

HostEndpoint::~HostEndpoint()
{
    endpoint.reset();
    DestroyWindow(notifyWindow);
}

int HostEndpoint::bind(int addressIndex)
{
    enterHost();
    int bound = endpoint->bindToInterface(addressIndex);
    endpoint->enableReadNotifications(notifyWindow);
    leaveHost();
    return bound;
}

void pumpMessages(const std::vector<HostEndpoint*>& endpoints, int timeoutMs,
                  const std::function<bool()>& done, bool reading)
{
    SetTimer(pumpWindow(), DEADLINE_TIMER_ID, static_cast<UINT>(timeoutMs), nullptr);
    MSG message;
    while (!done() && GetMessageA(&message, nullptr, 0, 0)) {
        if (message.hwnd == pumpWindow() && message.message == WM_TIMER)
            break;
        if (message.message != WM_SOCKET_NOTIFY)
            continue;
        for (HostEndpoint* endpoint : endpoints) {
            if (endpoint->window() != message.hwnd)
                continue;
            ++endpoint->notifications;
            if (reading)
                readOne(*endpoint);
        }
    }
    KillTimer(pumpWindow(), DEADLINE_TIMER_ID);
}

void receiveAtLeast(const std::vector<std::pair<HostEndpoint*, std::size_t>>& wanted)
{
    std::vector<HostEndpoint*> endpoints;
    for (const auto& [endpoint, count] : wanted)
        endpoints.push_back(endpoint);
    pumpMessages(endpoints, RECEIVE_TIMEOUT_MS, [&] {
        return std::all_of(wanted.begin(), wanted.end(), [](const auto& entry) {
            return entry.first->received.size() >= entry.second;
        });
    });
}

void letStrayDatagramsArrive(const std::vector<HostEndpoint*>& endpoints, bool reading)
{
    pumpMessages(
        endpoints, QUIET_PERIOD_MS, [] { return false; }, reading);
}

std::vector<std::string> payloadsOf(const HostEndpoint& endpoint)
{
    std::vector<std::string> payloads;
    for (const ReceivedDatagram& datagram : endpoint.received) {
        std::size_t terminator = datagram.bytes.find('\0', 1);
        payloads.push_back(terminator == std::string::npos ? ""
                                                           : datagram.bytes.substr(terminator + 1));
    }
    return payloads;
}

std::ostream& operator<<(std::ostream& stream, const ReceivedDatagram& datagram)
{
    stream << "{from " << datagram.source << ", length " << datagram.length << ", bytes \"";
    for (unsigned char byte : datagram.bytes) {
        if (byte >= 0x20 && byte < 0x7f)
            stream << byte;
        else
            stream << "\\x"
                   << "0123456789abcdef"[byte >> 4] << "0123456789abcdef"[byte & 0xf];
    }
    return stream << "\"}";
}

ReceivedDatagram datagramFrom(const std::string& source, DatagramType type, const std::string& name,
                              const std::string& payload)
{
    std::string bytes = static_cast<char>(type) + name + '\0' + payload;
    return {source, static_cast<int>(bytes.size()), bytes};
}

std::uint32_t addressOf(const std::string& dotted)
{
    return inet_addr(dotted.c_str());
}
