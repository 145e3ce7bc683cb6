#!/usr/bin/env python3
"""Runs every benchmark of Quillmere on a test network and prints one table.

The program runs in host 1 of a network of namespaces made by scripts/testnet.sh, its datagram
peers in the other hosts, under one virtual desktop (Xvfb, icewm, a private session bus). Nothing
is sent from the machine's own network namespace. bench/README.md says how
each figure is measured; scripts/bench.sh builds and runs this.
"""

import argparse
import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

from crowd import MOST_COPIES, Crowd
from memory import memory_by_kind, memory_of, qt_processes_besides
from stage import TESTNET, Desktop, kill_group, log, read_line_with, udp_counters

PROGRAM_HOST, FLOOD_HOST, PEER_D_HOST, PING_HOST, PEER_B_HOST, PEER_C_HOST = 1, 2, 3, 4, 5, 6
HOSTS = ["QMBENCH", "PEERA", "PEERD", "PINGER", "PEERB", "PEERC"]
PROGRAM_ADDRESS = "198.18.0.1"
PROGRAM_PORT = 6666
PING_ADDRESS = "198.18.0.4"
PRESENCE_NAMES = (63, 199)  # one announcing peer: a full host table, and a LAN of 200 copies
# The program lists at most four names of one address: the announcing peer spreads its names over
# addresses of its own from this one on (198.18.0.100 and after), four to an address.
NAMES_PER_SOURCE, FIRST_SOURCE_HOST = 4, 100
TICK_SECONDS = 3
SETTLE_SECONDS = 7  # the start-up splash panel goes on the second tick, about 6 s after start
IDLE_ANSWER_SECONDS = 3  # X pings before the first flood, to compare the floods' answers with
ANSWER_LIMIT_MS = 50  # input answered later than this feels sluggish
# The program answers one address's info requests four times a second: the pingers ask every 300 ms.
INFO_PING_MS, ROUND_TRIPS = 300, 100
# The ring flood: this many rings from one sender within this many ms, then watched for the rest of
# the observation.
RING_FLOOD_RINGS, RING_FLOOD_MS, RING_FLOOD_OBSERVE_SECONDS = 10000, 500, 20
# The forged info requests, all from one address; the program answers one address four times a second.
INFO_FLOOD_REQUESTS, INFO_FLOOD_MS, INFO_FLOOD_LIMIT = 50000, 5000, 4
# A report of 1,500 line feeds fills as many items into the info window's list view, one of two lines
# two: the showing and painting of the window, which any report has, is the difference's baseline.
WINE_FILL_TRIALS = (("redraw-off", 2), ("redraw-off", 1500), ("plain", 1500))
# Pieces that Qt loads or starts and the program has no use for, each left out by the environment
# variable with which Qt lets a user leave it out, and three the platform layer could change itself:
# malloc's arenas, the session bus, and the icon themes that Qt reads when asked for a standard
# icon (with no data folders it finds none). The first trial leaves the environment alone, the last
# leaves out all at once.
FOOTPRINT_TRIALS = [
    {},
    {"QT_IM_MODULE": "none"},
    {"QT_ACCESSIBILITY": "0"},
    {"QT_QPA_PLATFORMTHEME": "none"},
    {"QT_NO_GLIB": "1"},
    {"MALLOC_ARENA_MAX": "1"},
    {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent"},
    {"XDG_DATA_DIRS": "/nonexistent"},
]
FOOTPRINT_TRIALS.append({key: value for trial in FOOTPRINT_TRIALS for key, value in trial.items()})


def trial_label(extra_env):
    if not extra_env:
        return "as started"
    return "all of them" if len(extra_env) > 1 else "{}={}".format(*next(iter(extra_env.items())))


def value_of(text, key):
    found = re.search(rf"{key}=(-?\d+)", text)
    return int(found.group(1)) if found else None


def proc_status(pid, key):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(key + ":"):
            return int(line.split()[1])
    return None


def thread_costs(pid, kinds):
    """Per thread of pid: name, run time (ns, from schedstat), context switches of the kinds given."""
    threads = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            name = (task / "comm").read_text().strip()
            run_ns = int((task / "schedstat").read_text().split()[0])
            switches = sum(
                int(line.split()[1])
                for line in (task / "status").read_text().splitlines()
                if line.startswith(kinds)
            )
        except (FileNotFoundError, ProcessLookupError):
            continue
        threads[task.name] = (name, run_ns, switches)
    return threads


def costs_since(pid, before):
    """Per thread: name, run time and switches since the reading before (a thread_costs result)."""
    threads = {}
    for tid, (name, run_ns, switches) in thread_costs(pid, before["kinds"]).items():
        start = before["threads"].get(tid, (name, 0, 0))
        threads[tid] = (name, run_ns - start[1], switches - start[2])
    return threads


def profile(pid, output, seconds):
    """Records the process with perf for the seconds given, with call graphs, into output."""
    subprocess.run(
        ["perf", "record", "-q", "-F", "2000", "--call-graph", "dwarf,16384", "-o", output]
        + ["-p", str(pid), "--", "sleep", str(seconds)],
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )


def percentile(values, fraction):
    ordered = sorted(values)
    if not ordered:
        return None
    index = min(len(ordered) - 1, max(0, int(round(fraction * len(ordered) + 0.5)) - 1))
    return ordered[index]


def answers_between(answers, start, end):
    """What the X pings sent between two moments (time.time()) showed of the GUI thread's answers."""
    during = [rtt for sent, rtt in answers if start * 1e9 <= sent <= end * 1e9]
    answered = [rtt for rtt in during if rtt is not None]
    return {
        "pings": len(during),
        "unanswered": len(during) - len(answered),
        "late": sum(1 for rtt in during if rtt is None or rtt > ANSWER_LIMIT_MS),
        "median_ms": statistics.median(answered) if answered else None,
        "p99_ms": percentile(answered, 0.99),
        "max_ms": max(answered, default=None),
    }


class Bench:
    def __init__(self, args, folder):
        self.args = args
        self.folder = folder
        self.tools = Path(args.build) / "bench"
        self.program = Path(args.program or Path(args.build) / "src" / "quillmere").resolve()
        self.net = f"qm{os.getpid()}b"
        self.desktop = Desktop(folder)
        try:
            subprocess.run([str(TESTNET), "up", self.net, *HOSTS], check=True)
        except BaseException:
            self.desktop.close()
            raise
        self.children = []
        self.results = {}

    def close(self):
        for child in self.children:
            kill_group(child, signal.SIGKILL)
        subprocess.run([str(TESTNET), "down", self.net])
        self.desktop.close()

    # Starting things

    def in_host(self, host, command, env=None, stdout=subprocess.PIPE):
        child = subprocess.Popen(
            [str(TESTNET), "run", self.net, str(host), *map(str, command)],
            env=env or self.desktop.environment("tools"),
            stdout=stdout,
            stderr=subprocess.DEVNULL,
            text=True,
        )
        self.children.append(child)
        return child

    def peer(self, host, *arguments):
        return self.in_host(host, [self.tools / "datagram_peer", *arguments])

    def start_program(self, stamp=None, extra_env=None):
        command = [self.program]
        if stamp:
            command = [self.tools / "exec_stamp", stamp, *command]
        env = dict(self.desktop.environment("quillmere"), **(extra_env or {}))
        return self.in_host(PROGRAM_HOST, command, env, subprocess.DEVNULL)

    def footprint_of(self, program):
        """The program's memory now, and how many other Qt processes share Qt's pages with it."""
        return dict(memory_of(program.pid), qt_neighbours=qt_processes_besides(program.pid))

    def map_watch(self, title):
        # Real-time priority, so that a busy machine delays the watch's reading of the map event
        # as little as it can.
        watch = subprocess.Popen(
            ["chrt", "-f", "50", str(self.tools / "map_watch"), title, "15000"],
            env=self.desktop.environment("tools"),
            stdout=subprocess.PIPE,
            text=True,
        )
        read_line_with(watch, "ready")
        return watch

    def answer_watch(self, program):
        """Pings the program's hosts window over X until its standard input closes."""
        # Real-time priority, as for map_watch: the round trip is to be the program's time, not the
        # watch's waiting for a CPU.
        watch = subprocess.Popen(
            ["chrt", "-f", "50", str(self.tools / "answer_watch"), "Net Hosts", str(program.pid)],
            env=self.desktop.environment("tools"),
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            text=True,
        )
        self.children.append(watch)
        read_line_with(watch, "ready")
        return watch

    @staticmethod
    def answers_of(watch):
        """Per ping: when it was sent (CLOCK_REALTIME, ns) and its round trip in ms, None when unanswered."""
        output = watch.communicate(timeout=30)[0]
        answers = []
        for line in output.splitlines():
            rtt_us = value_of(line, "rtt_us")
            answers.append((value_of(line, "sent"), rtt_us / 1000 if rtt_us is not None else None))
        return answers

    def udp_counters(self):
        return udp_counters(f"{self.net}-{PROGRAM_HOST}")

    @staticmethod
    def socket_drops(pid):
        """Datagrams the kernel dropped at each of the program's sockets (its namespace's
        /proc/net/udp, drops column), by what the socket receives: "unicast" (bound to the
        program's address), "broadcast" (the limited and the subnet broadcast sockets)."""
        drops = {"unicast": 0, "broadcast": 0}
        own = socket.inet_aton(PROGRAM_ADDRESS)[::-1].hex().upper()
        with open(f"/proc/{pid}/net/udp") as table:
            for line in table.readlines()[1:]:
                fields = line.split()
                address, port = fields[1].split(":")
                if int(port, 16) != PROGRAM_PORT:
                    continue
                drops["unicast" if address == own else "broadcast"] += int(fields[-1])
        return drops

    # 1. Start-up, and the footprint after it

    def start_up_run(self):
        stamp = self.folder / "stamp"
        watch = self.map_watch("Net Hosts")
        listener = self.peer(
            FLOOD_HOST,
            "listen",
            "--source",
            PROGRAM_ADDRESS,
            "--type",
            "0",
            "--hammer",
            "PEERA",
            "--to",
            PROGRAM_ADDRESS,
            "--timeout-ms",
            "10000",
        )
        read_line_with(listener, "ready")
        program = self.start_program(stamp)
        mapped = value_of(watch.communicate(timeout=20)[0], "mapped")
        heard = listener.communicate(timeout=20)[0]
        started = int(stamp.read_text())
        time.sleep(max(0.0, started / 1e9 + SETTLE_SECONDS - time.time()))
        footprint = self.footprint_of(program)
        kill_group(program)

        def ms(at):
            return (at - started) / 1e6 if at else None

        return {
            "mapped_ms": ms(mapped),
            "presence_ms": ms(value_of(heard, "first")),
            "reply_ms": ms(value_of(heard, "reply")),
            **footprint,
        }

    def bare_list_run(self):
        """The floor: bare_list, a Qt Widgets program of one list, started and read as the program is."""
        stamp = self.folder / "bare-stamp"
        watch = self.map_watch("Bare List")
        bare = self.in_host(
            PROGRAM_HOST,
            [self.tools / "exec_stamp", stamp, self.tools / "bare_list"],
            self.desktop.environment("bare_list"),
            subprocess.DEVNULL,
        )
        mapped = value_of(watch.communicate(timeout=20)[0], "mapped")
        started = int(stamp.read_text())
        time.sleep(max(0.0, started / 1e9 + SETTLE_SECONDS - time.time()))
        footprint = self.footprint_of(bare)
        kill_group(bare)
        return {"mapped_ms": (mapped - started) / 1e6 if mapped else None, **footprint}

    def start_up(self):
        runs = []
        bare = []
        for run in range(self.args.runs + 1):
            result = self.start_up_run()
            floor = self.bare_list_run()
            if run > 0:  # the first run only warms the caches
                runs.append(result)
                bare.append(floor)
            log(
                f"start-up run {run}: {result if run else 'warm-up'}; bare list: {floor if run else 'warm-up'}"
            )
        self.results["start_up"] = runs
        self.results["bare_list"] = bare

    # 2. Footprint with 64 hosts listed and 20 chat windows open

    def loaded_footprint(self):
        samples = []
        for _ in range(self.args.repeats):
            program, started = self.start_and_settle()
            announcer = self.peer(
                FLOOD_HOST, "announce", "--prefix", "HS", "--count", "63", "--period-ms", "1000"
            )
            time.sleep(2)
            self.peer(
                FLOOD_HOST, "chat", "--prefix", "HS", "--count", "20", "--to", PROGRAM_ADDRESS
            ).wait()
            time.sleep(3)
            self.settle(started)
            env = self.desktop.environment("tools")
            chats = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "^Chat Window"],
                env=env,
                capture_output=True,
                text=True,
            ).stdout.split()
            samples.append({"chat_windows": len(chats), **self.footprint_of(program)})
            log(f"loaded footprint: {samples[-1]}")
            kill_group(announcer)
            kill_group(program)
        self.results["loaded"] = samples

    # 2. Footprint without the pieces of Qt that the program does not use, and what it is made of

    def footprint_trials(self):
        trials = {trial_label(extra_env): [] for extra_env in FOOTPRINT_TRIALS}
        breakdown = None
        # Trials take turns, so that a change on the machine meanwhile touches all of them alike.
        for _ in range(self.args.repeats):
            for extra_env in FOOTPRINT_TRIALS:
                label = trial_label(extra_env)
                program, started = self.start_and_settle(extra_env)
                self.settle(started)
                trials[label].append(self.footprint_of(program))
                if not extra_env:
                    breakdown = memory_by_kind(program.pid, self.program)
                kill_group(program)
                log(f"footprint, {label}: {trials[label][-1]}")
        self.results["footprint_trials"] = {"trials": trials, "by_kind": breakdown}

    # 3. Idle cost with three peers announcing themselves

    def idle(self):
        runs = []
        for _ in range(self.args.repeats):
            program = self.start_program()
            announcers = [
                self.peer(host, "announce", "--names", name, "--period-ms", "3000")
                for host, name in (
                    (FLOOD_HOST, "PEERA"),
                    (PEER_B_HOST, "PEERB"),
                    (PEER_C_HOST, "PEERC"),
                )
            ]
            time.sleep(SETTLE_SECONDS + 3)
            kinds = ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")
            before = {"kinds": kinds, "threads": thread_costs(program.pid, kinds)}
            reads_before = self.udp_counters()["InDatagrams"]
            perf = subprocess.Popen(
                [
                    "perf",
                    "stat",
                    "-x",
                    ",",
                    "-e",
                    "task-clock,context-switches",
                    "-p",
                    str(program.pid),
                    "--",
                    "sleep",
                    str(self.args.idle_seconds),
                ],
                stdout=subprocess.DEVNULL,
                stderr=subprocess.PIPE,
                text=True,
            )
            started = time.monotonic()
            perf_text = perf.communicate()[1]
            elapsed = time.monotonic() - started
            reads = self.udp_counters()["InDatagrams"] - reads_before
            threads = costs_since(program.pid, before)
            cpu_ns = sum(cost for _, cost, _ in threads.values())
            runs.append(
                {
                    "seconds": elapsed,
                    "cpu_percent": 100 * cpu_ns / 1e9 / elapsed,
                    "switches": sum(s for _, _, s in threads.values()),
                    "main_switches": threads[str(program.pid)][2],
                    "threads": threads,
                    "datagrams_read": reads,
                    "perf": perf_text,
                }
            )
            log(
                f"idle: {runs[-1]['cpu_percent']:.4f}% {runs[-1]['threads']}, {reads} datagrams read"
            )
            for child in announcers + [program]:
                kill_group(child)
        self.results["idle"] = runs

    # 3. The cost of a presence: one peer announcing many names at an even pace, from as many
    # addresses as a LAN of that many copies lists

    def source_addresses(self, host, names):
        """Addresses on host's eth0 besides its own, enough for names at NAMES_PER_SOURCE each."""
        addresses = [
            f"198.18.0.{FIRST_SOURCE_HOST + i}" for i in range(-(-names // NAMES_PER_SOURCE))
        ]
        namespace = f"{self.net}-{host}"
        for address in addresses:
            command = ["ip", "-n", namespace, "addr", "replace", f"{address}/24", "dev", "eth0"]
            subprocess.run(command, check=True)
        return addresses

    def announce_spread(self, names, sources):
        """A peer announcing names at an even pace, shared out over the source addresses."""
        return self.peer(
            FLOOD_HOST,
            "announce",
            "--prefix",
            "HS",
            "--count",
            names,
            "--period-ms",
            TICK_SECONDS * 1000,
            "--even",
            "--sources",
            ",".join(sources),
        )

    def presence_cost(self):
        figures, floors = {}, {}
        for names in PRESENCE_NAMES:
            sources = self.source_addresses(FLOOD_HOST, names)
            runs = []
            for _ in range(self.args.repeats):
                program, started = self.start_and_settle()
                announcer = self.announce_spread(names, sources)
                # Two ticks with every name heard: the table and the list have settled.
                self.settle(started)
                time.sleep(2 * TICK_SECONDS)
                wakes = ("voluntary_ctxt_switches",)
                before = {"kinds": wakes, "threads": thread_costs(program.pid, wakes)}
                reads_before = self.udp_counters()["InDatagrams"]
                begun = time.monotonic()
                if self.args.presence_profile and names == PRESENCE_NAMES[-1] and not runs:
                    profile(program.pid, self.args.presence_profile, self.args.idle_seconds)
                else:
                    time.sleep(self.args.idle_seconds)
                threads = costs_since(program.pid, before)
                elapsed = time.monotonic() - begun
                reads = self.udp_counters()["InDatagrams"] - reads_before
                wake_ups = sum(s for _, _, s in threads.values())
                runs.append(
                    {
                        "seconds": elapsed,
                        "datagrams_read": reads,
                        "cpu_percent": 100 * sum(c for _, c, _ in threads.values()) / 1e9 / elapsed,
                        "wake_ups_per_s": wake_ups / elapsed,
                        "wake_ups_per_datagram": wake_ups / reads if reads else None,
                        "threads": threads,
                    }
                )
                log(f"presence cost, {names} names: {runs[-1]}")
                kill_group(announcer)
                kill_group(program)
            figures[str(names)] = runs
            floors[str(names)] = self.presence_floor(names, sources)
        self.results["presence_cost"] = figures
        self.results["presence_floor"] = floors

    def presence_floor(self, names, sources):
        """The same announcing read by a bare poll-and-read loop in the program's place."""
        announcer = self.announce_spread(names, sources)
        sink = self.peer(PROGRAM_HOST, "sink", "--seconds", self.args.idle_seconds)
        output = sink.communicate(timeout=self.args.idle_seconds + 30)[0]
        kill_group(announcer)
        datagrams, cpu_ns = value_of(output, "datagrams"), value_of(output, "cpu_ns")
        floor = {
            "cpu_percent": 100 * cpu_ns / 1e9 / self.args.idle_seconds,
            "us_per_datagram": cpu_ns / 1e3 / datagrams if datagrams else None,
        }
        log(f"presence floor, {names} names: {floor}")
        return floor

    # 4. Throughput under a flood, with an info round trip every 300 ms and an X ping every 20-40 ms

    def ping(self, *arguments):
        pinger = self.peer(
            PING_HOST,
            "ping",
            "--from",
            PING_ADDRESS,
            "--to",
            PROGRAM_ADDRESS,
            "--name",
            "PINGER",
            *arguments,
        )
        read_line_with(pinger, "ready", timeout=30)
        return pinger

    @staticmethod
    def samples_of(pinger):
        output = pinger.communicate(timeout=60)[0]
        return json.loads(output.strip().splitlines()[-1])["samples"]

    def start_and_settle(self, extra_env=None):
        """Starts the program and returns once its start-up splash panel has gone."""
        watch = self.map_watch("Net Hosts")
        program = self.start_program(extra_env=extra_env)
        started = time.monotonic()
        watch.communicate(timeout=20)
        return program, started

    @staticmethod
    def settle(started):
        time.sleep(max(0.0, started + SETTLE_SECONDS - time.monotonic()))

    def throughput(self):
        program, started = self.start_and_settle()
        seconds = (
            self.args.repeats * (self.args.flood_seconds + 3)
            + SETTLE_SECONDS
            + IDLE_ANSWER_SECONDS
            + 6
        )
        pinger = self.ping(
            "--seconds", seconds, "--interval-ms", str(INFO_PING_MS), "--timeout-ms", "500"
        )
        # Twenty chat windows open before the flood, whose chat lines go to them.
        self.peer(
            FLOOD_HOST,
            "announce",
            "--prefix",
            "FL",
            "--count",
            "20",
            "--seconds",
            "1",
            "--period-ms",
            "500",
        ).wait()
        self.peer(
            FLOOD_HOST, "chat", "--prefix", "FL", "--count", "20", "--to", PROGRAM_ADDRESS
        ).wait()
        # While the splash panel is up every datagram also rewrites its status line.
        self.settle(started)
        watch = self.answer_watch(program)
        idle_start = time.time()
        time.sleep(IDLE_ANSWER_SECONDS)
        idle_end = time.time()
        floods = []
        senders = [FLOOD_HOST, PEER_B_HOST, PEER_C_HOST, PEER_D_HOST][: self.args.flooders]
        for _ in range(self.args.repeats):
            before = self.udp_counters()
            socket_drops_before = self.socket_drops(program.pid)
            begun = time.time()
            flooders = [
                self.peer(
                    host,
                    "flood",
                    "--to",
                    PROGRAM_ADDRESS,
                    "--seconds",
                    self.args.flood_seconds,
                    "--prefix",
                    "FL",
                    "--names",
                    "64",
                    "--chat-names",
                    "20",
                )
                for host in senders
            ]
            if self.args.profile and not floods:
                profile(program.pid, self.args.profile, max(1, self.args.flood_seconds - 2))
            outputs = [flooder.communicate()[0] for flooder in flooders]
            ended = time.time()
            after = self.udp_counters()
            socket_drops_after = self.socket_drops(program.pid)
            read = after["InDatagrams"] - before["InDatagrams"]
            dropped = after["RcvbufErrors"] - before["RcvbufErrors"]
            floods.append(
                {
                    "start": begun,
                    "end": ended,
                    "sent": sum(value_of(o, "sent") for o in outputs),
                    "read": read,
                    "dropped": dropped,
                    "dropped_unicast": socket_drops_after["unicast"]
                    - socket_drops_before["unicast"],
                    "dropped_broadcast": socket_drops_after["broadcast"]
                    - socket_drops_before["broadcast"],
                    "read_per_s": read / (ended - begun),
                    "arrived_per_s": (read + dropped) / (ended - begun),
                }
            )
            log(f"flood: {floods[-1]}")
            time.sleep(3)
        samples = self.samples_of(pinger)
        answers = self.answers_of(watch)
        alive = program.poll() is None
        kill_group(program)
        for flood in floods:
            flood["answers"] = answers_between(answers, flood["start"], flood["end"])
            during = [
                rtt
                for sent_at, rtt in samples
                if flood["start"] * 1e9 <= sent_at <= flood["end"] * 1e9
            ]
            flood["requests"] = len(during)
            flood["unanswered"] = sum(1 for rtt in during if rtt < 0)
            answered = [rtt / 1000 for rtt in during if rtt >= 0]
            flood["rtt_max_ms"] = max(answered) if answered else None
        self.results["throughput"] = {
            "floods": floods,
            "alive": alive,
            "idle_answers": answers_between(answers, idle_start, idle_end),
            "pings": samples,
        }

    # 5. Idle round trip

    def round_trip(self):
        program, started = self.start_and_settle()
        self.settle(started)
        runs = []
        for _ in range(self.args.repeats):
            pinger = self.ping(
                "--count",
                str(ROUND_TRIPS),
                "--interval-ms",
                str(INFO_PING_MS),
                "--timeout-ms",
                "1000",
            )
            rtts = [rtt / 1000 for _, rtt in self.samples_of(pinger)]
            answered = [rtt for rtt in rtts if rtt >= 0]
            runs.append(
                {
                    "median_ms": statistics.median(answered),
                    "p99_ms": percentile(answered, 0.99),
                    "max_ms": max(answered),
                    "unanswered": len(rtts) - len(answered),
                }
            )
            log(f"round trip: {runs[-1]}")
        kill_group(program)
        self.results["round_trip"] = runs
        # The floor: the same requests answered by a bare answerer in the program's place.
        answerer = self.peer(PROGRAM_HOST, "answer", "--on", PROGRAM_ADDRESS)
        floor = []
        for _ in range(self.args.repeats):
            pinger = self.ping("--count", str(ROUND_TRIPS), "--interval-ms", str(INFO_PING_MS))
            answered = [rtt / 1000 for _, rtt in self.samples_of(pinger) if rtt >= 0]
            floor.append(statistics.median(answered))
            log(f"round trip floor: median {floor[-1]} ms")
        kill_group(answerer)
        self.results["round_trip_floor"] = floor

    # 6. Soak

    def soak(self):
        program, started = self.start_and_settle()
        seconds = self.args.soak_seconds
        pinger = self.ping("--seconds", seconds, "--interval-ms", "500", "--timeout-ms", "1000")
        churn = self.peer(FLOOD_HOST, "churn", "--to", PROGRAM_ADDRESS, "--seconds", seconds)
        rss = []
        while churn.poll() is None:
            rss.append((time.monotonic() - started, proc_status(program.pid, "VmRSS")))
            time.sleep(5)
        churned = churn.communicate()[0]
        samples = self.samples_of(pinger)
        rss.append((time.monotonic() - started, proc_status(program.pid, "VmRSS")))
        alive = program.poll() is None
        kill_group(program)
        first_minute = next(kib for at, kib in rss if at >= min(60, seconds / 2))
        after_minute = [kib for at, kib in rss if at >= min(60, seconds / 2)]
        answered = [rtt / 1000 for _, rtt in samples if rtt >= 0]
        self.results["soak"] = {
            "seconds": seconds,
            "rss": rss,
            "rss_at_minute_kib": first_minute,
            "growth_kib": rss[-1][1] - first_minute,
            "peak_growth_kib": max(after_minute) - first_minute,
            "requests": len(samples),
            "unanswered": len(samples) - len(answered),
            "rtt_max_ms": max(answered) if answered else None,
            "alive": alive,
            "traffic": churned.strip(),
        }
        log(f"soak: {self.results['soak']}")

    # 8. A ring flood from one sender

    def thread_counts(self, program, samples, stop):
        """Samples the program's threads (/proc/PID/status Threads) every 20 ms until stop is set."""
        while not stop.is_set():
            try:
                samples.append((time.time(), proc_status(program.pid, "Threads")))
            except (FileNotFoundError, ProcessLookupError):
                return
            time.sleep(0.02)

    def ring_flood(self):
        runs = []
        for _ in range(self.args.repeats):
            program, started = self.start_and_settle()
            observe = RING_FLOOD_OBSERVE_SECONDS
            pinger = self.ping(
                "--seconds",
                SETTLE_SECONDS + IDLE_ANSWER_SECONDS + observe + 2,
                "--interval-ms",
                str(INFO_PING_MS),
                "--timeout-ms",
                "500",
            )
            self.settle(started)
            watch = self.answer_watch(program)
            threads, stop = [], threading.Event()
            sampler = threading.Thread(target=self.thread_counts, args=(program, threads, stop))
            sampler.start()
            time.sleep(IDLE_ANSWER_SECONDS)
            before = self.udp_counters()
            begun = time.time()
            ringer = self.peer(
                FLOOD_HOST,
                "burst",
                "--to",
                PROGRAM_ADDRESS,
                "--name",
                "PEERA",
                "--type",
                "2",
                "--count",
                str(RING_FLOOD_RINGS),
                "--ms",
                str(RING_FLOOD_MS),
            )
            sent = ringer.communicate(timeout=30)[0]
            time.sleep(max(0.0, begun + observe - time.time()))
            ended = time.time()
            after = self.udp_counters()
            answers = self.answers_of(watch)
            samples = self.samples_of(pinger)
            stop.set()
            sampler.join()
            alive = program.poll() is None
            kill_group(program)
            during = [rtt for sent_at, rtt in samples if begun * 1e9 <= sent_at <= ended * 1e9]
            answered = [rtt / 1000 for rtt in during if rtt >= 0]
            idle_threads = [count for at, count in threads if at < begun]
            runs.append(
                {
                    "sent": value_of(sent, "sent"),
                    "seconds": observe,
                    "read": after["InDatagrams"] - before["InDatagrams"],
                    "dropped": after["RcvbufErrors"] - before["RcvbufErrors"],
                    "requests": len(during),
                    "unanswered": sum(1 for rtt in during if rtt < 0),
                    "rtt_max_ms": max(answered) if answered else None,
                    "threads_idle": max(idle_threads, default=None),
                    "threads_max": max(
                        (count for at, count in threads if at >= begun), default=None
                    ),
                    "answers": answers_between(answers, begun, ended),
                    "alive": alive,
                }
            )
            log(f"ring flood: {runs[-1]}")
        self.results["ring_flood"] = runs

    # 9. A flood of forged info requests from one address

    def info_flood(self):
        runs = []
        for _ in range(self.args.repeats):
            program, started = self.start_and_settle()
            self.settle(started)
            before = self.udp_counters()
            flooder = self.peer(
                FLOOD_HOST,
                "burst",
                "--to",
                PROGRAM_ADDRESS,
                "--name",
                "PEERA",
                "--type",
                "12",
                "--count",
                str(INFO_FLOOD_REQUESTS),
                "--ms",
                str(INFO_FLOOD_MS),
                "--listen-ms",
                "2000",
            )
            output = flooder.communicate(timeout=60)[0]
            after = self.udp_counters()
            alive = program.poll() is None
            kill_group(program)
            seconds = float(re.search(r"seconds=([0-9.]+)", output).group(1))
            runs.append(
                {
                    "sent": value_of(output, "sent"),
                    "seconds": seconds,
                    "replies": value_of(output, "replies"),
                    "reply_bytes": value_of(output, "reply_bytes"),
                    "read": after["InDatagrams"] - before["InDatagrams"],
                    "program_sent": after["OutDatagrams"] - before["OutDatagrams"],
                    "alive": alive,
                }
            )
            log(f"info flood: {runs[-1]}")
        self.results["info_flood"] = runs

    # 10. A long report's list under Wine

    def wine_fill(self):
        exe = self.tools / "listview_fill.exe"
        wine = shutil.which("wine64") or "/usr/lib/wine/wine64"
        if not exe.exists() or not Path(wine).exists():
            self.results["wine_fill"] = {"missing": "mingw-w64 or wine64 is not installed"}
            log("wine fill: mingw-w64 or wine64 is not installed")
            return
        prefix, home = self.folder / "wine-prefix", self.folder / "wine-home"
        home.mkdir(exist_ok=True)
        env = dict(
            self.desktop.environment("tools"),
            WINEPREFIX=str(prefix),
            HOME=str(home),
            WINEDEBUG="-all",
            WINEDLLOVERRIDES="mscoree,mshtml=",
        )
        # No network at all: the program measured here opens no socket, and Wine sends nothing.
        wine_run = ["unshare", "--net", wine]
        if self.args.wine_template:
            shutil.copytree(self.args.wine_template, prefix, symlinks=True)
        else:
            subprocess.run(
                wine_run + ["wineboot", "--init"],
                env=env,
                check=True,
                timeout=300,
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
            )
        shutil.copy(exe, prefix / "drive_c" / "listview_fill.exe")
        runs = {f"{mode} {lines}": [] for mode, lines in WINE_FILL_TRIALS}
        try:
            for _ in range(self.args.repeats):
                for mode, lines in WINE_FILL_TRIALS:
                    output = subprocess.run(
                        wine_run + ["C:\\listview_fill.exe", mode, str(lines)],
                        env=env,
                        capture_output=True,
                        text=True,
                        timeout=300,
                    ).stdout
                    fill = re.search(r"items=(\d+) fill_ms=([0-9.]+) shown_ms=([0-9.]+)", output)
                    trial = f"{mode} {lines}"
                    runs[trial].append(
                        {
                            "items": int(fill.group(1)),
                            "fill_ms": float(fill.group(2)),
                            "shown_ms": float(fill.group(3)),
                        }
                    )
                    log(f"wine fill, {trial}: {runs[trial][-1]}")
        finally:
            subprocess.run(
                [
                    "unshare",
                    "--net",
                    shutil.which("wineserver") or "/usr/lib/wine/wineserver",
                    "-k",
                ],
                env=env,
            )
        self.results["wine_fill"] = runs

    # 7. Many copies on one LAN

    def crowd(self):
        crowd = Crowd(self.args, self.folder, self.program, self.tools)
        try:
            self.results["crowd"] = crowd.run()
        finally:
            crowd.close()


# The table


def spread(values, digits=1):
    values = [v for v in values if v is not None]
    if not values:
        return "n/a", None
    middle = statistics.median(values)
    if len(values) == 1:
        return f"{middle:.{digits}f}", middle
    return f"{middle:.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})", middle


def middle(values):
    """The median of the values that were measured; None when none was."""
    measured = [v for v in values if v is not None]
    return statistics.median(measured) if measured else None


def below(value, limit):
    return value is not None and value <= limit


def table(results, args):
    rows = []

    def row(figure, values, target="", met=None, digits=1):
        text = spread(values, digits)[0] if isinstance(values, list) else values
        verdict = "" if met is None else ("met" if met else "MISSED")
        rows.append((figure, text, target, verdict))

    if "start_up" in results:
        runs = results["start_up"]

        def pick(key):
            return [r[key] for r in runs]

        presence = pick("presence_ms")
        row(
            "start-up: exec to first presence on the bridge, ms",
            presence,
            "<= 150",
            below(middle(presence), 150),
        )
        row("start-up: exec to first info reply (socket serving), ms", pick("reply_ms"))
        mapped = pick("mapped_ms")
        row(
            'start-up: exec to "Net Hosts" mapped, ms', mapped, "<= 300", below(middle(mapped), 300)
        )
        memory_rows(row, f"footprint {SETTLE_SECONDS} s after exec", runs, rss_limit=30)
    if "bare_list" in results:
        bare = results["bare_list"]
        row("bare Qt Widgets list: exec to its window mapped, ms", [r["mapped_ms"] for r in bare])
        memory_rows(row, f"bare Qt Widgets list {SETTLE_SECONDS} s after exec", bare)
        if "start_up" in results:
            for key, name in MEMORY_FIGURES:
                above = middle([r[key] for r in results["start_up"]]) - middle(
                    [r[key] for r in bare]
                )
                row(
                    f"footprint {SETTLE_SECONDS} s after exec: {name} above the bare list's, MiB",
                    f"{above / 1024:.2f}",
                )
    if "loaded" in results:
        loaded = results["loaded"]
        windows = {r["chat_windows"] for r in loaded}
        memory_rows(
            row, f"footprint, 64 hosts + {'/'.join(map(str, sorted(windows)))} chat windows", loaded
        )
    if "idle" in results:
        runs = results["idle"]
        cpu = [r["cpu_percent"] for r in runs]
        row(
            f"idle: CPU over {args.idle_seconds} s, 3 peers, %",
            cpu,
            "< 0.1",
            statistics.median(cpu) < 0.1,
            digits=4,
        )
        row(
            f"idle: context switches over {args.idle_seconds} s, all threads",
            [r["switches"] for r in runs],
            digits=0,
        )
        expected = [args.idle_seconds / TICK_SECONDS + r["datagrams_read"] for r in runs]
        extra = [r["main_switches"] - e for r, e in zip(runs, expected)]
        row(
            "idle: main-thread switches beyond ticks + datagrams read",
            extra,
            target="<= 0",
            met=statistics.median(extra) <= 0,
            digits=0,
        )
    if "presence_cost" in results:
        for names, runs in results["presence_cost"].items():
            what = f"presence cost, {names} names announced over {TICK_SECONDS} s"
            cpu = [r["cpu_percent"] for r in runs]
            target = "<= 0.2" if names == str(PRESENCE_NAMES[-1]) else ""
            row(
                f"{what}: CPU, % of one core",
                cpu,
                target,
                below(middle(cpu), 0.2) if target else None,
                digits=3,
            )
            row(f"{what}: datagrams read per s", [r["datagrams_read"] / r["seconds"] for r in runs])
            row(f"{what}: wake-ups per s, all threads", [r["wake_ups_per_s"] for r in runs])
            per = [r["wake_ups_per_datagram"] for r in runs]
            row(f"{what}: wake-ups per datagram read", per, "<= 1", below(middle(per), 1), digits=2)
            floor = results.get("presence_floor", {}).get(names)
            if floor:
                row(f"{what}: floor (a bare read loop), CPU, %", [floor["cpu_percent"]], digits=3)
                row(f"{what}: floor, us per datagram", [floor["us_per_datagram"]])
    if "throughput" in results:
        floods = results["throughput"]["floods"]
        rate = [f["read_per_s"] for f in floods]
        row(
            "flood: datagrams read and dispatched per s",
            rate,
            target=">= 100000",
            met=statistics.median(rate) >= 100000,
            digits=0,
        )
        row(
            "flood: datagrams arriving at its sockets per s",
            [f["arrived_per_s"] for f in floods],
            digits=0,
        )
        if all("dropped_unicast" in f for f in floods):
            row(
                "flood: dropped at the full sockets, sent to it / broadcast",
                "; ".join(f"{f['dropped_unicast']} / {f['dropped_broadcast']}" for f in floods),
            )
        worst = [f["rtt_max_ms"] for f in floods]
        unanswered = sum(f["unanswered"] for f in floods)
        requests = sum(f["requests"] for f in floods)
        row(
            "flood: slowest info round trip, ms",
            worst,
            target="<= 50",
            met=all(w is not None and w <= 50 for w in worst) and unanswered == 0,
        )
        row("flood: info requests unanswered within 0.5 s", f"{unanswered} of {requests}")
        answer_rows(row, results["throughput"])
    if "round_trip" in results:
        runs = results["round_trip"]
        medians = [r["median_ms"] for r in runs]
        row(
            f"idle round trip: median of {ROUND_TRIPS}, ms",
            medians,
            target="< 1",
            met=statistics.median(medians) < 1,
            digits=3,
        )
        row(f"idle round trip: p99 of {ROUND_TRIPS}, ms", [r["p99_ms"] for r in runs], digits=3)
    if "round_trip_floor" in results:
        row(
            f"idle round trip floor (a bare answerer): median of {ROUND_TRIPS}, ms",
            results["round_trip_floor"],
            digits=3,
        )
    if "soak" in results:
        soak = results["soak"]
        growth = soak["growth_kib"] / 1024
        row(
            f"soak {soak['seconds']} s: RSS growth after the first minute, MiB",
            f"{growth:.2f}",
            target="< 1",
            met=growth < 1,
        )
        row("soak: peak RSS above the first minute's, MiB", f"{soak['peak_growth_kib'] / 1024:.2f}")
        row(
            "soak: info requests answered",
            f"{soak['requests'] - soak['unanswered']} of {soak['requests']}"
            f", slowest {soak['rtt_max_ms']:.1f} ms",
            target="all",
            met=soak["unanswered"] == 0 and soak["alive"],
        )
    if "ring_flood" in results:
        runs = results["ring_flood"]
        what = (
            f"ring flood ({RING_FLOOD_RINGS} rings in {RING_FLOOD_MS / 1000:g} s from one sender)"
        )
        row(
            f"{what}: rings read, and dropped at the full socket",
            ", ".join(f"{r['read']} + {r['dropped']}" for r in runs),
        )
        worst = [r["rtt_max_ms"] for r in runs]
        unanswered = sum(r["unanswered"] for r in runs)
        row(
            f"{what}: slowest info round trip over {runs[0]['seconds']} s, ms",
            worst,
            target="<= 500",
            met=all(below(w, 500) for w in worst) and unanswered == 0,
        )
        row(
            f"{what}: info requests unanswered within 0.5 s",
            f"{unanswered} of {sum(r['requests'] for r in runs)}",
        )
        answers = [r["answers"] for r in runs]
        row(f"{what}: X ping answered: median, ms", [a["median_ms"] for a in answers])
        p99 = [a["p99_ms"] for a in answers]
        row(
            f"{what}: X ping answered: p99, ms",
            p99,
            target=f"<= {ANSWER_LIMIT_MS}",
            met=all(below(p, ANSWER_LIMIT_MS) for p in p99)
            and not any(a["unanswered"] for a in answers),
        )
        row(
            f"{what}: X pings answered later than {ANSWER_LIMIT_MS} ms or never",
            f"{sum(a['late'] for a in answers)} of {sum(a['pings'] for a in answers)}",
        )
        row(f"{what}: threads before the flood", [r["threads_idle"] for r in runs], digits=0)
        most = [r["threads_max"] for r in runs]
        row(
            f"{what}: most threads alive",
            most,
            target="<= 10",
            met=all(below(m, 10) for m in most),
            digits=0,
        )
    if "info_flood" in results:
        runs = results["info_flood"]
        what = f"info flood ({INFO_FLOOD_REQUESTS} forged requests in {INFO_FLOOD_MS / 1000:g} s, one address)"
        row(
            f"{what}: replies that reached the address",
            [r["replies"] for r in runs],
            target=f"<= {INFO_FLOOD_LIMIT} per s",
            digits=0,
            met=all(r["replies"] <= INFO_FLOOD_LIMIT * (int(r["seconds"]) + 3) for r in runs),
        )
        row(
            f"{what}: reply bytes that reached the address",
            [r["reply_bytes"] for r in runs],
            digits=0,
        )
        row(
            f"{what}: datagrams the program sent meanwhile (replies, presence)",
            [r["program_sent"] for r in runs],
            digits=0,
        )
    if "wine_fill" in results:
        fill = results["wine_fill"]
        if "missing" in fill:
            row("wine: list view of a long report", fill["missing"])
        for mode, lines in WINE_FILL_TRIALS:
            trial = fill.get(f"{mode} {lines}", [])
            if not trial:
                continue
            what = f"wine: {lines} items into a hidden list view, {mode}"
            row(f"{what}: inserting, ms", [r["fill_ms"] for r in trial])
            row(f"{what}: until shown and painted, ms", [r["shown_ms"] for r in trial])
        long_report, short_report = fill.get("redraw-off 1500"), fill.get("redraw-off 2")
        if long_report and short_report:
            cost = middle([r["shown_ms"] for r in long_report]) - middle(
                [r["shown_ms"] for r in short_report]
            )
            row(
                "wine: what 1500 items cost beyond 2, redraw off (medians), ms",
                f"{cost:.1f}",
                "< 100",
                cost < 100,
            )
    if "crowd" in results:
        crowd_rows(row, results["crowd"])

    tables = [aligned(("figure", "median (min-max)", "target", ""), rows)] if rows else []
    if "footprint_trials" in results:
        tables.append(footprint_trials_table(results["footprint_trials"]))
    return "\n\n".join(tables)


def answer_rows(row, throughput):
    """How soon the GUI thread answered an X ping, idle and during the floods."""
    idle = throughput["idle_answers"]
    row(
        "flood: X ping answered, idle before the floods: median, p99, slowest, ms",
        ", ".join(
            f"{idle[key]:.2f}" if idle[key] is not None else "n/a"
            for key in ("median_ms", "p99_ms", "max_ms")
        )
        + f"; {idle['late']} of {idle['pings']} later than {ANSWER_LIMIT_MS} ms or never",
    )
    answers = [f["answers"] for f in throughput["floods"]]
    row("flood: X ping answered during the floods: median, ms", [a["median_ms"] for a in answers])
    row("flood: X ping answered during the floods: p99, ms", [a["p99_ms"] for a in answers])
    slowest = [a["max_ms"] for a in answers]
    row(
        "flood: X ping answered during the floods: slowest, ms",
        slowest,
        target=f"<= {ANSWER_LIMIT_MS}",
        met=all(below(s, ANSWER_LIMIT_MS) for s in slowest)
        and not any(a["unanswered"] for a in answers),
    )
    row(
        f"flood: X pings answered later than {ANSWER_LIMIT_MS} ms or never",
        f"{sum(a['late'] for a in answers)} of {sum(a['pings'] for a in answers)}",
    )


def crowd_rows(row, crowd):
    what = f"crowd of {crowd['copies']}, {crowd['seconds']:.0f} s"
    copies = crowd["copy_results"]
    row(
        f"{what}: copies running at the end",
        f"{crowd['alive']} of {crowd['copies']}",
        "all",
        crowd["alive"] == crowd["copies"],
    )
    # The listener's hosts window is hidden until the ring shows it.
    shown = [c for c in copies if c["shown_from_start"]]
    lines = crowd["expected_lines"]
    steady = sum(1 for c in shown if c["fewest_lines"] == c["most_lines"] == lines)
    row(
        f"{what}: lists at {lines} lines all the time",
        f"{steady} of {len(shown)}",
        "all",
        steady == len(shown),
    )
    flickered = sum(1 for c in shown if c["height_changes"] > 0)
    row(
        f"{what}: lists whose height changed (flicker)",
        f"{flickered} of {len(shown)}",
        "0",
        flickered == 0,
    )
    for phase, which in (("first", "the first"), ("rest", "the other")):
        growth = crowd["growth"][phase]
        if not growth["copies"]:
            continue
        desktop = ", ".join(
            f"{name} {percent:.0f} %" for name, percent in growth["desktop_cpu_percent"].items()
        )
        row(
            f"{what}: {which} {growth['copies']} started, s until every list showed {lines} lines",
            f"{growth['seconds']:.1f}"
            + (f", {growth['short']} still short" if growth["short"] else "")
            + f"; meanwhile {desktop}",
        )
    row(f"{what}: CPU per copy, %", [c["cpu_percent"] for c in copies], digits=3)
    for program, percent in crowd["desktop_cpu_percent"].items():
        row(f"{what}: CPU of the desktop's {program}, %", f"{percent:.1f}")
    row(f"{what}: the machine's load average at the end", f"{crowd['load_average']:.1f}")
    before = crowd["machine_before"]
    row(
        f"{what}: the machine's CPUs before the copies started: busy, stolen, accounted, %",
        f"{before['busy']:.0f}, {before['steal']:.0f}, {before['accounted']:.0f}",
    )
    for share, said in (
        ("busy", "CPUs busy"),
        ("steal", "CPUs stolen by the hypervisor"),
        ("accounted", "CPU time accounted (less: the machine was paused)"),
    ):
        row(
            f"{what}: the machine's {said}, each second, %",
            [s[share] for s in crowd["each_second"]],
            digits=0,
        )
    for key, name in MEMORY_FIGURES[:3]:
        row(f"{what}: {name} memory per copy, MiB", [c[key] / 1024 for c in copies])
    row(f"{what}: datagrams sent onto the bridge per s, all copies", f"{crowd['sent_per_s']:.1f}")
    row(
        f"{what}: frames into the bridge, each second",
        [s["frames"] for s in crowd["each_second"]],
        digits=0,
    )
    row(f"{what}: datagrams each copy read per s", [c["read_per_s"] for c in copies])
    # One presence per 3 s tick: a copy that fell silent for a while sent fewer.
    row(f"{what}: datagrams each copy sent per s", [c["sent_per_s"] for c in copies], digits=3)
    row(
        f"{what}: datagrams dropped at full sockets, all copies",
        f"{sum(c['dropped'] for c in copies)}",
    )
    for action, said in (
        ("chat", "chat line: Enter at copy 1 to its chat window shown at copy 2, ms"),
        ("ring", 'ring: "R" at copy 1 to copy 2\'s hosts window shown, ms'),
    ):
        outcome = crowd[action]
        if outcome.get("ms") is None:
            row(f"{what}: {said}", outcome.get("error", "never shown"), "shown", False)
        else:
            tries = (
                f", the chat window opened at try {outcome['tries']}" if "tries" in outcome else ""
            )
            row(
                f"{what}: {said}",
                f"{outcome['ms']:.1f}{tries}",
                "shown",
                outcome.get("at_listener", True),
            )


MEMORY_FIGURES = (
    ("rss_kib", "RSS"),
    ("private_kib", "private"),
    ("pss_kib", "proportional (Pss)"),
    ("anonymous_kib", "of which anonymous"),
)


def memory_rows(row, what, readings, rss_limit=None):
    for key, name in MEMORY_FIGURES:
        values = [r[key] / 1024 for r in readings]
        if key == "rss_kib" and rss_limit is not None:
            row(f"{what}: {name}, MiB", values, f"<= {rss_limit}", below(middle(values), rss_limit))
        else:
            row(f"{what}: {name}, MiB", values)
    # Private and proportional memory count Qt's pages as the program's own only while no other
    # process maps them.
    row(f"{what}: other Qt processes meanwhile", [r["qt_neighbours"] for r in readings], digits=0)


def footprint_trials_table(results):
    """Medians per trial and what each saves against the first, then the first's memory by mapping."""
    medians = {
        label: {
            key: statistics.median(r[key] for r in readings) / 1024 for key, _ in MEMORY_FIGURES
        }
        for label, readings in results["trials"].items()
    }
    first = next(iter(medians.values()))
    names = [name for _, name in MEMORY_FIGURES]
    # Private and proportional memory depend on the other Qt processes that ran meanwhile.
    neighbours = {
        label: statistics.median(r["qt_neighbours"] for r in readings)
        for label, readings in results["trials"].items()
    }
    trial_rows = [
        (
            label,
            *(f"{figures[key]:.2f}" for key, _ in MEMORY_FIGURES),
            *(f"{(first[key] - figures[key]) * 1024:+.0f}" for key in ("rss_kib", "anonymous_kib")),
            f"{neighbours[label]:.0f}",
        )
        for label, figures in medians.items()
    ]
    kinds = sorted(results["by_kind"].items(), key=lambda item: -item[1]["rss_kib"])
    kind_rows = [
        (kind, *(f"{figures[key] / 1024:.2f}" for key, _ in MEMORY_FIGURES))
        for kind, figures in kinds
    ]
    return (
        aligned(
            (
                "footprint trial, medians in MiB",
                *names,
                "RSS saved, KiB",
                "anonymous saved, KiB",
                "other Qt processes",
            ),
            trial_rows,
        )
        + "\n\n"
        + aligned(("as started, by mapping, MiB", *names), kind_rows)
    )


def aligned(headers, rows):
    widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(len(headers))]
    lines = [
        "  ".join(str(cell).ljust(width) for cell, width in zip(line, widths)).rstrip()
        for line in [headers, tuple("-" * w for w in widths)] + rows
    ]
    return "\n".join(lines)


FIGURES = [
    "start_up",
    "loaded_footprint",
    "footprint_trials",
    "idle",
    "presence_cost",
    "throughput",
    "round_trip",
    "soak",
    "crowd",
    "ring_flood",
    "info_flood",
    "wine_fill",
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the release build folder")
    parser.add_argument("--program", help="the program to measure (default: BUILD/src/quillmere)")
    parser.add_argument(
        "--flooders", type=int, default=3, help="flood senders, each in a host of its own"
    )
    parser.add_argument("--runs", type=int, default=10, help="start-up runs")
    parser.add_argument("--repeats", type=int, default=3, help="runs of the other figures")
    parser.add_argument("--idle-seconds", type=int, default=60)
    parser.add_argument("--flood-seconds", type=int, default=5)
    parser.add_argument("--soak-seconds", type=int, default=120)
    parser.add_argument(
        "--copies", type=int, default=200, help=f"copies in the crowd, 2 to {MOST_COPIES}"
    )
    parser.add_argument("--crowd-seconds", type=int, default=60)
    parser.add_argument(
        "--wine-template", help="a Wine prefix to copy for wine_fill (default: made with wineboot)"
    )
    parser.add_argument(
        "--only", default=",".join(FIGURES), help="comma-separated: " + ",".join(FIGURES)
    )
    parser.add_argument("--results", help="also write every measurement as JSON here")
    parser.add_argument(
        "--table-from", help="print the table of a results file written before, and run nothing"
    )
    parser.add_argument(
        "--profile", help="record the program with perf during the first flood, to this file"
    )
    parser.add_argument(
        "--presence-profile",
        help=f"record the program with perf during the first run of {PRESENCE_NAMES[-1]} names announced",
    )
    parser.add_argument(
        "--check-arguments",
        action="store_true",
        help="only check the arguments, so that a mistyped one is refused before the build",
    )
    args = parser.parse_args()
    args.only = args.only.split(",")
    unknown = [figure for figure in args.only if figure not in FIGURES]
    if unknown:
        print(
            f"unknown figure {', '.join(map(repr, unknown))}: the figures are {', '.join(FIGURES)}",
            file=sys.stderr,
        )
        sys.exit(2)
    if not 2 <= args.copies <= MOST_COPIES:
        print(
            f"--copies must be 2 to {MOST_COPIES}: a chat needs two copies, and the test network has "
            f"addresses for {MOST_COPIES} hosts",
            file=sys.stderr,
        )
        sys.exit(2)
    if args.check_arguments:
        return
    if args.table_from:
        print(table(json.loads(Path(args.table_from).read_text()), args))
        return
    if os.geteuid() != 0:
        sys.exit("the benchmarks make network namespaces and need root")
    # Stopped from outside, it still takes its network and desktop down.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    folder = Path(tempfile.mkdtemp(prefix="quillmere-bench-"))
    bench = None
    try:
        bench = Bench(args, folder)
        for figure in args.only:
            getattr(bench, figure)()
    finally:
        if bench:
            bench.close()
        shutil.rmtree(folder, ignore_errors=True)
    if args.results:
        Path(args.results).write_text(json.dumps(bench.results, indent=1))
    print(table(bench.results, args))


if __name__ == "__main__":
    main()
