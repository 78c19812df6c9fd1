#!/usr/bin/env python3
"""Writes the hand-made seed inputs of peak_cache_fuzz into
tests/fuzz/seeds/peak_cache.

Each seed is the fuzz target's knob header (knob byte, frame count) followed
by a cache file as the program writes it: for the target's fixed key and
for a key of its own, with no frames and a few, read from memory and as a
file, one whose checksum the target sets itself, and one file of the former
layout (version 1, 64 bytes of header),
which is refused.  Run it again only to change the seeds; the files are
committed.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "seeds", "peak_cache")

# Knob bits of peak_cache_fuzz.cpp.
COUNT_FROM_LENGTH, KEY_FROM_HEADER, THROUGH_FILE, FIX_CHECKSUM = 1, 2, 4, 8

# The fixed key of peak_cache_fuzz.cpp (SeedKey): device, inode, size,
# modification time, status change time, fingerprint.
SEED_KEY = (0x801, 0x1234, 4000000, (1700000000, 250000000), (1700000100, 5), 0x0123456789ABCDEF)
OTHER_KEY = (0xFD00, 0x99887766, 57601043, (1765700000, 999999999), (1765700001, 0), 0xFEDCBA9876543210)


def fnv1a32(data):
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def figures(pairs):
    return b"".join(struct.pack("<ff", peak, rms) for peak, rms in pairs)


def cache_file(key, pairs):
    device, inode, size, (ms, mns), (cs, cns), fingerprint = key
    body = figures(pairs)
    header = (b"MRVPEAKS" + struct.pack("<II", 2, len(pairs)) + struct.pack("<QQQqq", device, inode, size, ms, mns)
              + struct.pack("<II", fnv1a32(body), 0) + struct.pack("<qqQ", cs, cns, fingerprint))
    assert len(header) == 88
    return header + body


def former_file(key, pairs):
    device, inode, size, (ms, mns), _, _ = key
    body = figures(pairs)
    return (b"MRVPEAKS" + struct.pack("<II", 1, len(pairs)) + struct.pack("<QQQqq", device, inode, size, ms, mns)
            + struct.pack("<II", fnv1a32(body), 0) + body)


def knobs(flags, count):
    return bytes([flags]) + struct.pack("<H", count)


FOUR = [(0.0, 0.0), (0.5, 0.25), (1.0, 0.70710677), (0.125, 0.0625)]
SEEDS = {
    "seed_key_four": knobs(0, 4) + cache_file(SEED_KEY, FOUR),
    "seed_key_four_file": knobs(THROUGH_FILE | COUNT_FROM_LENGTH, 0) + cache_file(SEED_KEY, FOUR),
    "seed_key_none": knobs(COUNT_FROM_LENGTH, 0) + cache_file(SEED_KEY, []),
    "header_key_three": knobs(KEY_FROM_HEADER | COUNT_FROM_LENGTH | THROUGH_FILE, 0)
    + cache_file(OTHER_KEY, [(0.03125, 0.01), (0.999, 0.5), (1.0, 1.0)]),
    "header_key_fixed_checksum": knobs(KEY_FROM_HEADER | COUNT_FROM_LENGTH | FIX_CHECKSUM, 0)
    + cache_file(OTHER_KEY, [(0.25, 0.125), (0.75, 0.5)]),
    "former_layout": knobs(0, 4) + former_file(SEED_KEY, FOUR),
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
