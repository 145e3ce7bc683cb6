"""Many copies of the program on one LAN: each in a test host of its own on one bridge, all under
one desktop, for a minute. Measures whether every copy's hosts list holds its 64 lines without a
change of height, what each copy costs, the traffic on the bridge, and a chat line and a ring
between two copies that a user drives by pointer and keys while the others run.
bench/README.md says how each figure is measured.
"""

import json
import os
import re
import subprocess
import threading
import time
from pathlib import Path

from memory import memory_of
from resources import dialog_template, popup_items
from stage import (
    TESTNET,
    Desktop,
    die_with_the_benchmark,
    kill_group,
    log,
    udp_counters,
    wait_for,
)

COPY_NAME = "CROWD{:03d}"
LIST_LIMIT = 64  # the host table's size: no list shows more
MOST_COPIES = 254  # testnet.sh gives host N the address 198.18.0.N/24
TALKER, LISTENER = 1, 2  # copy 1 chats with copy 2 and rings it
TALKER_PLACE = (400, 0)  # the talker's hosts window, clear of the others at (0, 0)
CHAT_PLACE = (700, 100)  # the talker's chat window when it rings, clear of every hosts window
CHAT_AT, RING_AT = 0.25, 0.5  # when in the run the chat line and the ring go, as parts of it
CLOCK_TICKS = 100  # of /proc/PID/stat's times
# One X connection per copy, and the desktop's and the benchmark's own.
SERVER_OPTIONS = ["-maxclients", "512"]
# On a LAN every copy has a desktop of its own; here one X server and one window manager serve
# them all, and they should not be what runs short of the machine's time.
DESKTOP_NICENESS = -10
TICK_SECONDS = 3
TRIES = 3  # at choosing Chat for the listener
CHAT_WINDOW = dialog_template("chatWindow")
HOST_MENU = popup_items("hostPopupItems")
EVENT = re.compile(
    r"^(?:(height|mapped|unmapped) )?window=(\S+)(?: pid=(\d+))? ns=(\d+)(?: height=(-?\d+))?$"
)


def cpu_ticks(pid):
    """User and system time of the process, all threads, in clock ticks."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def machine_times():
    """The machine's CPU time so far, in clock ticks: working, taken by the hypervisor for others
    (steal), and all."""
    user, nice, system, idle, iowait, irq, softirq, steal = (
        int(value) for value in Path("/proc/stat").read_text().splitlines()[0].split()[1:9]
    )
    working = user + nice + system + irq + softirq
    return working, steal, working + steal + idle + iowait


def machine_shares(before, after, seconds):
    """Per cent of the machine's CPU time between two readings: working, stolen, and how much of
    the time between them the kernel accounted at all (less when the hypervisor paused the whole
    machine)."""
    total = max(1, after[2] - before[2])
    return {
        "busy": 100 * (after[0] - before[0]) / total,
        "steal": 100 * (after[1] - before[1]) / total,
        "accounted": 100 * (after[2] - before[2]) / (seconds * os.cpu_count() * CLOCK_TICKS),
    }


class EverySecond(threading.Thread):
    """Once a second: how many frames the hosts sent into the bridge, and how busy the machine was.
    Copies that fall behind, or a machine too busy to run them, show here."""

    def __init__(self, sent):
        super().__init__(daemon=True)
        self.sent = sent
        self.stopping = threading.Event()
        self.samples = []

    def run(self):
        before, cpu_before, at = self.sent(), machine_times(), time.monotonic()
        while not self.stopping.wait(1.0):
            now, cpu_now, then = self.sent(), machine_times(), time.monotonic()
            self.samples.append(
                {
                    "frames": (now - before) / (then - at),
                    **machine_shares(cpu_before, cpu_now, then - at),
                }
            )
            before, cpu_before, at = now, cpu_now, then

    def stop(self):
        self.stopping.set()
        self.join()


class WindowLog:
    """What height_watch has written: per hosts window its owner and its heights over time."""

    def __init__(self, path):
        self.path = path
        self.owner = {}
        self.heights = {}
        self.mapped = {}

    def read(self):
        self.owner, self.heights, self.mapped = {}, {}, {}
        for line in self.path.read_text().splitlines():
            found = EVENT.match(line)
            if not found:
                continue
            kind, window, pid, ns, height = found.groups()
            if pid is not None:
                self.owner[window] = int(pid)
            if height is not None and int(height) > 0:
                self.heights.setdefault(window, []).append((int(ns), int(height)))
            if kind == "mapped":
                self.mapped.setdefault(window, int(ns))
        return self

    def window_of(self, pid):
        return next((window for window, owner in self.owner.items() if owner == pid), None)

    def scale(self):
        """The empty list's height and one line's, from the heights seen: every list grows from
        empty one host at a time."""
        all_heights = [height for series in self.heights.values() for _, height in series]
        steps = [
            later - earlier
            for series in self.heights.values()
            for (_, earlier), (_, later) in zip(series, series[1:])
            if later > earlier
        ]
        if not all_heights or not steps:
            return None, None
        return min(all_heights), min(steps)

    def height_at(self, window, ns):
        before = [height for at, height in self.heights.get(window, []) if at <= ns]
        return before[-1] if before else None


class Crowd:
    def __init__(self, args, folder, program, tools):
        self.copies = args.copies
        self.seconds = args.crowd_seconds
        self.folder = folder / "crowd"
        self.folder.mkdir()
        self.program = program
        self.tools = tools
        self.net = f"qm{os.getpid()}c"
        self.desktop = None
        self.watch = None
        self.processes = {}
        self.windows = WindowLog(self.folder / "heights")
        self.chat_window = None

    # The stage

    def close(self):
        for process in self.processes.values():
            if process.poll() is None:
                process.kill()
        for process in self.processes.values():
            process.wait()
        if self.watch is not None:
            self.watch.stdin.close()
            kill_group(self.watch)
        subprocess.run([str(TESTNET), "down", self.net])
        if self.desktop is not None:
            self.desktop.close()

    def tool_env(self):
        return self.desktop.environment("tools")

    def x(self, *command):
        """Runs an X tool; its output, or nothing when it did not finish in time."""
        try:
            return subprocess.run(
                list(map(str, command)),
                env=self.tool_env(),
                capture_output=True,
                text=True,
                timeout=30,
            ).stdout.strip()
        except subprocess.TimeoutExpired:
            return ""

    def start_copy(self, number):
        env = self.desktop.environment(COPY_NAME.format(number))
        preferences = Path(env["XDG_CONFIG_HOME"])
        preferences.mkdir(exist_ok=True)
        # The listener starts with its hosts window hidden, so that a ring shows it.
        if number == TALKER:
            (preferences / "quillmere.ini").write_text(
                "[Host Window]\nX={}\nY={}\n".format(*TALKER_PLACE)
            )
        if number == LISTENER:
            (preferences / "quillmere.ini").write_text("[Host Window]\nHide=1\n")
        self.processes[number] = subprocess.Popen(
            [str(TESTNET), "run", self.net, str(number), str(self.program)],
            env=env,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            preexec_fn=die_with_the_benchmark,
        )

    def start_copies(self, numbers):
        """Starts the copies spread over one tick period, as machines on a LAN start at moments
        of their own: copies started together would tick together, and every list would take
        the presence of a whole batch at once."""
        begun = time.monotonic()
        for index, number in enumerate(numbers):
            time.sleep(max(0.0, begun + index * TICK_SECONDS / len(numbers) - time.monotonic()))
            self.start_copy(number)

    def expected_lines(self):
        return min(self.copies, LIST_LIMIT)

    def lines_of(self, height):
        empty, line = self.windows.scale()
        if height is None or line is None:
            return None
        return (height - empty) / line

    def await_lines(self, numbers, lines, timeout):
        """Waits until the hosts window of every copy named shows the given number of lines."""
        behind = list(numbers)

        def caught_up():
            self.windows.read()
            now = time.time_ns()
            behind[:] = [
                n
                for n in numbers
                if self.lines_of(
                    self.windows.height_at(self.windows.window_of(self.processes[n].pid), now)
                )
                != lines
            ]
            return not behind

        wait_for(caught_up, timeout, interval=0.5)
        return behind

    # What the user does: a chat line from the talker to the listener, then a ring

    def await_window(self, find, timeout=10):
        """Asks find() again and again until it names a window; None when none came."""
        return wait_for(find, timeout) or None

    def watch_map(self, title, timeout_s):
        """Starts map_watch for a window title; call the result for (moment mapped, window),
        (0, "0x0") when none came. Searching the desktop's windows by title asks the X server about
        each of them and takes seconds with two hundred copies; the watch is told of the map."""
        watch = subprocess.Popen(
            ["chrt", "-f", "50", str(self.tools / "map_watch"), title, str(timeout_s * 1000)],
            env=self.tool_env(),
            stdout=subprocess.PIPE,
            text=True,
        )
        watch.stdout.readline()

        def outcome():
            found = re.search(
                r"mapped=(\d+) window=(\S+)", watch.communicate(timeout=timeout_s + 10)[0]
            )
            return int(found.group(1)), found.group(2)

        return outcome

    def popup_of(self, pid):
        """A popup menu is a window of its own on the root, named after the program: its
        geometry (width, height, x, y) once the process has one on the screen. The window exists
        before it is mapped, and a click then would fall through to the list beneath."""

        def find():
            for line in self.x("xwininfo", "-root", "-children").splitlines():
                found = re.match(
                    r'^\s*(0x[0-9a-f]+) "quillmere": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', line
                )
                if (
                    found
                    and int(found.group(2)) > 1
                    and self.x("xdotool", "getwindowpid", found.group(1)) == str(pid)
                    and "IsViewable" in self.x("xwininfo", "-id", found.group(1))
                ):
                    return tuple(int(value) for value in found.groups()[1:])
            return None

        return find

    def open_chat(self):
        """Picks the listener in the talker's list and chooses Chat in the host menu; the talker's
        chat window and the number of tries it took, or None."""
        talker_pid = self.processes[TALKER].pid
        talker_window = self.windows.read().window_of(talker_pid)
        empty, line = self.windows.scale()
        listener_name = COPY_NAME.format(LISTENER)
        self.x("xdotool", "windowactivate", "--sync", talker_window)
        # The talker's table holds the first copies, so the listener's name is its second line.
        # A try that opens no menu, or whose Chat opens no window, is made again, as a user would:
        # a list full with hosts left out is refilled for every presence of one of them, and a
        # refill between the click and the host menu's reading of the selection clears it.
        for tries in range(1, TRIES + 1):
            self.x(
                "xdotool",
                "mousemove",
                "--window",
                talker_window,
                40,
                empty // 2 + line + line // 2,
                "click",
                1,
            )
            menu = self.await_window(self.popup_of(talker_pid), timeout=20)
            if menu is None:
                self.x("xdotool", "key", "Escape")
                continue
            # The menu's items, none a separator, share its height alike in the order of the
            # menu resource: the click goes to the middle of Chat's share of the menu shown.
            width, height, left, top = menu
            share = 2 * HOST_MENU.index("Chat") + 1
            opened = self.watch_map(f"Chat Window ({listener_name})", 15)
            self.x(
                "xdotool",
                "mousemove",
                left + width // 2,
                top + height * share // (2 * len(HOST_MENU)),
                "click",
                1,
            )
            mapped, window = opened()
            if mapped:
                return window, tries
        return None, TRIES

    def chat(self):
        """Opens a chat window at the talker for the listener, types a line and sends it; returns
        the ms from Enter to the listener's chat window on the screen."""
        listener_pid = self.processes[LISTENER].pid
        talker_name = COPY_NAME.format(TALKER)
        self.chat_window, tries = self.open_chat()
        if self.chat_window is None:
            return {"error": f"no chat window opened at the talker in {tries} tries"}
        self.x("xdotool", "windowactivate", "--sync", self.chat_window)
        self.x("xdotool", "type", "--delay", 10, f"a line from {talker_name}")
        shown = self.watch_map(f"Chat Window ({talker_name})", 30)
        sent = time.time_ns()
        self.x("xdotool", "key", "Return")
        mapped, window = shown()
        owner = int(self.x("xdotool", "getwindowpid", window) or 0) if mapped else 0
        return {
            "ms": (mapped - sent) / 1e6 if mapped else None,
            "at_listener": owner == listener_pid,
            "tries": tries,
        }

    def ring(self):
        """Clicks the "R" button of the talker's chat window; returns the ms to the listener's
        hosts window on the screen."""
        # The chat window opens beside its owner, whose 64 lines, always on top, cover it: it is
        # moved clear of the hosts windows first, as a user would drag it.
        self.x("xdotool", "windowmove", "--sync", self.chat_window, *CHAT_PLACE)
        geometry = self.x("xdotool", "getwindowgeometry", "--shell", self.chat_window)
        size = dict(line.split("=") for line in geometry.splitlines())
        # The window is its template's size in dialog units; the click goes to the middle of
        # the "R" button's place in the template.
        template_width, template_height = CHAT_WINDOW["size"]
        left, top, width, height = CHAT_WINDOW["controls"]["IDC_RING_BUTTON"]
        x = int(size["WIDTH"]) * (2 * left + width) // (2 * template_width)
        y = int(size["HEIGHT"]) * (2 * top + height) // (2 * template_height)
        pressed = time.time_ns()
        self.x("xdotool", "mousemove", "--window", self.chat_window, x, y, "click", 1)
        listener_pid = self.processes[LISTENER].pid

        def mapped_at():
            window = self.windows.read().window_of(listener_pid)
            return self.windows.mapped.get(window)

        mapped = wait_for(mapped_at, 30)
        if mapped is None:
            return {"error": "the listener's hosts window never showed"}
        return {"ms": (mapped - pressed) / 1e6}

    # The run

    def frames_into_bridge(self):
        """All frames the hosts have sent into the bridge so far: its ports' receive counters."""
        links = json.loads(
            subprocess.run(
                ["ip", "-n", f"{self.net}-sw", "-s", "-j", "link", "show"],
                capture_output=True,
                text=True,
                check=True,
            ).stdout
        )
        return sum(
            link["stats64"]["rx"]["packets"]
            for link in links
            if re.fullmatch(r"h\d+n1", link["ifname"])
        )

    def datagram_counters(self):
        """Per copy: the datagrams its host read, and those dropped at its full socket."""
        return {n: udp_counters(f"{self.net}-{n}") for n in self.processes}

    def neighbour_entries(self):
        return sum(
            len(
                subprocess.run(
                    ["ip", "-n", f"{self.net}-{n}", "neigh", "show"], capture_output=True, text=True
                ).stdout.splitlines()
            )
            for n in range(1, self.copies + 1)
        )

    def run(self):
        self.desktop = Desktop(self.folder, SERVER_OPTIONS, DESKTOP_NICENESS)
        began = time.monotonic()
        subprocess.run(
            [
                str(TESTNET),
                "up",
                self.net,
                *(COPY_NAME.format(n) for n in range(1, self.copies + 1)),
            ],
            check=True,
        )
        log(f"crowd: {self.copies} hosts up in {time.monotonic() - began:.1f} s")
        # How busy the machine is without the crowd: it is shared.
        before, at = machine_times(), time.monotonic()
        time.sleep(5)
        self.machine_before = machine_shares(before, machine_times(), time.monotonic() - at)
        # Real-time priority: the heights are stamped when the watch reads them, and two hundred
        # copies keep the machine busy.
        self.watch = subprocess.Popen(
            ["chrt", "-f", "50", str(self.tools / "height_watch"), "Net Hosts"],
            env=self.tool_env(),
            stdin=subprocess.PIPE,
            stdout=self.windows.path.open("w"),
            preexec_fn=die_with_the_benchmark,
        )
        if not wait_for(lambda: "ready" in self.windows.path.read_text(), 30):
            raise RuntimeError("the height watch did not start")
        # The first copies hear only each other before the rest start, so that their tables hold
        # exactly them: the talker's list then has the listener as its second line.
        first = range(1, self.expected_lines() + 1)
        self.growth = {"first": self.grow(first, timeout=120)}
        self.growth["rest"] = self.grow(range(len(first) + 1, self.copies + 1), timeout=300)
        return self.measure()

    def grow(self, numbers, timeout):
        """Starts the copies and waits until every shown list has its lines: how long that took,
        how many lists were still short when the wait ended, and what the desktop spent."""
        if not numbers:
            return {"copies": 0}
        desktop = {
            process.args[0]: (process.pid, cpu_ticks(process.pid))
            for process in self.desktop.processes
        }
        begun = time.monotonic()
        self.start_copies(numbers)
        shown = [n for n in self.processes if n != LISTENER]
        short = self.await_lines(shown, self.expected_lines(), timeout=timeout)
        seconds = time.monotonic() - begun
        growth = {
            "copies": len(numbers),
            "seconds": seconds,
            "short": len(short),
            "desktop_cpu_percent": {
                name: 100 * (cpu_ticks(pid) - before) / CLOCK_TICKS / seconds
                for name, (pid, before) in desktop.items()
            },
        }
        log(f"crowd: {len(self.processes)} copies started, lists grown: {growth}")
        return growth

    def measure(self):
        pids = {n: process.pid for n, process in self.processes.items()}
        start_ns = time.time_ns()
        start = time.monotonic()
        ticks = {n: cpu_ticks(pid) for n, pid in pids.items()}
        desktop = {
            process.args[0]: (process.pid, cpu_ticks(process.pid))
            for process in self.desktop.processes
        }
        datagrams = self.datagram_counters()
        every_second = EverySecond(self.frames_into_bridge)
        every_second.start()
        time.sleep(max(0.0, start + CHAT_AT * self.seconds - time.monotonic()))
        chat = self.chat()
        log(f"crowd: chat {chat}")
        time.sleep(max(0.0, start + RING_AT * self.seconds - time.monotonic()))
        ring = self.ring() if "error" not in chat else {"error": "no chat window to ring from"}
        log(f"crowd: ring {ring}")
        time.sleep(max(0.0, start + self.seconds - time.monotonic()))
        every_second.stop()
        elapsed = time.monotonic() - start
        end_ns = time.time_ns()
        ticks = {n: cpu_ticks(pid) - ticks[n] for n, pid in pids.items()}
        desktop = {
            name: 100 * (cpu_ticks(pid) - before) / CLOCK_TICKS / elapsed
            for name, (pid, before) in desktop.items()
        }
        datagrams = {
            n: {key: value - datagrams[n][key] for key, value in counters.items()}
            for n, counters in self.datagram_counters().items()
        }
        memory = {n: memory_of(pid) for n, pid in pids.items()}
        alive = sum(process.poll() is None for process in self.processes.values())
        threads = sum(len(list(Path(f"/proc/{pid}/task").iterdir())) for pid in pids.values())
        copies = [
            dict(
                copy=n,
                cpu_percent=100 * ticks[n] / CLOCK_TICKS / elapsed,
                **memory[n],
                read_per_s=datagrams[n]["InDatagrams"] / elapsed,
                dropped=datagrams[n]["RcvbufErrors"],
                sent_per_s=datagrams[n]["OutDatagrams"] / elapsed,
                **self.list_record(pids[n], start_ns, end_ns),
            )
            for n in pids
        ]
        sent = sum(counters["OutDatagrams"] for counters in datagrams.values())
        empty, line = self.windows.read().scale()
        return {
            "copies": self.copies,
            "seconds": elapsed,
            "alive": alive,
            "expected_lines": self.expected_lines(),
            "empty_height": empty,
            "line_height": line,
            "copy_results": copies,
            "chat": chat,
            "ring": ring,
            "sent_per_s": sent / elapsed,
            "threads": threads,
            "neighbour_entries": self.neighbour_entries(),
            "desktop_cpu_percent": desktop,
            "load_average": os.getloadavg()[0],
            "machine_before": self.machine_before,
            "growth": self.growth,
            "each_second": every_second.samples,
        }

    def list_record(self, pid, start_ns, end_ns):
        """How many lines the copy's hosts list showed when the run began, the fewest and most
        during it, and how often its height changed."""
        window = self.windows.window_of(pid)
        series = self.windows.heights.get(window, [])
        during = [height for at, height in series if start_ns < at <= end_ns]
        at_start = self.windows.height_at(window, start_ns)
        heights = ([at_start] if at_start is not None else []) + during
        changes = sum(1 for earlier, later in zip(heights, heights[1:]) if later != earlier)
        lines = [self.lines_of(height) for height in heights]
        # When in the run each change came (s) and how many lines the list then showed.
        timeline = (
            [
                (round((at - start_ns) / 1e9, 3), self.lines_of(height))
                for at, height in series
                if start_ns < at <= end_ns
            ]
            if changes
            else []
        )
        return {
            "lines_at_start": self.lines_of(at_start),
            "fewest_lines": min(lines, default=None),
            "most_lines": max(lines, default=None),
            "height_changes": changes,
            "shown_from_start": at_start is not None,
            "timeline": timeline,
        }
