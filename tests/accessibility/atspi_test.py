#!/usr/bin/python3
"""What a screen reader finds of Quillmere through AT-SPI, and what Orca says of it.

The program (ALPHA) runs in a test host of a private test network, on a virtual display and
a private D-Bus session bus that this test starts, with an accessibility bus of its own;
Debian's Orca runs on them too, in a process namespace of its own (it refuses to start beside
another Orca of the same user), without a speech server, writing what it says into its debug
file. A peer (BRAVO) in a second host sends its presence, a chat line, a ring and a host
report while the keyboard is in a window of another program, and then falls silent, so that
a line typed to it is not sent. The test reads the tree and the events with pyatspi: the roles
and names of the windows and controls, a shown notification for each arrival, no focus or
selection event from the ring's flashing, the tray menu in the tree while it is open; and
Orca's speech for each arrival, with the keyboard left where it was. Exit status 77 when it
cannot run here (not root, a tool missing).

    atspi_test.py SOURCE_DIR PROGRAM
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
PORT = 6666


def skip(reason):
    print(f"skipped: {reason}")
    sys.exit(SKIP)


if os.geteuid() != 0:
    skip("needs root for the test network")
for tool in ("Xvfb", "dbus-daemon", "xdotool", "orca", "unshare"):
    if shutil.which(tool) is None:
        skip(f"{tool} is not installed")
if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
    skip("at-spi2-core is not installed")
try:
    import gi

    gi.require_version("Atspi", "2.0")
    gi.require_version("Gtk", "3.0")
    from gi.repository import GLib
    import pyatspi
except (ImportError, ValueError) as error:
    skip(f"python3-pyatspi or GTK's introspection data is not usable: {error}")

source_dir, program = sys.argv[1], sys.argv[2]
testnet = os.path.join(source_dir, "scripts", "testnet.sh")
net = f"qm{os.getpid()}ax"
folder = tempfile.mkdtemp(prefix="quillmere-atspi.")
started = []
failures = []


def check(condition, what):
    print(("ok: " if condition else "FAILED: ") + what)
    if not condition:
        failures.append(what)
    return condition


def private_environment():
    environment = {
        key: value
        for key, value in os.environ.items()
        if not key.startswith(("DBUS_", "AT_SPI", "QT_", "WAYLAND", "XDG_", "DISPLAY"))
    }
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    environment.update(
        HOME=folder, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(folder, "config")
    )
    return environment


def start_display(environment):
    read_end, write_end = os.pipe()
    # No window manager keeps this server company, and the short-lived clients of the test
    # (xdotool) come and go before and beside the program: without -noreset the server resets
    # whenever its last client leaves and refuses whoever connects meanwhile.
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp"]
        + ["-screen", "0", "1024x768x24"],
        pass_fds=(write_end,),
        env=environment,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    started.append(server)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        skip("Xvfb did not start")
    return ":" + number


def start_session_bus(environment):
    address = "unix:path=" + os.path.join(folder, "session-bus")
    bus = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--address=" + address, "--print-address=1"],
        env=environment,
        stdout=subprocess.PIPE,
        text=True,
    )
    started.append(bus)
    if not bus.stdout.readline().strip():
        skip("dbus-daemon did not start")
    return address


# BRAVO: announces itself twice a second and sends what the test asks for on its input.
PEER = r"""
import select, socket, sys, time
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sender.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
sender.bind(("198.18.0.2", 6666))
alpha = ("198.18.0.1", 6666)
report = "On since\tMonday\nOperating system\tLinux 6.1.0\n"
requests = {"chat": b"\x01BRAVO\x00hello ALPHA", "ring": b"\x02BRAVO\x00",
            "info": b"\x0dBRAVO\x00" + report.encode()}
present = True
while True:
    if present:
        sender.sendto(b"\x00BRAVO\x00", ("255.255.255.255", 6666))
    ready, _, _ = select.select([sys.stdin], [], [], 0.5)
    if ready:
        line = sys.stdin.readline().strip()
        if not line:
            break
        if line == "leave":
            present = False
        else:
            sender.sendto(requests[line], alpha)
"""

# A window of another program, which holds the keyboard while the peer's lines come in.
ELSEWHERE = r"""
from gi.repository import Gtk
window = Gtk.Window(title="Elsewhere")
window.add(Gtk.Entry())
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
"""


def cleanup():
    for process in reversed(started):
        if process.poll() is None:
            process.kill()
            process.wait()
    subprocess.run([testnet, "down", net], stderr=subprocess.DEVNULL)
    shutil.rmtree(folder, ignore_errors=True)


def pump(seconds, until=lambda: False):
    """Runs GLib's loop, where pyatspi delivers events, until the condition or the time."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        if until():
            return True
        time.sleep(0.05)
    return until()


# Orca's own start script, run as it is; only its debug file is written out line by line, so
# that what it says can be read while it runs (it keeps the file buffered and is not stopped
# gently while it waits for events).
ORCA = r"""
import runpy, sys
from orca import debug
println = debug.println
def flushed(*arguments, **options):
    println(*arguments, **options)
    if debug.debugFile:
        debug.debugFile.flush()
debug.println = flushed
sys.argv[0] = "/usr/bin/orca"
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""


def start_orca(environment):
    """Orca as Debian ships it, its speech written into its debug file only."""
    debug_file = os.path.join(folder, "orca-debug.out")
    prefs = os.path.join(folder, "orca-prefs")
    os.makedirs(prefs, exist_ok=True)
    orca = subprocess.Popen(
        [
            "unshare",
            "--pid",
            "--fork",
            "--mount-proc",
            "--kill-child",
            "/usr/bin/python3",
            "-c",
            ORCA,
            "--debug-file",
            debug_file,
            "--user-prefs",
            prefs,
            "--disable",
            "speech",
            "--disable",
            "braille",
        ],
        env=environment,
        stdout=subprocess.DEVNULL,
        stderr=open(os.path.join(folder, "orca.log"), "w"),
    )
    started.append(orca)
    if not pump(60, lambda: "Starting ATSPI registry" in orca_said_all(debug_file)):
        with open(os.path.join(folder, "orca.log")) as log:
            print(log.read()[-2000:])
        print(orca_said_all(debug_file)[-3000:])
        skip("Orca did not start")
    return debug_file


def orca_said_all(debug_file):
    try:
        with open(debug_file, errors="replace") as log:
            return log.read()
    except FileNotFoundError:
        return ""


def spoken(debug_file):
    return [line for line in orca_said_all(debug_file).splitlines() if "SPEECH OUTPUT:" in line]


def keyboard_window(environment):
    found = subprocess.run(
        ["xdotool", "getwindowfocus", "getwindowname"],
        env=environment,
        capture_output=True,
        text=True,
        timeout=20,
    )
    return found.stdout.strip()


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    # The desktop's list of applications is read afresh: one that registered before this
    # process heard of it would otherwise stay unseen.
    desktop.clear_cache()
    for index in range(desktop.childCount):
        candidate = desktop.getChildAtIndex(index)
        if candidate is not None and candidate.name == "quillmere":
            return candidate
    return None


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def descendants(node):
    found = []
    for child in children(node):
        if child is not None:
            found.append(child)
            found.extend(descendants(child))
    return found


def window_titled(app, title):
    for window in children(app):
        if window is not None and window.name == title:
            return window
    return None


def window_of(node):
    """The title of the window that holds the node."""
    while node is not None and node.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG):
        node = node.parent
    return node.name if node is not None else None


def named(window, name):
    return [node for node in descendants(window) if node.name == name]


def expect_control(window, name, roles):
    found = named(window, name)
    check(
        any(node.getRole() in roles for node in found),
        f"{window.name!r} holds {name!r} as {[str(r) for r in roles]}"
        f" (found {[str(node.getRole()) for node in found]})",
    )


def ask(peer, request):
    peer.stdin.write(request + "\n")
    peer.stdin.flush()


def host_menu_open():
    try:
        return any(
            w is not None
            and w.getRole() in (pyatspi.ROLE_MENU, pyatspi.ROLE_POPUP_MENU)
            and named(w, "Info")
            for w in children(application())
        )
    except GLib.Error:  # a window that went while it was looked at
        return False


def dialog_opened(title):
    """The window of that title once it is in the tree, checked to be a dialog."""
    if not check(
        pump(10, lambda: window_titled(application(), title) is not None),
        f"{title!r} is in the tree",
    ):
        return None
    window = window_titled(application(), title)
    check(window.getRole() == pyatspi.ROLE_DIALOG, f"{title!r} is a dialog ({window.getRole()})")
    return window


def expect_spoken(debug_file, text, environment):
    check(
        pump(20, lambda: any(text in line for line in spoken(debug_file))),
        f"Orca said {text!r} (said {spoken(debug_file)[-3:]})",
    )
    check(
        keyboard_window(environment) == "Elsewhere",
        f"the keyboard stayed in the other program's window ({keyboard_window(environment)!r})",
    )


def main():
    environment = private_environment()
    display = start_display(environment)
    environment["DISPLAY"] = display
    environment["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(environment)
    os.environ.clear()
    os.environ.update(environment)

    notifications = []
    moves = []

    def on_shown(event):
        if event.detail1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
            notifications.append(event.source.name)

    # The hosts window's events only: the chat history's own selection of a line that came in
    # may reach this listener late on a loaded machine, and is no move the flashing made.
    def on_move(event):
        try:
            if event.host_application.name == "quillmere":
                window = window_of(event.source)
                if window == "Net Hosts":
                    moves.append(f"{event.type} of {event.source.name!r}")
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(on_shown, "object:state-changed:showing")
    pyatspi.Registry.registerEventListener(
        on_move,
        "focus:",
        "object:state-changed:focused",
        "object:selection-changed",
        "object:state-changed:selected",
    )
    # Asking for the desktop starts the accessibility bus and its registry, so that they are
    # up before Orca and the program look for them.
    application()
    orca_debug = start_orca(environment)

    elsewhere = subprocess.Popen(
        ["/usr/bin/python3", "-c", ELSEWHERE],
        env=environment,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    started.append(elsewhere)

    subprocess.run([testnet, "up", net, "ALPHA", "BRAVO"], check=True, stderr=subprocess.DEVNULL)
    # No switch that keeps Qt's accessibility on: Orca asks for it, as on a desktop.
    program_environment = dict(environment, QT_QPA_PLATFORM="xcb")
    alpha = subprocess.Popen(
        [testnet, "run", net, "1", program],
        env=program_environment,
        stdout=subprocess.DEVNULL,
        stderr=open(os.path.join(folder, "alpha.log"), "w"),
    )
    started.append(alpha)
    peer = subprocess.Popen(
        [testnet, "run", net, "2", "python3", "-c", PEER],
        stdin=subprocess.PIPE,
        text=True,
        env=environment,
    )
    started.append(peer)

    if not check(pump(60, lambda: application() is not None), "the program is on the bus"):
        with open(os.path.join(folder, "alpha.log")) as log:
            print(log.read()[-2000:])
        return
    app = application()
    check(
        pump(15, lambda: window_titled(application(), "Net Hosts") is not None),
        "the hosts window is in the tree",
    )
    hosts = window_titled(app, "Net Hosts")
    check(hosts.getRole() == pyatspi.ROLE_FRAME, f"the hosts window is a frame ({hosts.getRole()})")
    expect_control(hosts, "Hosts", [pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX])
    check(pump(10, lambda: any(n.name == "BRAVO" for n in descendants(hosts))), "BRAVO is listed")

    # The user types in another program's window while the peer's lines come in.
    subprocess.run(
        ["xdotool", "search", "--sync", "--name", "^Elsewhere$", "windowfocus", "--sync"],
        env=environment,
        timeout=20,
        stdout=subprocess.DEVNULL,
    )

    ask(peer, "chat")
    chat = dialog_opened("Chat Window (BRAVO)")
    if chat is not None:
        expect_control(chat, "Chat history", [pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX])
        expect_control(chat, "Message", [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY])
        expect_control(chat, "Send", [pyatspi.ROLE_PUSH_BUTTON])
        expect_control(chat, "Ring", [pyatspi.ROLE_PUSH_BUTTON])
    check(
        pump(5, lambda: "BRAVO: hello ALPHA" in notifications),
        f"the chat line was shown as a notification ({notifications})",
    )
    expect_spoken(orca_debug, "BRAVO: hello ALPHA", environment)

    moves.clear()
    ask(peer, "ring")
    check(
        pump(5, lambda: "BRAVO rings" in notifications),
        f"the ring was shown as a notification ({notifications})",
    )
    expect_spoken(orca_debug, "BRAVO rings", environment)
    pump(2)
    check(not moves, f"the flashing raised no focus or selection events ({moves})")

    # A report opens only when asked for: a click on BRAVO's line (the second, where the tree
    # says it is within the window) opens the host menu, and "Info", its last item, asks BRAVO.
    pump(2)  # the ring's flashing, which selects BRAVO's line itself, is over
    line = named(hosts, "BRAVO")[0].queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    # The chat window that BRAVO's line opened may lie over the hosts window: there is no window
    # manager here to keep the hosts window on top.
    geometry = subprocess.run(
        [
            "xdotool",
            "search",
            "--name",
            "^Net Hosts$",
            "windowraise",
            "getwindowgeometry",
            "--shell",
        ],
        env=environment,
        timeout=20,
        capture_output=True,
        text=True,
    ).stdout
    place = dict(item.split("=") for item in geometry.split())
    subprocess.run(
        [
            "xdotool",
            "mousemove",
            "--sync",
            str(int(place["X"]) + line.x + line.width // 2),
            str(int(place["Y"]) + line.y + line.height // 2),
            "click",
            "1",
        ],
        env=environment,
        timeout=20,
    )
    if check(pump(10, host_menu_open), "the host menu opened for BRAVO"):
        subprocess.run(["xdotool", "key", "Up", "Return"], env=environment, timeout=20)
    pump(1)
    # The user goes back to typing elsewhere while the report is on its way.
    subprocess.run(
        ["xdotool", "search", "--sync", "--name", "^Elsewhere$", "windowfocus", "--sync"],
        env=environment,
        timeout=20,
        stdout=subprocess.DEVNULL,
    )
    ask(peer, "info")
    info = dialog_opened("Info Window (BRAVO)")
    if info is not None:
        expect_control(
            info,
            "Host report",
            [pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE],
        )
    expect_spoken(
        orca_debug,
        "Host report from BRAVO: On since Monday. Operating system Linux 6.1.0.",
        environment,
    )

    # A ring flashes the ringer's line; with the keyboard in the hosts list, as with it
    # elsewhere, the flashing is no move of the focus or the selection.
    subprocess.run(
        ["xdotool", "search", "--sync", "--name", "^Net Hosts$", "windowfocus", "--sync"],
        env=environment,
        timeout=20,
        stdout=subprocess.DEVNULL,
    )
    pump(2)
    moves.clear()
    ask(peer, "ring")
    pump(3)
    check(
        not moves,
        f"the flashing in the focused list raised no focus or selection events" f" ({moves})",
    )

    # The peer falls silent and leaves the table; a line typed to it then is not sent.
    ask(peer, "leave")
    check(
        pump(20, lambda: not any(n.name == "BRAVO" for n in descendants(hosts))),
        "BRAVO has left the list",
    )
    subprocess.run(
        [
            "xdotool",
            "search",
            "--sync",
            "--name",
            "^Chat Window \\(BRAVO\\)$",
            "windowfocus",
            "--sync",
            "type",
            "--delay",
            "50",
            "late",
        ],
        env=environment,
        timeout=20,
        stdout=subprocess.DEVNULL,
    )
    subprocess.run(["xdotool", "key", "Return"], env=environment, timeout=20)
    check(
        pump(
            20,
            lambda: any(
                "Not sent: BRAVO is not on the network." in line for line in spoken(orca_debug)
            ),
        ),
        f"Orca said the line was not sent (said {spoken(orca_debug)[-3:]})",
    )

    # The tray menu by the keyboard, as a screen-reader user opens it.
    subprocess.run(
        [
            "xdotool",
            "search",
            "--sync",
            "--name",
            "^Net Hosts$",
            "windowfocus",
            "--sync",
            "key",
            "Menu",
        ],
        env=environment,
        timeout=20,
        stdout=subprocess.DEVNULL,
    )
    menu_shown = pump(
        10,
        lambda: any(
            w is not None
            and w.getRole() in (pyatspi.ROLE_MENU, pyatspi.ROLE_POPUP_MENU)
            and named(w, "Exit")
            for w in children(application())
        ),
    )
    check(menu_shown, "the open tray menu is in the tree with its entries")
    subprocess.run(["xdotool", "key", "Escape"], env=environment, timeout=20)
    peer.stdin.close()


try:
    main()
finally:
    cleanup()
if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("every check passed")
