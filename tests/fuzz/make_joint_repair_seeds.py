#!/usr/bin/env python3
"""Writes the seed inputs of joint_repair_fuzz into
tests/fuzz/seeds/joint_repair from lame's output, made here with sox and
lame.

Each seed is the target's knob header (which frame: 0, the last; the count
for ReadMainDataBefore) followed by the first few frames of a short
encoding, cut after the first frame whose main data begins in the frames in
front of it, so the seeds stay a few hundred bytes.  One seed per version
(MPEG-1, MPEG-2 with CRC, MPEG-2.5) and one at the highest bit rate, where a
frame has no room to grow.  Run it again only to change the seeds; the
files are committed.
"""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "seeds", "joint_repair")

L3_KBPS = {1: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
           0: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]}
HZ = {(1, 1): [44100, 48000, 32000], (1, 0): [22050, 24000, 16000], (0, 0): [11025, 12000, 8000]}


def frames(data):
    """(offset, length, mainDataBegin) of the Layer III frames back to back from byte 0."""
    at, out = 0, []
    while at + 4 <= len(data):
        (word,) = struct.unpack_from(">I", data, at)
        if word >> 21 != 0x7FF or (word >> 17) & 3 != 1:
            break
        sync12, mpeg_id = (word >> 20) & 1, (word >> 19) & 1
        crc = not (word >> 16) & 1
        kbps = L3_KBPS[mpeg_id][(word >> 12) & 15]
        hz = HZ[(sync12, mpeg_id)][(word >> 10) & 3]
        n = (144 if mpeg_id else 72) * kbps * 1000 // hz + ((word >> 9) & 1)
        side = at + 4 + (2 if crc else 0)
        begin = (data[side] << 1 | data[side + 1] >> 7) if mpeg_id else data[side]
        out.append((at, n, begin))
        at += n
    return out


def encode(tmp, name, sox_args, lame_args):
    wav, mp3 = os.path.join(tmp, name + ".wav"), os.path.join(tmp, name + ".mp3")
    rate, channels, effects = sox_args[0], sox_args[1], sox_args[2:]
    subprocess.run(["sox", "-R", "-n", "-r", rate, "-c", channels, "-b", "16", wav, *effects], check=True)
    subprocess.run(["lame", "--quiet", "-t", *lame_args, wav, mp3], check=True)
    with open(mp3, "rb") as f:
        return f.read()


def main():
    os.makedirs(OUT, exist_ok=True)
    cases = [
        ("mpeg1_mono_32k", ["32000", "1", "synth", "0.5", "pinknoise", "vol", "0.3"], ["-b", "32"], 0x0100),
        ("mpeg2_crc_vbr", ["22050", "2", "synth", "0.5", "sine", "300-2000", "vol", "0.5"],
         ["-V", "6", "-p"], 0x0050),
        ("mpeg25_8k", ["8000", "1", "synth", "0.5", "pinknoise", "vol", "0.3"], ["-b", "8"], 0x0020),
        ("mpeg1_320k_no_room", ["48000", "2", "synth", "0.3", "whitenoise", "vol", "0.5"],
         ["-b", "320"], 0x0200),
    ]
    with tempfile.TemporaryDirectory() as tmp:
        for name, sox_args, lame_args, count in cases:
            data = encode(tmp, name, sox_args, lame_args)
            found = frames(data)
            last = next((i for i, (_, _, begin) in enumerate(found) if i > 0 and begin > 0), None)
            if last is None:
                sys.exit(f"{name}: no frame reaches back")
            end = found[last][0] + found[last][1]
            with open(os.path.join(OUT, name), "wb") as f:
                f.write(struct.pack(">BH", 0, count) + data[:end])
            print(f"{name}: {last + 1} frames, {end} bytes, the last reaching back {found[last][2]}")


if __name__ == "__main__":
    main()
