"""What a process's memory is, as a desktop counts it, and which mappings it is made of.

Resident memory (Rss) counts every page the process has in memory, also the pages of shared
libraries and fonts that other processes map too. Private memory (Private_Clean + Private_Dirty)
counts the pages that no other process maps: what ending the process would give back. Proportional
memory (Pss) divides each page by the number of processes that map it. A library page is private
while no other process maps it, so private and proportional memory depend on what else runs: a
second Qt program turns most of Qt's pages from private into shared.
"""

import re
from collections import defaultdict
from pathlib import Path

# What the mappings of /proc/PID/smaps are, by the name each is mapped from; the first match wins.
MAPPING_KINDS = (
    ("Qt libraries", r"/libQt6"),
    ("Qt plugins", r"/qt6/plugins/"),
    ("ICU, Qt Core's Unicode and locale tables", r"/libicu"),
    (
        "sound: PulseAudio, libcanberra and the codecs they load",
        r"/(libpulse|pulseaudio/|libcanberra|libsndfile|libvorbis|libFLAC|libogg|libopus|libmpg123"
        r"|libmp3lame|libasyncns|libtdb|libltdl)",
    ),
    ("OpenGL dispatch, linked by Qt Gui", r"/lib(GL|EGL|OpenGL)"),
    ("X11, xcb and xkbcommon", r"/lib(X|xcb|xkbcommon|ICE|SM)"),
    (
        "text rendering: FreeType, HarfBuzz, fontconfig and their decoders",
        r"/lib(freetype|harfbuzz|fontconfig|graphite2|png|brotli|expat|z\.|md4c)",
    ),
    ("fonts and the fontconfig caches", r"^/usr/share/fonts/|^/var/cache/fontconfig/"),
    (
        "glib, D-Bus, systemd and their helpers",
        r"/lib(glib|dbus|systemd|pcre2|gcrypt|gpg-error|lz4|lzma|zstd|cap\.|b2\.|gomp|double-conv|bsd|md\.)",
    ),
    ("C and C++ runtime", r"/(libc\.|libstdc\+\+|libm\.|libgcc_s|ld-linux|libpthread)"),
    ("other libraries", r"\.so"),
    ("heap", r"^\[heap\]$"),
    ("main thread's stack", r"^\[stack\]$"),
    ("window images shared with the X server", r"^/memfd:xorg|^/SYSV"),
    ("other threads' stacks, malloc arenas, other anonymous memory", r"^$"),
    ("locale, icon theme and other files", r"."),
)

MAPPING_HEADER = re.compile(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$")


def figures_of(fields):
    """KiB resident, private, proportional and anonymous, from smaps fields."""
    return {
        "rss_kib": fields["Rss"],
        "private_kib": fields["Private_Clean"] + fields["Private_Dirty"],
        "pss_kib": fields["Pss"],
        "anonymous_kib": fields["Anonymous"],
    }


def smaps_fields(lines, into):
    """Adds the "Key: N kB" lines to the sums in into."""
    for line in lines:
        key, _, value = line.partition(":")
        if value.endswith(" kB"):
            into[key] += int(value.split()[0])


def memory_of(pid):
    """The process's memory in KiB: rss_kib, private_kib, pss_kib and anonymous_kib."""
    fields = defaultdict(int)
    smaps_fields(Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines()[1:], fields)
    return figures_of(fields)


def kind_of(name, program):
    if name.split(" (deleted)")[0] == str(program):
        return "the program itself"
    return next(kind for kind, pattern in MAPPING_KINDS if re.search(pattern, name))


def memory_by_kind(pid, program):
    """The process's memory by what it is mapped from: {kind: memory_of's figures}."""
    kinds = defaultdict(lambda: defaultdict(int))
    fields = None
    for line in Path(f"/proc/{pid}/smaps").read_text().splitlines():
        header = MAPPING_HEADER.match(line)
        if header:
            fields = kinds[kind_of(header.group(1).strip(), program)]
        else:
            smaps_fields([line], fields)
    return {kind: figures_of(fields) for kind, fields in kinds.items()}


def qt_processes_besides(pid):
    """How many other processes map Qt Core now: they share Qt's pages with pid."""
    count = 0
    for maps in Path("/proc").glob("[0-9]*/maps"):
        if maps.parent.name == str(pid):
            continue
        try:
            count += "/libQt6Core.so" in maps.read_text()
        except OSError:
            continue
    return count
