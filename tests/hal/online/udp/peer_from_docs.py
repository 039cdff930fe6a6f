#!/usr/bin/env python3
"""A session child written from docs/online-wire.md alone: it seals every
datagram, joins a parent over the loopback or direct link, reports its round
trip, and plays lockstep rounds, sending the record of slot s and round r as
bytes (13 r + 3 i + s) mod 256 and checking that the parent's record of round
r is (7 r + i) mod 256. It prints one closing line, "peer: slot S delay N
rounds R wrong W forged F", and exits 0 when it played every round it was
asked for with nothing wrong.

usage: peer_from_docs.py --parent-port P --key HEX [--own-port Q] [--slot S]
                         [--rounds R] [--seconds T]
"""
import argparse
import hashlib
import hmac
import os
import socket
import struct
import sys
import time

NARROW = 144



def own_record(r, slot):
    return bytes((13 * r + 3 * i + slot) & 0xFF for i in range(32))


def parent_record(r):
    return bytes((7 * r + i) & 0xFF for i in range(32))


class Sealer:
    """body, nonce, sequence, then the first 16 bytes of HMAC-SHA-256."""

    def __init__(self, key):
        self.key = key
        self.nonce = struct.unpack("<I", os.urandom(4))[0]
        self.sequence = 0
        self.seen = {}  # nonce -> (highest sequence, window of 64)

    def seal(self, body):
        self.sequence += 1
        trailer = struct.pack("<II", self.nonce, self.sequence)
        tag = hmac.new(self.key, body + trailer, hashlib.sha256).digest()[:16]
        return body + trailer + tag

    def unseal(self, data):
        """The body, or None for a forged or replayed datagram."""
        if len(data) < 4 + 24:
            return None
        body, trailer, tag = data[:-24], data[-24:-16], data[-16:]
        if not hmac.compare_digest(hmac.new(self.key, body + trailer, hashlib.sha256).digest()[:16], tag):
            return None
        nonce, sequence = struct.unpack("<II", trailer)
        if sequence == 0:
            return None
        top, window = self.seen.get(nonce, (None, 0))
        if top is None:
            self.seen[nonce] = (sequence, 1)
        elif ((sequence - top) & 0xFFFFFFFF) < 0x80000000 and sequence != top:
            shift = (sequence - top) & 0xFFFFFFFF
            self.seen[nonce] = (sequence, ((window << shift) | 1) & (2**64 - 1) if shift < 64 else 1)
        else:
            back = (top - sequence) & 0xFFFFFFFF
            if back >= 64 or window & (1 << back):
                return None
            self.seen[nonce] = (top, window | (1 << back))
        return body


def mp2l(kind, slot, live, round_, word, records=None):
    body = bytearray(NARROW)
    body[0:4] = b"MP2L"
    body[4] = 2  # the four-player wire
    body[5] = kind
    body[6] = slot
    body[7] = live & 0xFF
    struct.pack_into("<II", body, 8, round_ & 0xFFFFFFFF, word & 0xFFFFFFFF)
    for s, rec in (records or {}).items():
        body[16 + 32 * s:48 + 32 * s] = rec
    return bytes(body)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--parent-port", type=int, required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--own-port", type=int, default=0)
    ap.add_argument("--slot", type=int, default=0, help="the slot to ask for (0: any)")
    ap.add_argument("--rounds", type=int, default=400)
    ap.add_argument("--seconds", type=float, default=60)
    a = ap.parse_args()

    sealer = Sealer(bytes.fromhex(a.key))
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", a.own_port))
    sock.setblocking(False)
    parent = ("127.0.0.1", a.parent_port)

    def send(body):
        sock.sendto(sealer.seal(body), parent)

    slot, delay, first, rtt = a.slot, 0, None, 0
    live = 0
    confirmed = False
    joined_at = time.monotonic()
    last_join = last_report = last_resend = 0.0
    reports = 0
    rounds = {}  # round -> the parent's complete records (slot -> bytes)
    mine = {}  # round -> own record sent
    r = None  # own round
    played = wrong = forged = 0
    deadline = time.monotonic() + a.seconds

    while time.monotonic() < deadline and played < a.rounds:
        now = time.monotonic()
        if first is None and now - last_join >= 0.05:
            send(mp2l(1, slot, 0, 0, 0))
            last_join = now
        if first is not None and not confirmed and reports < 12 and now - last_report >= 0.05:
            send(mp2l(1, slot, live, r, (1 << 30) | (delay << 16) | min(rtt, 65535)))
            last_report, reports = now, reports + 1
        if r is not None:
            # The own records of every round the parent has not sent whole.
            if r not in mine:
                mine[r] = own_record(r, slot)
                send(mp2l(3, slot, live, r, 1 << slot, {slot: mine[r]}))
            if now - last_resend >= 0.02:
                last_resend = now
                for q in sorted(mine):
                    if q not in rounds:
                        send(mp2l(3, slot, live, q, 1 << slot, {slot: mine[q]}))
                        break
            # Round r plays the parent's round r - N (the first round before N have passed).
            s = first if r - first < delay else r - delay
            if s in rounds:
                got = rounds[s]
                if got.get(0) != parent_record(s) or got.get(slot) != own_record(s, slot):
                    wrong += 1
                played += 1
                r += 1
        try:
            data, source = sock.recvfrom(2048)
        except BlockingIOError:
            time.sleep(0.001)
            continue
        body = sealer.unseal(data)
        if body is None or len(body) != NARROW or body[0:4] != b"MP2L" or body[4] != 2:
            forged += body is None
            continue
        kind = body[5]
        live_mask = body[7]
        round_, word = struct.unpack_from("<II", body, 8)
        if kind == 4:
            break
        if kind == 2:
            if first is None and not word & (1 << 31):
                continue  # a roster before this end's own ACCEPT
            if word & (1 << 31) and first is None and 1 <= (word & 0xFF) <= 3:
                slot = word & 0xFF
            if not live_mask & (1 << slot):
                continue
            live = live_mask
            if first is None:
                delay = (word >> 8) & 0xFF
                first = r = round_
                rtt = int((time.monotonic() - joined_at) * 1000)
            elif word & (1 << 31) and word & (1 << 16) and (word & 0xFF) == slot:
                confirmed = True
        elif kind == 3 and first is not None:
            live = live_mask
            mask = word & live_mask
            rounds[round_] = {s: bytes(body[16 + 32 * s:48 + 32 * s]) for s in range(4) if mask & (1 << s)}

    print("peer: slot %d delay %d rounds %d wrong %d forged %d" % (slot, delay, played, wrong, forged))
    sys.stdout.flush()
    return 0 if played >= a.rounds and wrong == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
