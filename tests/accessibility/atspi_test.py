#!/usr/bin/python3
"""What a screen reader finds of Quillmere through AT-SPI.

The program (ALPHA) runs in a test host of a private test network, on a virtual display and
a private D-Bus session bus that this test starts, with an accessibility bus of its own; a
peer (BRAVO) in a second host sends its presence, a chat line, a ring and a host report. The
test reads the tree and the events with pyatspi: the roles and names of the windows and
controls, the tray menu in the tree while it is open, and one announcement for the chat line
and one for the ring. Exit status 77 when it cannot run here (not root, a tool missing).

    atspi_test.py SOURCE_DIR PROGRAM
"""
import os
import shutil
import signal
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
for tool in ("Xvfb", "dbus-daemon", "xdotool"):
    if shutil.which(tool) is None:
        skip(f"{tool} is not installed")
if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
    skip("at-spi2-core is not installed")
try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import GLib
    import pyatspi
except (ImportError, ValueError) as error:
    skip(f"python3-pyatspi is not usable: {error}")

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
    environment.update(HOME=folder, XDG_RUNTIME_DIR=runtime,
                       XDG_CONFIG_HOME=os.path.join(folder, "config"))
    return environment


def start_display(environment):
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                               "-screen", "0", "1024x768x24"], pass_fds=(write_end,),
                              env=environment, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    started.append(server)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        skip("Xvfb did not start")
    return ":" + number


def start_session_bus(environment):
    address = "unix:path=" + os.path.join(folder, "session-bus")
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--address=" + address,
                            "--print-address=1"], env=environment, stdout=subprocess.PIPE,
                           text=True)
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
while True:
    sender.sendto(b"\x00BRAVO\x00", ("255.255.255.255", 6666))
    ready, _, _ = select.select([sys.stdin], [], [], 0.5)
    if ready:
        line = sys.stdin.readline().strip()
        if not line:
            break
        sender.sendto(requests[line], alpha)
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


def named(window, name):
    return [node for node in descendants(window) if node.name == name]


def expect_control(window, name, roles):
    found = named(window, name)
    check(any(node.getRole() in roles for node in found),
          f"{window.name!r} holds {name!r} as {[str(r) for r in roles]}"
          f" (found {[str(node.getRole()) for node in found]})")


def ask(peer, request):
    peer.stdin.write(request + "\n")
    peer.stdin.flush()


def host_menu_open():
    try:
        return any(w is not None and w.getRole() in (pyatspi.ROLE_MENU, pyatspi.ROLE_POPUP_MENU)
                   and named(w, "Info") for w in children(application()))
    except GLib.Error:  # a window that went while it was looked at
        return False


def dialog_opened(title):
    """The window of that title once it is in the tree, checked to be a dialog."""
    if not check(pump(10, lambda: window_titled(application(), title) is not None),
                 f"{title!r} is in the tree"):
        return None
    window = window_titled(application(), title)
    check(window.getRole() == pyatspi.ROLE_DIALOG, f"{title!r} is a dialog ({window.getRole()})")
    return window


def main():
    environment = private_environment()
    display = start_display(environment)
    environment["DISPLAY"] = display
    environment["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(environment)
    os.environ.clear()
    os.environ.update(environment)

    announcements = []
    pyatspi.Registry.registerEventListener(
        lambda event: announcements.append(str(event.any_data)), "object:announcement")
    # Asking for the desktop starts the accessibility bus and its registry, so that they are
    # up before the program looks for them.
    application()

    subprocess.run([testnet, "up", net, "ALPHA", "BRAVO"], check=True,
                   stderr=subprocess.DEVNULL)
    program_environment = dict(environment, QT_QPA_PLATFORM="xcb",
                               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    alpha = subprocess.Popen([testnet, "run", net, "1", program], env=program_environment,
                             stdout=subprocess.DEVNULL, stderr=open(os.path.join(folder, "alpha.log"), "w"))
    started.append(alpha)
    peer = subprocess.Popen([testnet, "run", net, "2", "python3", "-c", PEER],
                            stdin=subprocess.PIPE, text=True, env=environment)
    started.append(peer)


    if not check(pump(60, lambda: application() is not None), "the program is on the bus"):
        with open(os.path.join(folder, "alpha.log")) as log:
            print(log.read()[-2000:])
        return
    app = application()
    check(pump(15, lambda: window_titled(application(), "Net Hosts") is not None),
          "the hosts window is in the tree")
    hosts = window_titled(app, "Net Hosts")
    check(hosts.getRole() == pyatspi.ROLE_FRAME, f"the hosts window is a frame ({hosts.getRole()})")
    expect_control(hosts, "Hosts", [pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX])
    check(pump(10, lambda: any(n.name == "BRAVO" for n in descendants(hosts))),
          "BRAVO is listed")

    ask(peer, "chat")
    chat = dialog_opened("Chat Window (BRAVO)")
    if chat is not None:
        expect_control(chat, "Chat history", [pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX])
        expect_control(chat, "Message", [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY])
        expect_control(chat, "Send", [pyatspi.ROLE_PUSH_BUTTON])
        expect_control(chat, "Ring", [pyatspi.ROLE_PUSH_BUTTON])
    check(pump(5, lambda: "BRA>hello ALPHA" in announcements),
          f"the chat line was announced ({announcements})")

    ask(peer, "ring")
    check(pump(5, lambda: "BRAVO" in announcements), f"the ring was announced ({announcements})")

    # A report opens only when asked for: a click on BRAVO's line (the second, where the tree
    # says it is within the window) opens the host menu, and "Info", its last item, asks BRAVO.
    pump(2)  # the ring's flashing, which selects BRAVO's line itself, is over
    line = named(hosts, "BRAVO")[0].queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    # The chat window that BRAVO's line opened may lie over the hosts window: there is no window
    # manager here to keep the hosts window on top.
    geometry = subprocess.run(["xdotool", "search", "--name", "^Net Hosts$", "windowraise",
                               "getwindowgeometry", "--shell"],
                              env=environment, timeout=20, capture_output=True, text=True).stdout
    place = dict(item.split("=") for item in geometry.split())
    subprocess.run(["xdotool", "mousemove", "--sync", str(int(place["X"]) + line.x + line.width // 2),
                    str(int(place["Y"]) + line.y + line.height // 2), "click", "1"], env=environment, timeout=20)
    if check(pump(10, host_menu_open), "the host menu opened for BRAVO"):
        subprocess.run(["xdotool", "key", "Up", "Return"], env=environment, timeout=20)
    pump(1)
    ask(peer, "info")
    info = dialog_opened("Info Window (BRAVO)")
    if info is not None:
        expect_control(info, "Host report", [pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX,
                                             pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE])

    # The tray menu by the keyboard, as a screen-reader user opens it.
    subprocess.run(["xdotool", "search", "--sync", "--name", "^Net Hosts$", "windowfocus",
                    "--sync", "key", "Menu"], env=environment, timeout=20,
                   stdout=subprocess.DEVNULL)
    menu_shown = pump(10, lambda: any(w is not None and w.getRole() in (pyatspi.ROLE_MENU, pyatspi.ROLE_POPUP_MENU)
                                      and named(w, "Exit") for w in children(application())))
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
