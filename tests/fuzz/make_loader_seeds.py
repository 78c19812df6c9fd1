#!/usr/bin/env python3
"""Writes the hand-made seed inputs of loader_fuzz into tests/fuzz/seeds/loader,
and its hand-made regression inputs into tests/fuzz/regressions/loader.

Each seed is the fuzz target's knob header (flags, format capacity, small
marker capacity, ring size) followed by a small file: a raw stream, RIFF
WAVE files with an MPEG format description (tags 0x0050 and 0x0055, full
and short 'fmt ' chunks) with and without an index chunk ('syn1' records of
24 bytes, 'sync' records of 20), 'mark' and other chunks, odd sizes with
pad bytes, the writer's alignment spaces, a RIFF "MPEG" form, and files
whose sizes and records point past their end.  The frames come from
make_seeds.py.  Run it again only to change the seeds; the files are
committed.
"""
import os
import random
import struct

from make_seeds import frame, shift_bits

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "seeds", "loader")
REGRESSIONS = os.path.join(HERE, "regressions", "loader")

# Knob flags of loader_fuzz.cpp.
FORMAT_BUFFER, LEAVE, MPEG_FORM, NO_MARKERS, SMALL_MARKERS, RIFF_EXPORT = 1, 2, 4, 8, 16, 32


def knobs(flags=0, format_capacity=40, small_markers=108, ring=0):
    return bytes([flags, format_capacity, small_markers, ring])


def chunk(cid, payload, declared=None):
    size = len(payload) if declared is None else declared
    return cid + struct.pack("<I", size) + payload + (b"\x00" if len(payload) % 2 else b"")


def riff(form, body, declared=None):
    size = 4 + len(body) if declared is None else declared
    return b"RIFF" + struct.pack("<I", size) + form + body


def align4(offset):
    """The writer's alignment spaces before a chunk at `offset`."""
    return b" " * (-offset % 4)


def mpeg_format(channels, rate, kbps, layer_word, flags):
    """The 40-byte format description with tag 0x0050."""
    fmt = struct.pack("<HHIIHHH", 0x0050, channels, rate, kbps * 125, 144000 * kbps // rate, 0, 22)
    fmt += struct.pack("<HIHHHH", layer_word, kbps * 1000, 8 if channels == 1 else 1, 1, 1, flags)
    return fmt + bytes(40 - len(fmt))


def layer3_format(channels, rate, kbps, block):
    """The 30-byte format description with tag 0x0055."""
    fmt = struct.pack("<HHIIHHH", 0x0055, channels, rate, kbps * 125, 1, 0, 12)
    return fmt + struct.pack("<HIHHH", 1, 2, block, 1, 1393)


def records(offsets, rate, mode, kbps, ms, wide=True):
    """Index records for frames at the given byte offsets."""
    out = b""
    end = 0.0
    for off in offsets:
        end += ms
        if wide:
            out += struct.pack("<QHIHHHI", off * 8, 40, rate, mode, kbps, int(ms), int(end))
        else:
            out += struct.pack("<IHIHHHI", off * 8, 40, rate, mode, kbps, int(ms), int(end))
    return out


def marker(name, frame_number):
    """A 108-byte marker record: position and a NUL-padded name."""
    return struct.pack("<II", frame_number, 0) + name.encode().ljust(100, b"\x00")


def indexed_wave(frames, fmt, rate, mode, kbps, ms, wide=True, marks=b"", extra=b"", junk=b""):
    """A RIFF WAVE file in the writer's layout: fmt, data, index, mark, others."""
    head = chunk(b"fmt ", fmt)
    data_start = 12 + len(head) + 8
    offsets, at = [], data_start
    for f in frames:
        offsets.append(at)
        at += len(f)
    payload = b"".join(frames) + junk
    body = head + b"data" + struct.pack("<I", (len(payload) + 3) & ~3) + payload
    body += align4(12 + len(body))
    index = records(offsets, rate, mode, kbps, ms, wide)
    body += chunk(b"syn1" if wide else b"sync", index)
    body += align4(12 + len(body)) + chunk(b"mark", marks)
    body += align4(12 + len(body)) + extra
    return riff(b"WAVE", body)


def main():
    rng = random.Random(5)
    # MPEG-1 Layer III 32 kbit/s 48 kHz mono: 96 bytes, 24 ms.
    m1 = [frame(rng, 1, 1, 3, 1, 1, 0, 3, i % 4 == 0) for i in range(24)]
    # MPEG-2 Layer III 8 kbit/s 16 kHz stereo: 36 bytes, 36 ms.
    m2 = [frame(rng, 1, 0, 3, 1, 2, 0, 0, i % 2 == 0) for i in range(12)]
    two_marks = marker("intro", 3) + marker("cut here", 9)
    info = chunk(b"LIST", b"INFOINAM" + struct.pack("<I", 5) + b"seed\x00")  # odd size, pad byte

    seeds = {
        # A raw stream: scanned.
        "raw_mpeg1": knobs() + b"".join(m1[:20]),
        # Tag 0x0055 with the short format, a 'fact' chunk, no index: scanned.
        "wave55_scan": knobs(FORMAT_BUFFER | RIFF_EXPORT, format_capacity=30)
        + riff(b"WAVE", chunk(b"fmt ", layer3_format(1, 48000, 32, 96)) + chunk(b"fact", struct.pack("<I", 16 * 1152))
               + chunk(b"data", b"".join(m1[:16]))),
        # Tag 0x0050 in the writer's layout with 'syn1', two markers and a LIST chunk.
        "wave50_syn1": knobs(FORMAT_BUFFER | LEAVE | RIFF_EXPORT)
        + indexed_wave(m1[:12], mpeg_format(1, 48000, 32, 4, 0x18), 48000, 3, 32, 24.0, marks=two_marks, extra=info),
        # 'sync' records of 20 bytes, an odd 'data' payload, small marker capacity.
        "wave50_sync": knobs(FORMAT_BUFFER | SMALL_MARKERS | RIFF_EXPORT, small_markers=50)
        + indexed_wave(m1[:10], mpeg_format(1, 48000, 32, 4, 0x10), 48000, 3, 32, 24.0, wide=False,
                       marks=two_marks, junk=b"\x00"),
        # MPEG-2 frames, the writer's alignment spaces after 'data'.
        "wave50_mpeg2_spaces": knobs(RIFF_EXPORT, ring=200)
        + indexed_wave(m2, mpeg_format(2, 16000, 8, 4, 0x08), 16000, 0, 8, 36.0, marks=marker("only", 1),
                       junk=b"\x00"),
        # A RIFF "MPEG" form with markers: scanned.
        "mpeg_form": knobs(MPEG_FORM | RIFF_EXPORT)
        + riff(b"MPEG", chunk(b"data", b"".join(m1[:8])) + chunk(b"mark", marker("m", 2))),
        # Records that point past the end and between frames, sizes longer
        # than the file, the RIFF size too.
        "wave50_bad_records": knobs(FORMAT_BUFFER | LEAVE, format_capacity=63)
        + riff(b"WAVE", chunk(b"fmt ", mpeg_format(1, 48000, 32, 4, 0x10))
               + chunk(b"syn1", records([68, 164, 99999, 70, 260], 48000, 3, 32, 24.0))
               + chunk(b"data", b"".join(m1[:3]) + m1[3][:50], declared=4000), declared=9000),
        # Layer II in the format description: refused.
        "wave50_layer2": knobs(FORMAT_BUFFER)
        + riff(b"WAVE", chunk(b"fmt ", mpeg_format(1, 48000, 32, 2, 0x10)) + chunk(b"data", b"".join(m1[:4]))),
        # A 'sync' chunk before 'fmt ', a 'syn1' after it.
        "wave50_sync_first": knobs(FORMAT_BUFFER | NO_MARKERS)
        + riff(b"WAVE", chunk(b"sync", records([80], 48000, 3, 32, 24.0, wide=False))
               + chunk(b"fmt ", mpeg_format(1, 48000, 32, 4, 0x10))
               + chunk(b"syn1", records([132, 228], 48000, 3, 32, 24.0))
               + chunk(b"data", b"".join(m1[:3]))),
        # Nothing but the RIFF header.
        "riff_header_only": knobs(FORMAT_BUFFER) + riff(b"WAVE", b""),
    }
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)

    # Inputs that found a fault; see regressions/README.md.  Those the
    # fuzzer found itself are committed as it wrote them, not made here.
    def silent(bitrate_index, nbytes):
        """MPEG-1 Layer III 44.1 kHz joint stereo, zero side information and data."""
        return bytes([0xFF, 0xFB, bitrate_index << 4, 0x44]) + bytes(nbytes - 4)

    f128, f256 = silent(9, 417), silent(13, 835)
    # 74 frames, 40 bytes of junk, a 128 and a 256 kbit/s frame that no
    # frame follows (60 bytes of junk), 40 frames.  The pair lies where the
    # loader's 32000-byte ring ends after its first fill: the frame after
    # the pair is not at hand there, so the loader takes the pair; the
    # exporter's 60000-byte ring holds the whole file and passes it over.
    split = f128 * 74 + bytes(40) + f128 + f256 + bytes(60) + f128 * 40
    rng = random.Random(3)
    run = b"".join(frame(rng, 1, 1, 3, 9, 0, 0, 1, False) for _ in range(30))
    # A protected 96-byte frame A at 0 whose CRC field and side information
    # hold the header of frame B, which starts at A's byte 4 and is followed
    # by 11 frames.  The parser hands out A (the file's first bytes) and,
    # when no frame follows A, searches again from inside it and hands out
    # B too; the exporter renews A's CRC in the ring before it writes B.
    rng = random.Random(9)
    mono = [frame(rng, 1, 1, 3, 1, 1, 0, 3, False) for _ in range(12)]
    overlap = bytes([0xFF, 0xFA, 0x14, 0xC4]) + mono[0] + b"".join(mono[1:])
    # Three frames of 128 kbit/s 5 bits off the byte boundary after 3 zero
    # bytes, then 20 bytes of junk: the exporter starts at the byte that
    # holds the second frame's first bit.
    rng = random.Random(4)
    three = b"".join(frame(rng, 1, 1, 3, 9, 0, 0, 1, False) for _ in range(3))
    regressions = {
        "loader_and_exporter_disagree_after_junk": knobs(0x00, 40, 108, 0) + split,
        # 30 frames of 128 kbit/s after 3 zero bytes, 5 bits off the byte boundary.
        "exporter_unaligned_frames_unreadable": knobs(RIFF_EXPORT, 40, 108, 0) + bytes(3) + shift_bits(run, 5),
        "exporter_rewrite_breaks_overlapping_frame": knobs(RIFF_EXPORT, 40, 108, 0) + overlap,
        "exporter_unaligned_first_frame_passed_over": knobs(0, 40, 108, 0) + bytes(3)
        + shift_bits(three + bytes(20), 5),
    }
    os.makedirs(REGRESSIONS, exist_ok=True)
    for name, data in regressions.items():
        with open(os.path.join(REGRESSIONS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
