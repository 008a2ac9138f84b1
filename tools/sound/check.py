#!/usr/bin/env python3
"""Checks the generated sounds: length, peak and RMS of every file, the seam of
every music loop, and the total size of the audio folder.

usage: check.py AUDIODIR      (exits 1 when a limit is broken)
"""

import math
import os
import subprocess
import sys
import tempfile

from synth import read_wav

SFX_MAX_S = 0.6
OR_MAX_S = 0.4
TOTAL_MAX_BYTES = 3 * 1024 * 1024


def decode(path, tmp):
    dst = os.path.join(tmp, "decoded.wav")
    subprocess.run(["sox", "-R", "-D", path, "-b", "16", dst], check=True)
    return read_wav(dst), int(subprocess.run(["soxi", "-r", dst], check=True, capture_output=True,
                                            text=True).stdout)


def db(v):
    return 20.0 * math.log10(v) if v > 0 else -200.0


def seam_ratio(ch):
    """Jump from the last sample to the first, against the largest step inside the file."""
    steps = sorted(abs(ch[i + 1] - ch[i]) for i in range(len(ch) - 1))
    typical = steps[int(len(steps) * 0.99)]
    return abs(ch[0] - ch[-1]), typical


def main():
    root = sys.argv[1]
    problems = []
    total = 0
    with tempfile.TemporaryDirectory() as tmp:
        for sub in ("sfx", "voice", "music"):
            for name in sorted(os.listdir(os.path.join(root, sub))):
                path = os.path.join(root, sub, name)
                total += os.path.getsize(path)
                chans, rate = decode(path, tmp)
                dur = len(chans[0]) / rate
                pk = max(max(abs(v) for v in ch) for ch in chans)
                r = math.sqrt(sum(sum(v * v for v in ch) for ch in chans) / (len(chans) * len(chans[0])))
                line = "%-6s %-14s %d ch %5d Hz %7.3f s  peak %6.1f dBFS  rms %6.1f dBFS" % (
                    sub, name, len(chans), rate, dur, db(pk), db(r))
                if sub == "music":
                    worst = 0.0
                    for ch in chans:
                        jump, typical = seam_ratio(ch)
                        worst = max(worst, jump / typical)
                    line += "  seam %.2f of a p99 step" % worst
                    if worst > 1.0:
                        problems.append("%s: the loop seam jumps more than the music does" % name)
                if sub == "sfx" and dur >= SFX_MAX_S:
                    problems.append("%s: longer than %.1f s" % (name, SFX_MAX_S))
                if name == "or.ogg" and dur >= OR_MAX_S:
                    problems.append("or.ogg: longer than %.1f s" % OR_MAX_S)
                print(line)
        for name in os.listdir(root):
            if os.path.isfile(os.path.join(root, name)):
                total += os.path.getsize(os.path.join(root, name))
    print("total %.2f MB" % (total / 1048576.0))
    if total > TOTAL_MAX_BYTES:
        problems.append("assets/audio is over 3 MB")
    for p in problems:
        print("PROBLEM:", p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
