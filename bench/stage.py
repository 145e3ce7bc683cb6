"""What every benchmark stands on: the virtual desktop, the test networks' script, and the
handling of the processes started on them."""

import ctypes
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TESTNET = ROOT / "scripts" / "testnet.sh"
DESKTOP_SETUP = ROOT / "tests" / "support" / "desktop.conf"
PR_SET_PDEATHSIG = 1


def desktop_setup():
    """The virtual desktop that the tests stand on too: NAME=VALUE lines, lists separated by
    spaces, comments and blank lines left out."""
    setup = {}
    for line in DESKTOP_SETUP.read_text().splitlines():
        if line and not line.startswith("#"):
            name, value = line.split("=", 1)
            setup[name] = value
    return setup


def die_with_the_benchmark():
    """Run in a child before its exec: should the benchmark itself be killed, the kernel ends the
    child too, and with it everything that holds the benchmark's namespaces and desktop."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def wait_for(condition, timeout, interval=0.05):
    """Asks condition() again and again until its answer is true or the timeout has passed, and
    gives its last answer. It is asked at once, and once more after the interval in which the
    deadline passes."""
    deadline = time.monotonic() + timeout
    while True:
        answer = condition()
        if answer or time.monotonic() >= deadline:
            return answer
        time.sleep(interval)


def log(text):
    print(text, file=sys.stderr, flush=True)


def kill_group(process, sig=signal.SIGTERM):
    if process is None or process.poll() is not None:
        return
    try:
        process.send_signal(sig)
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def read_line_with(process, prefix, timeout=15):
    """Reads the child's stdout until a line starts with prefix; returns that line."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        line = process.stdout.readline()
        if not line:
            break
        if line.startswith(prefix):
            return line.strip()
    raise RuntimeError(f"no '{prefix}' line from {process.args}")


def udp_counters(namespace):
    """The UDP counters of a network namespace: InDatagrams counts the datagrams read,
    RcvbufErrors those dropped at a full socket."""
    text = subprocess.run(
        ["ip", "netns", "exec", namespace, "cat", "/proc/net/snmp"],
        capture_output=True,
        text=True,
        check=True,
    ).stdout
    names, values = [line.split()[1:] for line in text.splitlines() if line.startswith("Udp:")][:2]
    return dict(zip(names, map(int, values)))


class Desktop:
    """The tests' virtual desktop (X server, window manager) and a session bus of our own; every
    program here runs under them."""

    def __init__(self, folder, server_options=(), niceness=0):
        """server_options go to the X server besides the set-up's own; niceness goes to the X
        server and the window manager."""
        self.folder = folder
        self.processes = []
        self.setup = desktop_setup()
        self.width = int(self.setup["screen_width"])
        self.height = int(self.setup["screen_height"])
        try:
            self.start(server_options, niceness)
        except BaseException:
            self.close()
            raise

    def start(self, server_options, niceness):
        folder = self.folder
        settings = self.setup
        screen = f"{self.width}x{self.height}x{settings['screen_depth']}"

        def setup():
            die_with_the_benchmark()
            os.nice(niceness)

        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            [
                "Xvfb",
                "-displayfd",
                str(write_end),
                "-screen",
                "0",
                screen,
                *settings["server_options"].split(),
                *server_options,
            ],
            pass_fds=[write_end],
            preexec_fn=setup,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(write_end)
        self.processes.append(xvfb)
        with os.fdopen(read_end) as numbers:
            self.display = ":" + numbers.readline().strip()
        home = folder / "desktop-home"
        (home / ".icewm").mkdir(parents=True)
        preferences = "".join(
            f"{entry}\n" for entry in settings["window_manager_preferences"].split()
        )
        (home / ".icewm" / "preferences").write_text(preferences)
        env = dict(os.environ, DISPLAY=self.display, HOME=str(home))
        self.processes.append(
            subprocess.Popen(
                [settings["window_manager"]],
                env=env,
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
                preexec_fn=setup,
            )
        )
        bus = subprocess.Popen(
            [
                "dbus-daemon",
                "--session",
                "--nofork",
                "--print-address",
                f"--address=unix:path={folder}/session-bus",
            ],
            stdout=subprocess.PIPE,
            text=True,
            stderr=subprocess.DEVNULL,
            preexec_fn=die_with_the_benchmark,
        )
        self.processes.append(bus)
        self.bus = bus.stdout.readline().strip()

        def tray_shown():
            tree = subprocess.run(
                ["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True
            ).stdout
            return "TrayPane" in tree

        wait_for(tray_shown, timeout=5, interval=0.025)

    def environment(self, name):
        """A fresh home, configuration and runtime folder per program name."""
        home = self.folder / f"home-{name}"
        runtime = self.folder / f"runtime-{name}"
        for folder in (home, runtime):
            folder.mkdir(exist_ok=True)
            folder.chmod(0o700)
        keep = {k: v for k, v in os.environ.items() if k in ("PATH", "LANG", "LC_ALL", "TERM")}
        clients = dict(entry.split("=", 1) for entry in self.setup["client_environment"].split())
        return dict(
            keep,
            **clients,
            DISPLAY=self.display,
            HOME=str(home),
            XDG_CONFIG_HOME=str(home / ".config"),
            XDG_RUNTIME_DIR=str(runtime),
            DBUS_SESSION_BUS_ADDRESS=self.bus,
            NO_AT_BRIDGE="1",
        )

    def close(self):
        for process in reversed(self.processes):
            kill_group(process)
