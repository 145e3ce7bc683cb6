#!/usr/bin/env python3
"""Where an idle answer's time goes: from the pinger's sendto to the answerer's sendto.

Reads `perf script -F comm,tid,cpu,time,event,trace` of a recording taken on the bench's cores
while `--only round_trip` pings (bench/README.md, "The idle round trip, and what the program adds
to it", has the recording's command) and prints, for the median of the answers, the moments of
the answerer's wake-up, its switch-in and the system calls (and uprobes, if any were recorded) of
its answering thread; and the medians of each stretch over all answers.

    perf script -i FILE -F comm,tid,cpu,time,event,trace | bench/answer_timeline.py quillmere
    perf script -i FILE -F comm,tid,cpu,time,event,trace | bench/answer_timeline.py datagram_peer

The pinger is the datagram_peer thread that sleeps between its requests (clock_nanosleep); the
answerer is the process named on the command line (for the floor, the other datagram_peer).
"""

import collections
import re
import statistics
import sys

SYSCALLS = {
    0: "read",
    1: "write",
    7: "poll",
    44: "sendto",
    45: "recvfrom",
    63: "uname",
    202: "futex",
    230: "clock_nanosleep",
    232: "epoll_wait",
    271: "ppoll",
    299: "recvmmsg",
}
SENDTO = 44
SLEEP = 230
LINE = re.compile(r"^\s*(\S.*?)\s+(\d+)\s+\[(\d+)\]\s+([\d.]+):\s+(\S+):\s*(.*)$")


def read_events(lines):
    events = []
    for line in lines:
        match = LINE.match(line)
        if match:
            comm, tid, cpu, moment, event, rest = match.groups()
            events.append((float(moment) * 1e6, comm, int(tid), int(cpu), event, rest))
    return events


def syscall_number(rest):
    return int(rest.split()[1])


def answers_of(events, answerer):
    """Per answer: the pinger's sendto, the answerer's wake-up and switch-in (moment, cpu) and the
    answering thread's steps up to its sendto."""
    pingers = {
        tid
        for _, comm, tid, _, event, rest in events
        if comm.startswith("datagram_peer")
        and event == "raw_syscalls:sys_enter"
        and syscall_number(rest) == SLEEP
    }
    answers = []
    sent = wake = switch_in = None
    steps = []
    for moment, comm, tid, cpu, event, rest in events:
        # A wake-up is recorded in the waker's context: the pinger's, or a softirq's.
        if tid in pingers and event == "raw_syscalls:sys_enter" and syscall_number(rest) == SENDTO:
            sent, wake, switch_in, steps = moment, None, None, []
            continue
        if sent is None:
            continue
        if event == "sched:sched_wakeup" and f"comm={answerer} " in rest + " " and wake is None:
            wake = (moment, cpu)
        elif event == "sched:sched_switch" and f"next_comm={answerer} " in rest + " ":
            if wake is not None and switch_in is None:
                switch_in = (moment, cpu)
        elif comm == answerer and tid not in pingers:
            if event.startswith("probe_"):
                steps.append((moment, event.split(":")[1]))
            elif event in ("raw_syscalls:sys_enter", "raw_syscalls:sys_exit"):
                number = syscall_number(rest)
                direction = "enter" if event.endswith("enter") else "exit"
                steps.append((moment, f"{direction} {SYSCALLS.get(number, str(number))}"))
                if direction == "enter" and number == SENDTO:
                    answers.append((sent, wake, switch_in, steps))
                    sent = None
    return answers


def summary(values):
    values = [value for value in values if value is not None]
    if not values:
        return "-"
    return f"median {statistics.median(values):.1f} us ({min(values):.1f}-{max(values):.1f}, n {len(values)})"


def main():
    answerer = sys.argv[1] if len(sys.argv) > 1 else "quillmere"
    answers = answers_of(read_events(sys.stdin), answerer)
    if not answers:
        sys.exit("no answers found: was the recording taken on the pinger's and answerer's cores?")

    def first_exit(steps):
        return next((moment for moment, name in steps if name.startswith("exit")), None)

    print(f"{len(answers)} answers by {answerer}")
    print("pinger's sendto to the wake-up:", summary(w[0] - s for s, w, _, _ in answers if w))
    print("wake-up to switch-in:", summary(i[0] - w[0] for _, w, i, _ in answers if w and i))
    print(
        "first system call's return to the answer's sendto:",
        summary(q[-1][0] - first_exit(q) for _, _, _, q in answers if first_exit(q)),
    )
    print(
        "pinger's sendto to the answer's sendto:", summary(q[-1][0] - s for s, _, _, q in answers)
    )
    paths = collections.Counter(" / ".join(name for _, name in q) for _, _, _, q in answers)
    for path, count in paths.most_common(3):
        print(f"{count} x {path}")
    sent, wake, switch_in, steps = sorted(answers, key=lambda a: a[3][-1][0] - a[0])[
        len(answers) // 2
    ]
    print("the median answer, us after the pinger's sendto:")
    if wake:
        print(f"  {wake[0] - sent:7.1f} wake-up (cpu {wake[1]})")
    if switch_in:
        print(f"  {switch_in[0] - sent:7.1f} switch-in (cpu {switch_in[1]})")
    for moment, name in steps:
        print(f"  {moment - sent:7.1f} {name}")


if __name__ == "__main__":
    main()
