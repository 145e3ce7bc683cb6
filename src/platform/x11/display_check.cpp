#include "platform/x11/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/qt/command_line.h"

namespace {

constexpr int NO_DISPLAY = 1;

// The connection that found the X display reachable, held until Qt has made its own.
xcb_connection_t* probe = nullptr;

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

[[noreturn]] void endWith(const std::string& line)
{
    std::fprintf(stderr, "quillmere: %s\n", line.c_str());
    std::exit(NO_DISPLAY);
}

// The platform the user chose, or an empty text.
std::string chosenPlatform()
{
    if (const char* option = qtOptionValue("-platform"))
        return option;
    return isSet("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
}

std::string platformToUse()
{
    std::string platform = chosenPlatform();
    if (!platform.empty())
        return platform;
    const char* sessionType = std::getenv("XDG_SESSION_TYPE");
    const bool wayland = isSet("WAYLAND_DISPLAY") ||
        (sessionType != nullptr && std::strcmp(sessionType, "wayland") == 0);
    platform = wayland && !isSet("DISPLAY") ? "wayland" : "xcb";
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    return platform;
}

void requireX()
{
    const char* display = qtOptionValue("-display");
    if (display == nullptr && !isSet("DISPLAY"))
        endWith("no display to show on (DISPLAY is not set)");
    if (display == nullptr)
        display = std::getenv("DISPLAY");
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        endWith("cannot open the display \"" + std::string(display) + "\"");
    }
    // An X server whose last client leaves resets itself and refuses the clients that come
    // meanwhile: were this connection the server's only one and let go before Qt's own is
    // made, Qt could meet the reset and abort.
    probe = connection;
}

// Qt finds platforms in the "platforms" folder of each plugin folder it is told of and of its
// own; Debian's Wayland platform comes as libqwayland-*.so in the package qt6-wayland.
bool waylandPlatformInstalled()
{
    QStringList folders = {QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms"};
    if (const char* option = qtOptionValue("-platformpluginpath"))
        folders << QString::fromLocal8Bit(option);
    folders << qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(':', Qt::SkipEmptyParts);
    for (const QString& folder :
         qEnvironmentVariable("QT_PLUGIN_PATH").split(':', Qt::SkipEmptyParts))
        folders << folder + "/platforms";
    for (const QString& folder : folders) {
        if (!QDir(folder).entryList({"libqwayland-*.so"}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

// The compositor's socket, as libwayland-client finds it: WAYLAND_DISPLAY ("wayland-0"
// unless set) in XDG_RUNTIME_DIR, or the path itself when it is absolute.
std::string compositorSocket()
{
    const std::string name =
        isSet("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0";
    if (name.front() == '/')
        return name;
    if (!isSet("XDG_RUNTIME_DIR"))
        endWith("cannot reach the Wayland compositor (XDG_RUNTIME_DIR is not set)");
    return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + name;
}

bool canConnect(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool connected =
        connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(socket);
    return connected;
}

void requireWayland()
{
    if (!waylandPlatformInstalled())
        endWith("cannot show on Wayland: Qt's Wayland platform is not installed (qt6-wayland)");
    // A compositor that started the program may hand it the connection itself.
    if (isSet("WAYLAND_SOCKET"))
        return;
    const std::string socket = compositorSocket();
    if (!canConnect(socket))
        endWith("cannot reach the Wayland compositor at \"" + socket + "\"");
}

} // namespace

// A list of platforms ("wayland;xcb") is Qt's to try in turn, and other platforms (offscreen,
// vnc) report for themselves.
void requireDisplay()
{
    const std::string platform = platformToUse();
    if (platform.find(';') != std::string::npos)
        return;
    if (platform.starts_with("xcb"))
        requireX();
    else if (platform.starts_with("wayland"))
        requireWayland();
}

void endDisplayCheck()
{
    if (probe != nullptr)
        xcb_disconnect(probe);
    probe = nullptr;
}
