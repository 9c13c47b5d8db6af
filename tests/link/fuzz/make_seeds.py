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


def bring_up(p):
    return p.op(BRING_UP).bool(True)


def step(p, n):
    return p.op(STEP).int(n, 1, 16)


def tightening(p, ttm=1, mode=0, words=(1000, 2000, -3000, 0), end=0, ok=1, info=True):
    p.op(TIGHTENING).int(ttm, 0, 2).int(mode, 0, 2).int(len(words), 0, 40)
    for w in words:
        p.int(w, -100000, 100000)
    p.int(end, 0, 3).text(b"12.50 Nm").int(ok, 0, 255).int(7, -2**31, 2**31 - 1).bool(info)
    if info:
        p.text(b"PRG 1")
    return p.int(60, 1, 60)


def ack(p, which):
    return p.op(ACK).int(which, 0, 9)


def clock(p, ms):
    return p.op(CLOCK).int(ms, 0, 12000)


def upload(p, spoiled=0, how=0, refuse_at=260):
    p.op(UPLOAD).int(spoiled, 0, 199).int(how, 0, 4)
    if how == 3:
        p.int(-5, -2**63, 2**63 - 1)
    return p.int(refuse_at, 0, 260)


def seeds():
    yield "tightening-with-result-info", step(tightening(bring_up(Program()).op(MESSAGE).int(14, 0, 14)), 4)
    p = bring_up(Program())
    tightening(p, info=False)
    for a in range(10):
        ack(p, a)
    yield "tightening-then-acks", tightening(p, ttm=0, mode=1, words=(5, 0, 7), end=0)
    yield "free-run", tightening(bring_up(Program()), ttm=0, mode=2, words=(0, 10, 0))
    yield "reset-screw", step(ack(tightening(bring_up(Program()), end=1), 8), 4)
    yield "reset-prg", step(ack(tightening(bring_up(Program()), end=2), 7), 4)
    p = bring_up(Program()).op(DOWNLOAD).int(-1, -1, 199).bool(False).int(210, 1, 210)
    yield "download", ack(p, 0)
    yield "download-program-missing", bring_up(Program()).op(DOWNLOAD).int(17, -1, 199).bool(True).int(210, 1, 210)
    p = bring_up(Program()).op(DOWNLOAD).int(5, -1, 199).bool(False).int(300, 0, 65535).int(210, 1, 210)
    yield "download-index-out-of-range", p
    yield "download-no-answer", step(clock(step(bring_up(Program()).op(DOWNLOAD_REQ), 2), 10001), 2)
    yield "upload", ack(upload(bring_up(Program())), 1)
    yield "upload-refused", upload(bring_up(Program()), refuse_at=0)
    yield "upload-refused-midway", upload(bring_up(Program()), refuse_at=40)
    yield "upload-bad-value", ack(upload(bring_up(Program()), spoiled=3, how=3), 2)
    yield "upload-bad-text", upload(bring_up(Program()), spoiled=9, how=2)
    p = bring_up(Program())
    yield "heartbeat-then-silence", step(clock(step(clock(step(p, 1), 1500), 2), 6000), 2)
    p = bring_up(Program()).op(RTC)
    yield "clock-setting", step(p.op(MESSAGE).int(10, 0, 14), 3)
    yield "clock-setting-refused", step(bring_up(Program()).op(RTC).op(MESSAGE).int(11, 0, 14), 3)
    p = bring_up(Program()).op(RAW).int(128, 1, 128)
    p.front += bytes(range(128))
    yield "stray-bytes", step(clock(step(p, 3), 1000), 2)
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
