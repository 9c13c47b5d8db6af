#!/usr/bin/env python3
"""Writes the fuzz target's seed corpus: one short program per path of the
client (connection, download, upload, tightenings, resets, time-outs, faults).

A program is read with libFuzzer's FuzzedDataProvider, which takes integers
from the end of the input and strings from its front: each seed is built as
the strings in reading order, followed by the integers' bytes reversed.
Keep the operation numbers below in step with ClientProgram.cpp."""
import os
import sys

BRING_UP, STEP, RAW, MESSAGE, DOWNLOAD, UPLOAD, TIGHTENING, ACK, CLOCK, RTC, CLOSE, UNIT_CLOSE, \
    DOWNLOAD_REQ, UPLOAD_RECORDS, CONNECT, ADDRESS = range(16)


class Program:
    def __init__(self):
        self.front = bytearray()
        self.tail = bytearray()

    def int(self, value, lo, hi):
        """An integer read with ConsumeIntegralInRange(lo, hi)."""
        rng, v = hi - lo, value - lo
        nbytes = 0
        while nbytes < 8 and (rng >> (8 * nbytes)) > 0:
            nbytes += 1
        # The provider reads the last byte first, as the most significant.
        for i in reversed(range(nbytes)):
            self.tail.append((v >> (8 * i)) & 0xFF)
        return self

    def bool(self, b):
        self.tail.append(1 if b else 0)
        return self

    def text(self, s=b""):
        """A string read with ConsumeRandomLengthString: ends at a lone backslash."""
        self.front += s.replace(b"\\", b"\\\\") + b"\\E"
        return self

    def op(self, code):
        return self.int(code, 0, 15)

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.tail))


def bring_up(p, info_on=False):
    return p.op(BRING_UP).bool(True).bool(info_on)


def step(p, n):
    return p.op(STEP).int(n, 1, 16)


def u64(p, v):
    return p.int(v, 0, 2**64 - 1)


def u8(p, v):
    return p.int(v, 0, 255)


def samples(p, words=((2, 1000), (0, 0), (1, 0), (2, -3000)), end=0, dt=10):
    """Torque words of a tightening: (kind, value) with kind 0 a zero word, 1 the
    lowest word, 2 a torque; then the word that ends it (0 end, 1 screw reset,
    2 program reset), each after dt ms."""
    p.int(len(words), 0, 40)
    for kind, value in words:
        p.int(kind, 0, 7)
        if kind >= 2:
            p.int(value, -100000, 100000)
        p.int(dt, 0, 1500)
    return p.int(end, 0, 3).int(dt, 0, 1500)


PEAK = b"12.50 Nm\\'\"\x01\xe9\0xyzabc"


def tightening(p, ttm=1, mode=0, end=0, info=True, info_word_ok=True, seed=7, words=None, peak=PEAK):
    p.op(TIGHTENING)
    u64(p, seed).int(mode, 0, 2).int(ttm, 0, 2)
    samples(p, end=end) if words is None else samples(p, words=words, end=end)
    if end == 1:
        return u64(p, seed + 1)
    if end == 2:
        return p
    if ttm != 1:
        return p
    for b in peak.ljust(20, b"\0")[:20]:
        u8(p, b)
    u64(p, seed + 2).bool(info).text(b"PRG 1").text(b"SN 0042")
    p.bool(info_word_ok)
    if not info_word_ok:
        p.int(33, 0, 65535)
    return p


def ack(p, which):
    return p.op(ACK).int(which, 0, 9)


def clock(p, ms):
    return p.op(CLOCK).int(ms, 0, 12000)


def download(p, seed=11, spoiled=-1, how=0, value=0):
    p.op(DOWNLOAD)
    u64(p, seed).int(spoiled, -1, 199)
    p.int(how, 0, 2)
    if spoiled >= 0 and how:
        p.int(value, 0, 65535)
    return p


def upload(p, seed=13, unencodable=None, refuse_at=260):
    p.op(UPLOAD)
    u64(p, seed).int(0 if unencodable is not None else 3, 0, 7)
    if unencodable is not None:
        p.int(unencodable, 0, 199)
    return p.int(refuse_at, 0, 260)


def old_upload(p, spoiled=0, how=0):
    """Records that cannot all be sent, then an upload request."""
    p.op(UPLOAD_RECORDS).int(spoiled, 0, 199).int(how, 0, 4)
    if how == 3:
        p.int(-5, -2**63, 2**63 - 1)
    return p


def message(p, which):
    return p.op(MESSAGE).int(which, 0, 14)


def seeds():
    yield "tightening-with-result-info", step(tightening(bring_up(Program(), info_on=True)), 2)
    p = tightening(bring_up(Program(), info_on=True))
    yield "tightening-result-info-refused", tightening(p, info_word_ok=False, seed=8)
    yield "tightening-peak-with-quote", tightening(bring_up(Program()), peak=b"it's 3\t\x7f", seed=9)
    p = bring_up(Program())
    tightening(p, info=False)
    for a in range(10):
        ack(p, a)
    yield "tightening-then-acks", tightening(p, ttm=0, mode=1, seed=99)
    yield "free-run", tightening(bring_up(Program()), ttm=2, mode=2, words=((0, 0), (2, 10), (0, 0)))
    yield "reset-screw", step(tightening(bring_up(Program()), end=1), 2)
    yield "reset-prg", step(tightening(bring_up(Program()), end=2), 2)
    yield "screw-reset-while-idle", step(message(bring_up(Program()), 12), 3)
    yield "program-reset-while-idle", step(message(bring_up(Program()), 13), 3)
    p = step(clock(step(bring_up(Program()), 1), 1500), 1)
    yield "heartbeat-answered", step(message(p, 9), 2)
    p = step(clock(step(bring_up(Program()), 1), 1500), 1).op(RAW).int(2, 1, 128)
    p.front += bytes([0x17, 0x00])
    yield "heartbeat-unanswered-message-arriving", step(clock(step(p, 1), 6000), 2)
    yield "disconnect-during-download", step(bring_up(Program()).op(DOWNLOAD_REQ).op(STEP).int(1, 1, 16).op(CLOSE), 3)
    p = step(old_upload(bring_up(Program())), 1)
    yield "upload-answered-with-another-word", step(message(p, 9), 2)
    yield "records-before-connecting", step(bring_up(old_upload(Program())), 4)
    yield "download", ack(download(bring_up(Program())), 0)
    yield "download-program-missing", download(bring_up(Program()), spoiled=17, how=0)
    yield "download-index-out-of-range", download(bring_up(Program()), spoiled=5, how=1, value=300)
    yield "download-index-twice", download(bring_up(Program()), spoiled=5, how=1, value=6)
    yield "download-last-program-refused", download(bring_up(Program()), spoiled=199, how=2, value=25)
    yield "download-no-answer", step(clock(step(bring_up(Program()).op(DOWNLOAD_REQ), 2), 10001), 2)
    yield "upload", ack(upload(bring_up(Program())), 1)
    yield "upload-refused", upload(bring_up(Program()), refuse_at=0)
    yield "upload-refused-midway", upload(bring_up(Program()), refuse_at=40)
    yield "upload-refused-last", upload(bring_up(Program()), refuse_at=201)
    yield "upload-value-too-large", upload(bring_up(Program()), unencodable=77)
    yield "upload-bad-value", step(ack(old_upload(bring_up(Program()), spoiled=3, how=3), 2), 3)
    yield "upload-bad-text", step(old_upload(bring_up(Program()), spoiled=9, how=2), 3)
    p = bring_up(Program())
    yield "heartbeat-then-silence", step(clock(step(clock(step(p, 1), 1500), 2), 6000), 2)
    p = bring_up(Program()).op(RTC)
    yield "clock-setting", step(message(p, 10), 3)
    yield "clock-setting-refused", step(message(bring_up(Program()).op(RTC), 11), 3)
    p = bring_up(Program()).op(RAW).int(128, 1, 128)
    p.front += bytes(range(128))
    yield "stray-bytes", step(clock(step(p, 3), 1000), 2)
    p = bring_up(Program()).op(RAW).int(3, 1, 128)
    p.front += bytes([7, 8, 9])
    yield "stray-bytes-then-tightening", tightening(step(p, 2), seed=5)
    yield "disconnect", step(bring_up(Program()).op(CLOSE), 3)
    yield "unit-closes", step(bring_up(Program()).op(UNIT_CLOSE).bool(False), 2)
    yield "unit-resets", step(bring_up(Program()).op(UNIT_CLOSE).bool(True), 2)
    yield "address-with-nul", step(Program().op(ADDRESS).int(0, 0, 3).bool(False).op(CONNECT), 2)
    yield "port-refused", step(Program().op(ADDRESS).int(1, 0, 3).bool(True).int(0, 0, 3).op(CONNECT), 2)
    p = Program().op(CONNECT).op(STEP).int(2, 1, 16).op(RAW).int(100, 1, 128)
    p.front += bytes(100)
    yield "intro-refused-then-no-answer", step(clock(step(p, 2), 10001), 2)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
    os.makedirs(out, exist_ok=True)
    for name, p in seeds():
        with open(os.path.join(out, name), "wb") as f:
            f.write(p.bytes())


if __name__ == "__main__":
    main()
