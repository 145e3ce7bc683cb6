#include "platform/x11/window_manager.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A window property's 32-bit values (atoms, numbers), at most maxCount of them; none when the
// window has no such property of that type.
std::vector<uint32_t> propertyWords(xcb_connection_t* connection, xcb_window_t window,
                                    xcb_atom_t property, xcb_atom_t type, uint32_t maxCount)
{
    std::vector<uint32_t> words;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, maxCount), nullptr);
    if (reply == nullptr)
        return words;
    if (reply->format == 32) {
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        words.assign(values, values + xcb_get_property_value_length(reply) / sizeof(uint32_t));
    }
    std::free(reply);
    return words;
}

// The atoms that the hints name.
struct Atoms {
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
    xcb_atom_t skipPager = XCB_ATOM_NONE;
    xcb_atom_t demandsAttention = XCB_ATOM_NONE;
    xcb_atom_t motifHints = XCB_ATOM_NONE;
    xcb_atom_t frameExtents = XCB_ATOM_NONE;
    xcb_atom_t systemTray = XCB_ATOM_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t supportingWindowManager = XCB_ATOM_NONE;
};

constexpr std::pair<xcb_atom_t Atoms::*, const char*> ATOM_NAMES[] = {
    {&Atoms::state, "_NET_WM_STATE"},
    {&Atoms::skipTaskbar, "_NET_WM_STATE_SKIP_TASKBAR"},
    {&Atoms::skipPager, "_NET_WM_STATE_SKIP_PAGER"},
    {&Atoms::demandsAttention, "_NET_WM_STATE_DEMANDS_ATTENTION"},
    {&Atoms::motifHints, "_MOTIF_WM_HINTS"},
    {&Atoms::frameExtents, "_NET_FRAME_EXTENTS"},
    {&Atoms::systemTray, "_NET_SYSTEM_TRAY_S0"},
    {&Atoms::activeWindow, "_NET_ACTIVE_WINDOW"},
    {&Atoms::supportingWindowManager, "_NET_SUPPORTING_WM_CHECK"},
};

// All of them asked for at once, in one round trip to the server; one that is not answered
// stays XCB_ATOM_NONE.
Atoms internAtoms(xcb_connection_t* connection)
{
    xcb_intern_atom_cookie_t cookies[std::size(ATOM_NAMES)];
    for (std::size_t i = 0; i < std::size(ATOM_NAMES); ++i) {
        const char* name = ATOM_NAMES[i].second;
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    }
    Atoms atoms;
    for (std::size_t i = 0; i < std::size(ATOM_NAMES); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        if (reply == nullptr)
            continue;
        atoms.*ATOM_NAMES[i].first = reply->atom;
        std::free(reply);
    }
    return atoms;
}

// An atom's number holds for the life of the connection it was interned on; the hints are
// given on the GUI thread only.
const Atoms& atomsOf(xcb_connection_t* connection)
{
    static xcb_connection_t* internedOn = nullptr;
    static Atoms atoms;
    if (connection != internedOn) {
        atoms = internAtoms(connection);
        internedOn = connection;
    }
    return atoms;
}

// The display's connection; null on other platforms, and on offscreen platforms that offer
// the X11 interface without one.
xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// More states than any window manager sets on one window.
constexpr uint32_t MAX_STATE_COUNT = 1024;
// _NET_FRAME_EXTENTS: left, right, top, bottom.
constexpr uint32_t FRAME_EXTENT_COUNT = 4;

// The Motif hints: flags, functions, decorations, input mode, status.
constexpr int MOTIF_HINT_COUNT = 5;
constexpr uint32_t MOTIF_HINTS_FUNCTIONS = 1;
constexpr uint32_t MOTIF_FUNCTION_ALL = 1;
constexpr uint32_t MOTIF_FUNCTION_RESIZE = 2;

// The X server speaks device pixels; Qt, and through it the program, logical ones, so that a
// window keeps its size in the program's numbers at any scale (QT_SCALE_FACTOR, Xft.dpi). Every
// place and frame read from the server is turned into logical pixels here, by the window's own
// ratio. A logical position survives the trip to the server and back unchanged at any ratio of
// 1 or more (its device position is within half a pixel of the exact one), which keeps a saved
// position the same over runs.
qreal pixelRatio(QWidget* widget)
{
    return widget->windowHandle()->devicePixelRatio();
}

int logicalPixels(int device, qreal ratio)
{
    return qRound(device / ratio);
}

// Runs an action once the window is exposed, by when the window manager has mapped it.
class OnceExposed : public QObject {
public:
    OnceExposed(QWindow* window, std::function<void()> action)
        : QObject(window), window_(window), action_(std::move(action))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ || event->type() != QEvent::Expose || !window_->isExposed())
            return false;
        window_->removeEventFilter(this);
        action_();
        deleteLater();
        return false;
    }

private:
    QWindow* window_;
    std::function<void()> action_;
};

} // namespace

unsigned long topLevelXWindow(QWidget* widget)
{
    // createWinId() makes a top level's window as create() does (protected there), without the
    // attribute that winId() sets.
    if (widget->windowHandle() == nullptr || !widget->testAttribute(Qt::WA_WState_Created))
        widget->createWinId();
    return widget->windowHandle()->winId();
}

void keepOutOfTaskbar(QWidget* widget)
{
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr)
        return;
    const auto window = static_cast<xcb_window_t>(topLevelXWindow(widget));
    const Atoms& names = atomsOf(connection);
    std::vector<xcb_atom_t> states =
        propertyWords(connection, window, names.state, XCB_ATOM_ATOM, MAX_STATE_COUNT);
    for (const xcb_atom_t skip : {names.skipTaskbar, names.skipPager}) {
        if (std::find(states.begin(), states.end(), skip) == states.end())
            states.push_back(skip);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, names.state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
    xcb_flush(connection);
}

// Qt offers the resize function to every window with a title; the rest of its hints stay.
void withholdResizing(QWidget* widget)
{
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr)
        return;
    const auto window = static_cast<xcb_window_t>(topLevelXWindow(widget));
    const xcb_atom_t motif = atomsOf(connection).motifHints;
    uint32_t hints[MOTIF_HINT_COUNT] = {};
    const std::vector<uint32_t> given =
        propertyWords(connection, window, motif, motif, MOTIF_HINT_COUNT);
    if (given.size() == std::size(hints))
        std::copy(given.begin(), given.end(), hints);
    if ((hints[0] & MOTIF_HINTS_FUNCTIONS) == 0) {
        hints[0] |= MOTIF_HINTS_FUNCTIONS;
        hints[1] = MOTIF_FUNCTION_ALL;
    }
    // With MOTIF_FUNCTION_ALL the functions listed are the ones withheld.
    if (hints[1] & MOTIF_FUNCTION_ALL)
        hints[1] |= MOTIF_FUNCTION_RESIZE;
    else
        hints[1] &= ~MOTIF_FUNCTION_RESIZE;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, motif, motif, 32,
                        MOTIF_HINT_COUNT, hints);
    xcb_flush(connection);
}

void showWithoutActivation(QWidget* widget, bool fixedSize)
{
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    topLevelXWindow(widget);
    QWindow* window = widget->windowHandle();
    window->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    // By then the window manager has decided about the keyboard. Qt writes all of its hints
    // anew for changed flags.
    whenExposed(widget, [window, widget, fixedSize] {
        window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        if (fixedSize)
            withholdResizing(widget);
    });
    widget->show();
}

void whenExposed(QWidget* widget, std::function<void()> action)
{
    topLevelXWindow(widget);
    QWindow* window = widget->windowHandle();
    if (window->isExposed())
        action();
    else
        new OnceExposed(window, std::move(action));
}

void demandAttention(QWidget* widget)
{
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) {
        QApplication::alert(widget, 0);
        return;
    }
    // The window manager changes the state of a window it manages when asked by a message to
    // the root window: the action, the state, no second state, and a normal application as
    // the source.
    constexpr uint32_t ADD = 1;
    constexpr uint32_t APPLICATION_SOURCE = 1;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(topLevelXWindow(widget));
    const Atoms& names = atomsOf(connection);
    message.type = names.state;
    message.data.data32[0] = ADD;
    message.data.data32[1] = names.demandsAttention;
    message.data.data32[3] = APPLICATION_SOURCE;
    const xcb_window_t root = rootWindow(connection);
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

namespace {

// What the server last said of a top-level window's place and frame, in device pixels, kept
// from the events it sends, so that a look at a window that did not move asks it nothing.
// Nothing known is read from the server at the next look.
struct KnownPlace {
    std::optional<QPoint> clientOrigin;
    bool extentsKnown = false;
    std::optional<QMargins> extents;
};

class PlaceWatch : public QAbstractNativeEventFilter {
public:
    // The windows looked at so far, on the connection they were looked at on.
    std::unordered_map<xcb_window_t, KnownPlace> known;
    xcb_connection_t* connection = nullptr;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || connection == nullptr)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const bool synthetic = (event->response_type & 0x80) != 0;
        switch (event->response_type & ~0x80) {
        case XCB_CONFIGURE_NOTIFY:
            onConfigure(*reinterpret_cast<const xcb_configure_notify_event_t*>(event), synthetic);
            break;
        case XCB_REPARENT_NOTIFY:
            forgetOrigin(reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window);
            break;
        case XCB_MAP_NOTIFY:
            forgetOrigin(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window);
            break;
        case XCB_UNMAP_NOTIFY:
            forgetOrigin(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window);
            break;
        case XCB_DESTROY_NOTIFY:
            known.erase(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (change->atom == atomsOf(connection).frameExtents)
                if (auto found = known.find(change->window); found != known.end())
                    found->second.extentsKnown = false;
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    // The window manager tells of a move of its frame by a notice of its own, in the screen's
    // coordinates; the server's own notice gives the place inside the parent, which a
    // redecorated frame may have changed, and is read anew.
    void onConfigure(const xcb_configure_notify_event_t& event, bool synthetic)
    {
        auto found = known.find(event.window);
        if (found == known.end())
            return;
        if (synthetic)
            found->second.clientOrigin =
                QPoint(event.x + event.border_width, event.y + event.border_width);
        else
            found->second.clientOrigin.reset();
    }

    void forgetOrigin(xcb_window_t window)
    {
        if (auto found = known.find(window); found != known.end())
            found->second.clientOrigin.reset();
    }
};

// What is known of the window; installed with the first look, and emptied for a new
// connection, whose windows are others.
KnownPlace& knownPlace(xcb_connection_t* connection, xcb_window_t window)
{
    static PlaceWatch* watch = [] {
        auto* made = new PlaceWatch;
        qApp->installNativeEventFilter(made);
        return made;
    }();
    if (watch->connection != connection) {
        watch->known.clear();
        watch->connection = connection;
    }
    return watch->known[window];
}

std::optional<QPoint> readClientOrigin(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, rootWindow(connection), 0, 0),
        nullptr);
    if (reply == nullptr)
        return std::nullopt;
    const QPoint origin(reply->dst_x, reply->dst_y);
    std::free(reply);
    return origin;
}

std::optional<QMargins> readFrameExtents(xcb_connection_t* connection, xcb_window_t window)
{
    // Left, right, top, bottom.
    const std::vector<uint32_t> extents =
        propertyWords(connection, window, atomsOf(connection).frameExtents, XCB_ATOM_CARDINAL,
                      FRAME_EXTENT_COUNT);
    if (extents.size() != FRAME_EXTENT_COUNT)
        return std::nullopt;
    return QMargins(static_cast<int>(extents[0]), static_cast<int>(extents[2]),
                    static_cast<int>(extents[1]), static_cast<int>(extents[3]));
}

} // namespace

std::optional<QPoint> clientOriginOnDisplay(QWidget* widget)
{
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr || widget->windowHandle() == nullptr)
        return std::nullopt;
    const auto window = static_cast<xcb_window_t>(topLevelXWindow(widget));
    KnownPlace& place = knownPlace(connection, window);
    if (!place.clientOrigin)
        place.clientOrigin = readClientOrigin(connection, window);
    if (!place.clientOrigin)
        return std::nullopt;
    const qreal ratio = pixelRatio(widget);
    return QPoint(logicalPixels(place.clientOrigin->x(), ratio),
                  logicalPixels(place.clientOrigin->y(), ratio));
}

std::optional<QMargins> frameExtentsOnDisplay(QWidget* widget)
{
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr || widget->windowHandle() == nullptr)
        return std::nullopt;
    const auto window = static_cast<xcb_window_t>(topLevelXWindow(widget));
    KnownPlace& place = knownPlace(connection, window);
    if (!place.extentsKnown) {
        place.extents = readFrameExtents(connection, window);
        place.extentsKnown = true;
    }
    if (!place.extents)
        return std::nullopt;
    const qreal ratio = pixelRatio(widget);
    const QMargins& device = *place.extents;
    return QMargins(logicalPixels(device.left(), ratio), logicalPixels(device.top(), ratio),
                    logicalPixels(device.right(), ratio), logicalPixels(device.bottom(), ratio));
}

namespace {

// Whether the window is one that another client made: the server gives each client its own
// range of identifiers. Nobody's window (none, the pointer's root, the root) is no client's.
bool madeByAnotherClient(xcb_connection_t* connection, xcb_window_t window)
{
    if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT ||
        window == rootWindow(connection))
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    return (window & ~setup->resource_id_mask) != setup->resource_id_base;
}

bool windowManagerRuns(xcb_connection_t* connection)
{
    return !propertyWords(connection, rootWindow(connection),
                          atomsOf(connection).supportingWindowManager, XCB_ATOM_WINDOW, 1)
                .empty();
}

// The window manager's active window; XCB_NONE when it names none.
xcb_window_t activeWindow(xcb_connection_t* connection)
{
    const std::vector<uint32_t> active = propertyWords(
        connection, rootWindow(connection), atomsOf(connection).activeWindow, XCB_ATOM_WINDOW, 1);
    return active.empty() ? XCB_NONE : active.front();
}

// The server's input focus; XCB_NONE when it cannot be read.
xcb_window_t inputFocus(xcb_connection_t* connection)
{
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (focus == nullptr)
        return XCB_NONE;
    const xcb_window_t window = focus->focus;
    std::free(focus);
    return window;
}

// The window that has the keyboard: the window manager's active window is the one the user
// turned to, and the server's focus rests on a window of the manager's own while it has none;
// without a window manager, the focus is all there is. XCB_NONE when neither is known.
xcb_window_t keyboardWindow(xcb_connection_t* connection)
{
    return windowManagerRuns(connection) ? activeWindow(connection) : inputFocus(connection);
}

} // namespace

bool keyboardHeldByAnotherClient()
{
    xcb_connection_t* connection = x11Connection();
    return connection != nullptr && madeByAnotherClient(connection, keyboardWindow(connection));
}

bool hasKeyboardOnDisplay(QWidget* widget)
{
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr || widget->windowHandle() == nullptr)
        return widget->isActiveWindow();
    return keyboardWindow(connection) == static_cast<xcb_window_t>(topLevelXWindow(widget));
}

bool awaitKeyboardOnDisplay(QWidget* widget, std::chrono::milliseconds limit)
{
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr || widget->windowHandle() == nullptr)
        return widget->isActiveWindow();
    const auto window = static_cast<xcb_window_t>(topLevelXWindow(widget));
    // The request for the activation may still wait in the connection's buffer.
    xcb_flush(connection);
    // Often enough for a menu opened after it not to keep a person waiting.
    constexpr auto LOOK_AGAIN = std::chrono::milliseconds(2);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (inputFocus(connection) == window || activeWindow(connection) == window)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(LOOK_AGAIN);
    }
}

bool systemTrayOnDisplay()
{
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr)
        return false;
    const xcb_atom_t name = atomsOf(connection).systemTray;
    if (name == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, name), nullptr);
    if (reply == nullptr)
        return false;
    const bool owned = reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}
