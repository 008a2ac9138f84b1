#!/usr/bin/env python3
"""Vestalo's sound effects: short mono 44100 Hz 16-bit WAVs peaking at -3 dBFS.

usage: sfx.py OUTDIR
Every effect has its own fixed random seed, so the files come out identical
on every run.
"""

import math
import os
import random
import sys

from synth import (SR, add_into, exp_decay, exp_ramp, fade, fm, karplus, lowpass1,
                   midi_hz, mul, noise, normalise, osc, ramp, scale, secs, svf,
                   write_wav, zeros, adsr, highpass1)

PEAK_DB = -3.0


def blip(f0, f1, dur, t60, shape="sine", attack=0.002):
    n = secs(dur)
    return mul(osc(n, exp_ramp(n, f0, f1), shape), exp_decay(n, t60, attack))


def bell(f, dur, t60, index=1.5, ratio=3.5):
    n = secs(dur)
    idx = [index * e for e in exp_decay(n, t60 * 0.5, 0.001)]
    return mul(fm(n, f, ratio, idx), exp_decay(n, t60, 0.0015))


def click(rng):
    # a small, dry UI tick: a bright sine ping over a filtered noise tap
    n = secs(0.07)
    s = mul(osc(n, 2100.0, "sine"), exp_decay(n, 0.025, 0.0008))
    add_into(s, mul(osc(n, 1050.0, "tri"), exp_decay(n, 0.04, 0.001)), 0, 0.5)
    add_into(s, mul(svf(noise(n, rng), 4000, q=1.0, mode="bp"), exp_decay(n, 0.006, 0.0005)), 0, 0.6)
    return s


def play(rng):
    # the big play button: a quick rising major arpeggio with a sparkle on top
    n = secs(0.55)
    s = zeros(n)
    for k, m in enumerate((72, 76, 79, 84)):
        note = bell(midi_hz(m), 0.55 - k * 0.055, 0.35, index=1.2, ratio=1.0)
        add_into(note, mul(osc(len(note), midi_hz(m), "square", pw=0.3),
                           exp_decay(len(note), 0.12, 0.002)), 0, 0.12)
        add_into(s, note, secs(k * 0.055), 0.6 if k < 3 else 0.8)
    for k in range(5):
        add_into(s, bell(midi_hz(96 + rng.choice((0, 4, 7, 12))), 0.2, 0.12, 0.8, 3.0),
                 secs(0.22 + 0.04 * k), 0.12)
    return s


def tap_side(rng):
    # a soft rising "bloop" when a side is chosen
    s = blip(420.0, 880.0, 0.16, 0.1)
    add_into(s, blip(840.0, 1760.0, 0.16, 0.05), 0, 0.2)
    return s


def land(rng):
    # sparkly thud: a round low thump plus a shower of tiny bells
    n = secs(0.55)
    s = zeros(n)
    thump = mul(osc(secs(0.3), exp_ramp(secs(0.3), 180.0, 55.0), "sine"), exp_decay(secs(0.3), 0.22, 0.002))
    add_into(s, thump, 0, 1.0)
    soft = mul(lowpass1(noise(secs(0.08), rng), 900), exp_decay(secs(0.08), 0.05, 0.001))
    add_into(s, soft, 0, 0.35)
    scale_notes = (84, 88, 91, 93, 96, 100)
    for k in range(7):
        m = scale_notes[rng.randrange(len(scale_notes))]
        add_into(s, bell(midi_hz(m), 0.3, 0.2, 1.0, 3.0), secs(0.03 + 0.035 * k + 0.01 * rng.random()),
                 0.22 * (1.0 - k / 10.0))
    return s


def pop(rng):
    # bubble pop: a very fast upward pitch flick with a wet click
    s = blip(350.0, 1500.0, 0.11, 0.04, attack=0.001)
    n = len(s)
    add_into(s, mul(svf(noise(n, rng), 2500, q=1.5, mode="bp"), exp_decay(n, 0.012, 0.0005)), 0, 0.5)
    return s


def camera(rng):
    # shutter: a first click, the blade rush, a second click
    n = secs(0.32)
    s = zeros(n)

    def tick(t60, fc, amp):
        m = secs(0.06)
        return scale(mul(svf(noise(m, rng), fc, q=1.6, mode="bp"), exp_decay(m, t60, 0.0005)), amp)

    add_into(s, tick(0.02, 3200, 1.0), 0)
    add_into(s, mul(osc(secs(0.03), 900.0, "square"), exp_decay(secs(0.03), 0.015, 0.0005)), 0, 0.12)
    rush = mul(svf(noise(secs(0.09), rng), 5000, q=0.7, mode="bp"),
               [math.sin(math.pi * i / secs(0.09)) ** 2 for i in range(secs(0.09))])
    add_into(s, rush, secs(0.015), 0.35)
    add_into(s, tick(0.03, 2400, 0.9), secs(0.11))
    for t, f in ((0.0, 220.0), (0.11, 170.0)):      # the body's little clunk
        m = secs(0.07)
        add_into(s, mul(osc(m, f, "sine"), exp_decay(m, 0.05, 0.001)), secs(t), 0.5)
    add_into(s, mul(osc(secs(0.04), 600.0, "square"), exp_decay(secs(0.04), 0.02, 0.0005)), secs(0.11), 0.1)
    return s


def heart_tap(rng):
    # cute burst: two quick rising notes and a shimmer
    n = secs(0.3)
    s = zeros(n)
    add_into(s, blip(660.0, 990.0, 0.12, 0.08), 0, 0.8)
    add_into(s, bell(midi_hz(88), 0.25, 0.15, 1.0, 1.0), secs(0.05), 0.6)
    add_into(s, bell(midi_hz(95), 0.2, 0.1, 0.8, 3.0), secs(0.09), 0.25)
    return s


def whoosh(rng):
    # air rush: noise through a band that sweeps up and back down
    n = secs(0.45)
    sweep = [400.0 * (8.0 ** math.sin(math.pi * (i / n) ** 0.8)) for i in range(n)]
    s = svf(noise(n, rng), sweep, q=1.4, mode="bp")
    env = [math.sin(math.pi * (i / n) ** 0.7) ** 2 for i in range(n)]
    return mul(s, env)


def sparkle(rng):
    # a twinkle: a short run of high bell notes from a pentatonic scale
    n = secs(0.56)
    s = zeros(n)
    notes = (88, 91, 93, 96, 98, 100, 103)
    t = 0.0
    for k in range(6):
        m = notes[min(len(notes) - 1, k + rng.randrange(2))]
        add_into(s, bell(midi_hz(m), 0.3, 0.18, 1.2, 3.0), secs(t), 0.35)
        t += 0.045 + 0.015 * rng.random()
    return s


def grow(rng):
    # the bubble swells: a short rising wobble
    n = secs(0.22)
    f = [300.0 * (3.0 ** (i / n)) for i in range(n)]
    s = osc(n, f, "tri", vib_rate=18.0, vib_depth=0.03)
    s = lowpass1(s, 2500)
    env = mul(adsr(n, 0.02, 0.05, 0.9, 0.08), exp_decay(n, 0.35, 0.001))
    return mul(s, env)


def touch(rng):
    # the answer to any touch on the stage: a soft, short water-drop "plip"
    s = blip(620.0, 980.0, 0.09, 0.035)
    add_into(s, blip(1240.0, 1960.0, 0.09, 0.02), 0, 0.12)
    return lowpass1(s, 3000)


EFFECTS = [
    ("click", click, 0.004, 0.02),
    ("play", play, 0.003, 0.06),
    ("tap_side", tap_side, 0.004, 0.03),
    ("land", land, 0.003, 0.08),
    ("pop", pop, 0.002, 0.02),
    ("camera", camera, 0.002, 0.05),
    ("heart_tap", heart_tap, 0.003, 0.05),
    ("whoosh", whoosh, 0.01, 0.05),
    ("sparkle", sparkle, 0.003, 0.08),
    ("grow", grow, 0.01, 0.03),
    ("touch", touch, 0.003, 0.03),
]


# Soft saturation drive for effects whose few sharp peaks would leave them
# far quieter than the rest at the same peak: the shutter's clicks are so
# short that, peak-normalised alone, it sat some 9 dB (RMS) under the heart
# tap and the music it plays over. tanh(drive * x) lifts its body to about
# -18.5 dB RMS, level with the other effects.
SATURATE = {"camera": 3.5}


def saturate(x, drive):
    x = normalise(x, 0.0)
    t = math.tanh(drive)
    return [math.tanh(drive * v) / t for v in x]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    for seed, (name, fn, fin, fout) in enumerate(EFFECTS):
        rng = random.Random(1000 + seed)
        s = fade(fn(rng), fin, fout)
        if name in SATURATE:
            s = saturate(s, SATURATE[name])
        s = normalise(s, PEAK_DB)
        write_wav(os.path.join(out, name + ".wav"), [s])
        print("%-10s %.3f s" % (name, len(s) / SR))


if __name__ == "__main__":
    main()
