#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/: the datagram layouts the
program and its peers send (type byte, sender name, 0x00, payload), preferences files as the
program writes them and as users edit them, host reports and chat texts. Findings are kept
beside the seeds under names of their own; this script leaves them alone."""
import pathlib

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"

PRESENCE, CHAT, RING, INFO_REQUEST, INFO_REPLY = 0, 1, 2, 12, 13
OWN_NAME = b"quill-fuzz"
REPORT = b"On since\tMonday, 1 January 2024 10:00:00\n" b"Operating system\tLinux 6.1.0\n"


def datagram(kind, name, payload=b""):
    return bytes([kind]) + name + b"\0" + payload


def record(data, peer=0, tick=False):
    """One record of the dispatch target's input: control byte, length, datagram."""
    control = peer | (0x04 if tick else 0)
    return bytes([control]) + len(data).to_bytes(2, "little") + data


def known(name, *datagrams, peer=0):
    return record(datagram(PRESENCE, name), peer) + b"".join(record(d, peer) for d in datagrams)


def dispatch_seeds():
    return {
        "presence": record(datagram(PRESENCE, b"ALPHA")),
        "chat": known(b"ALPHA", datagram(CHAT, b"ALPHA", b"hello there")),
        "chat-empty": known(b"ALPHA", datagram(CHAT, b"ALPHA")),
        "chat-unknown": record(datagram(CHAT, b"BRAVO", b"who?")),
        "chat-own-name": known(OWN_NAME, datagram(CHAT, OWN_NAME, b"me")),
        "chat-windows-1252": known(b"ALPHA", datagram(CHAT, b"ALPHA", b"caf\xe9 \x80")),
        "ring": known(b"ALPHA", datagram(RING, b"ALPHA")),
        "info-request": known(b"ALPHA", datagram(INFO_REQUEST, b"ALPHA")),
        "info-reply": known(b"ALPHA", datagram(INFO_REPLY, b"ALPHA", REPORT)),
        "info-own": known(
            OWN_NAME, datagram(INFO_REQUEST, OWN_NAME), datagram(INFO_REPLY, OWN_NAME, REPORT)
        ),
        "unknown-type": known(
            b"ALPHA", datagram(7, b"ALPHA", b"text"), datagram(255, b"ALPHA", b"text")
        ),
        "fifteen-character-name": known(
            b"fifteen-chars-x", datagram(CHAT, b"fifteen-chars-x", b"hi")
        ),
        "sixteen-character-name": record(datagram(PRESENCE, b"sixteen-chars-xy")),
        "empty-name": record(datagram(PRESENCE, b"")),
        "no-terminator": record(bytes([PRESENCE]) + b"ALPHA"),
        "type-only": record(bytes([CHAT])),
        "zero-length": record(b""),
        "longest-that-fits": known(b"ALPHA", datagram(CHAT, b"ALPHA", b"x" * (2047 - 7))),
        "fills-the-buffer": known(b"ALPHA", datagram(CHAT, b"ALPHA", b"x" * (2048 - 7))),
        "too-long": known(b"ALPHA", datagram(CHAT, b"ALPHA", b"x" * 3000)),
        "two-addresses": record(datagram(PRESENCE, b"ALPHA"), 0)
        + record(datagram(PRESENCE, b"ALPHA"), 1)
        + record(datagram(INFO_REQUEST, b"ALPHA"), 2),
        "expiry": record(datagram(PRESENCE, b"ALPHA"), tick=True)
        + record(datagram(PRESENCE, b"BRAVO"), 1, tick=True)
        + record(datagram(PRESENCE, b"BRAVO"), 1, tick=True)
        + record(datagram(CHAT, b"ALPHA", b"late")),
        "many-hosts": b"".join(
            record(datagram(PRESENCE, b"host-%02d" % i), i % 4) for i in range(70)
        ),
        "many-chats": b"".join(
            known(b"peer-%02d" % i, datagram(CHAT, b"peer-%02d" % i, b"hi")) for i in range(66)
        ),
        "case-differs": known(b"Alpha", datagram(CHAT, b"Alpha", b"one"))
        + known(b"ALPHA", datagram(CHAT, b"ALPHA", b"two")),
    }


def profile_seeds():
    written = b"[Host Window]\nX=-4\nY=120\nHide=0\n\n[Notify]\nPlay Wave=1\n"
    return {
        "written": written,
        "crlf": written.replace(b"\n", b"\r\n"),
        "empty": b"",
        "edited": b"; mine\n[host window]\n  x = 12abc\ny=+7\n[Other]\nkey=1\n[NOTIFY]\nplay wave=  3\n",
        "duplicates": b"[Host Window]\nX=1\nX=2\n[Host Window]\nY=3\n",
        "no-line-end": b"[Notify]\nPlay Wave=9",
        "out-of-range": b"[Host Window]\nX=99999999999\nY=-99999999999\n",
        "binary": bytes(range(256)),
    }


def report_seeds():
    return {
        "report": REPORT,
        "no-last-line-feed": REPORT.rstrip(b"\n"),
        "empty-line": b"first\n\nthird\n",
        "carriage-returns": b"one\r\ntwo\r\n",
        "empty": b"",
        "long-line": b"x" * 3000 + b"\n",
        "tabs": b"\t\t\n\t",
    }


def chat_seeds():
    # The cut in units of 8 bytes, then the code page (its place in the fuzzer's list: 0 is
    # 1252, 2 is 1251, 10 is 932), then the text.
    def text(cut, data, code_page=0):
        return bytes([cut // 8, code_page]) + data

    return {
        "ascii": text(128, b"hello there"),
        "utf8": text(8, "h\u00e9llo w\u00f6rld \u20ac \U0001f600".encode()),
        "windows-1252": text(8, b"caf\xe9 \x80\x81\x8d\x8f\x90\x9d"),
        "windows-1251": text(8, "\u041f\u0440\u0438\u0432\u0435\u0442 \u20ac".encode("cp1251"), 2),
        "windows-932": text(8, "\u65e5\u672c\u8a9e\uff71\u65e5".encode("cp932") + b"\x93", 10),
        "split-sequence": text(8, "aaaaaaa\u20ac".encode()),
        "overlong": text(8, b"\xc0\xaf\xe0\x80\xaf"),
        "surrogate": text(8, b"\xed\xa0\x80"),
        "beyond-unicode": text(8, b"\xf4\x90\x80\x80"),
        "long": text(2040, b"x" * 2100),
    }


def main():
    for target, seeds in (
        ("datagram_dispatch", dispatch_seeds()),
        ("profile_file", profile_seeds()),
        ("report_items", report_seeds()),
        ("chat_text", chat_seeds()),
    ):
        folder = CORPUS / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            (folder / ("seed-" + name)).write_bytes(data)


if __name__ == "__main__":
    main()
