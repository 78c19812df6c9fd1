#!/usr/bin/env python3
"""Writes the hand-made seed inputs of bitstream_fuzz into
tests/fuzz/seeds/bitstream, and the hand-made regression inputs into
tests/fuzz/regressions/bitstream.

Each seed is the fuzz target's knob header followed by a few small frames
with deterministic side information and silent main data.  The frames cover
the table corners: the shortest MPEG-2 and MPEG-2.5 Layer III frames, mono
and stereo, with and without CRC, padding, the largest Layer II frame, a
stream that is not byte-aligned and junk between frames.  Run it again only
to change the seeds; the files are committed.
"""
import os
import random
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "seeds", "bitstream")
REGRESSIONS = os.path.join(HERE, "regressions", "bitstream")

L3_KBPS = {1: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
           0: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]}
L2_KBPS = {1: [0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384],
           0: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]}
HZ = {(1, 1): [44100, 48000, 32000], (1, 0): [22050, 24000, 16000], (0, 0): [11025, 12000, 8000]}


def crc16(bits):
    crc = 0xFFFF
    for b in bits:
        top = (crc >> 15) & 1
        crc = (crc << 1) & 0xFFFF
        if top != b:
            crc ^= 0x8005
    return crc


def to_bits(data):
    return [(byte >> (7 - i)) & 1 for byte in data for i in range(8)]


def frame(rng, sync12, mpeg_id, layer, brx, srx, pad, mode, crc):
    """One frame: layer 3 or 2; returns bytes."""
    word = (0x7FF << 21) | (sync12 << 20) | (mpeg_id << 19) | ({3: 1, 2: 2}[layer] << 17)
    word |= (0 if crc else 1) << 16 | brx << 12 | srx << 10 | pad << 9 | mode << 6 | 1 << 2
    kbps = (L3_KBPS if layer == 3 else L2_KBPS)[mpeg_id][brx]
    hz = HZ[(sync12, mpeg_id)][srx]
    samples = 1152 if (layer == 2 or mpeg_id == 1) else 576
    nbytes = samples * kbps * 1000 // hz // 8 + pad
    body = bytearray(nbytes)
    struct.pack_into(">I", body, 0, word)
    side_start = 6 if crc else 4
    if layer == 3:
        mono = mode == 3
        side_bits = (136 if mono else 256) if mpeg_id else (72 if mono else 136)
        for i in range(side_bits // 8):
            body[side_start + i] = rng.randrange(256)
        if crc:
            covered = to_bits(body[2:4]) + to_bits(body[6:6 + side_bits // 8])
            struct.pack_into(">H", body, 4, crc16(covered))
    elif crc:
        struct.pack_into(">H", body, 4, rng.randrange(65536))
    return bytes(body)


def knobs(ring=0, flags=0, repeat=40, offset=0, frames_before=3, target=100, seed=0x1234):
    return struct.pack(">HBBHBBH", ring, flags, repeat, offset, frames_before, target, seed)


def shift_bits(data, k):
    """The stream delayed by k bits (k zero bits in front)."""
    bits = [0] * k + to_bits(data)
    bits += [0] * (-len(bits) % 8)
    return bytes(sum(b << (7 - i) for i, b in enumerate(bits[j:j + 8])) for j in range(0, len(bits), 8))


def main():
    rng = random.Random(7)
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        # No stream at all, repositioned at the start and mid-way.
        "empty_stream": knobs(flags=0x0B, repeat=0),
        # MPEG-1 Layer III 128 kbit/s 44.1 kHz joint stereo, CRC, padded.
        "l3_mpeg1_crc_padded": knobs(flags=0x10, repeat=30) + frame(rng, 1, 1, 3, 9, 0, 1, 1, True),
        # MPEG-1 Layer III 32 kbit/s 48 kHz mono, the shortest MPEG-1 frame.
        "l3_mpeg1_mono_short": knobs(ring=1234, flags=0x20, repeat=63) + frame(rng, 1, 1, 3, 1, 1, 0, 3, False) * 2,
        # MPEG-2 Layer III 8 kbit/s 16 kHz, stereo with CRC then mono.
        "l3_mpeg2_tiny": knobs(flags=0x22, repeat=63, offset=0x4000)
        + frame(rng, 1, 0, 3, 1, 2, 0, 0, True) + frame(rng, 1, 0, 3, 1, 2, 0, 3, False),
        # MPEG-2.5 Layer III 8 kbit/s 8 kHz stereo with CRC.
        "l3_mpeg25_crc": knobs(ring=40000, flags=0x0A, repeat=50, offset=0x8000, frames_before=20)
        + frame(rng, 0, 0, 3, 1, 2, 0, 1, True),
        # MPEG-1 Layer II 384 kbit/s 32 kHz padded: the largest frame there is.
        "l2_largest": knobs(flags=0x30, repeat=10) + frame(rng, 1, 1, 2, 14, 2, 1, 0, False),
        # A Layer III stream 3 bits off byte alignment.
        "l3_unaligned": knobs(flags=0x20, repeat=1)
        + shift_bits(b"".join(frame(rng, 1, 0, 3, 2, 2, 0, 1, True) for _ in range(40)), 3),
        # Frames separated by junk, with a false sync and a run of 0xFF.
        "l3_junk": knobs(flags=0x24, repeat=20)
        + b"\x00\x12" + frame(rng, 1, 1, 3, 1, 2, 0, 3, True) + b"\xff\xfb\x00" + b"\xff" * 9
        + frame(rng, 1, 1, 3, 1, 2, 0, 3, True) + bytes(rng.randrange(256) for _ in range(37)),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)

    # Inputs that once found a fault; see regressions/README.md.
    rng = random.Random(11)
    mpeg1 = [frame(rng, 1, 1, 3, 9, 0, i % 3 == 0, 1, False) for i in range(64)]
    regressions = {
        # MPEG-2.5 Layer II 160 kbit/s 8 kHz: a 23040-bit frame.
        "mpeg25_layer2_frame_longer_than_buffers": knobs(flags=0x30, repeat=12)
        + frame(rng, 0, 0, 2, 14, 2, 0, 0, False),
        # 192 Layer III frames of 128 kbit/s with 16 bytes of junk holding an
        # MPEG-2.5 Layer II header after the 13th, where the reader has
        # 16000..23048 bits ahead: the loop ends there.
        "junk_mpeg25_layer2_header_stops_scan": knobs(flags=0x30, repeat=0)
        + b"".join((mpeg1 * 3)[:13]) + b"\xff\xe5\xe8\x04" + bytes(12) + b"".join((mpeg1 * 3)[13:]),
        # MPEG-1 Layer II 384 kbit/s 32 kHz padded frames, 5 bits off byte
        # alignment: 1730 bytes each.
        "largest_layer2_frame_unaligned": knobs(flags=0x30, repeat=0)
        + shift_bits(frame(rng, 1, 1, 2, 14, 2, 1, 0, False) * 4, 5),
        # 20 Layer III frames of 128 kbit/s, 5 bits off byte alignment, the
        # last one ending 3 bits before the end of the file.
        "unaligned_last_frame_dropped": knobs(flags=0x30, repeat=0) + shift_bits(b"".join(mpeg1[:20]), 5),
        # 24 Layer III frames of 128 kbit/s, each followed by 1700 bytes of zeros.
        "junk_after_frame_overwrites_it": knobs(flags=0x30, repeat=0)
        + b"".join(f + bytes(1700) for f in mpeg1[:24]),
    }
    os.makedirs(REGRESSIONS, exist_ok=True)
    for name, data in regressions.items():
        with open(os.path.join(REGRESSIONS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
