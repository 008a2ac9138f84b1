#!/usr/bin/env python3
"""Vestalo's small synthesiser.

Standard library only. It holds the building blocks (oscillators, envelopes,
noise, filters, mixing, WAV in/out) and the instruments that the sound
effects (sfx.py) and the music loops (music.py) are made of.

Signals are plain Python lists of floats in -1..1 at 44100 Hz.
"""

import math
import random
import struct
import wave

SR = 44100
TAU = 2.0 * math.pi


# ---------------------------------------------------------------- basics

def secs(t):
    """Seconds to a whole number of samples."""
    return int(round(t * SR))


def zeros(n):
    return [0.0] * n


def db_to_gain(db):
    return 10.0 ** (db / 20.0)


def midi_hz(m):
    return 440.0 * 2.0 ** ((m - 69) / 12.0)


def peak(x):
    return max((abs(v) for v in x), default=0.0)


def rms(x):
    if not x:
        return 0.0
    return math.sqrt(sum(v * v for v in x) / len(x))


def scale(x, g):
    return [v * g for v in x]


def normalise(x, peak_db):
    """Scale so the peak sits at peak_db dBFS."""
    p = peak(x)
    return x if p == 0.0 else scale(x, db_to_gain(peak_db) / p)


def add_into(dst, src, offset=0, gain=1.0):
    """Mix src into dst starting at sample offset (clipped to dst)."""
    n = min(len(src), len(dst) - offset)
    for i in range(max(0, -offset), n):
        dst[offset + i] += src[i] * gain


def mul(x, env):
    return [a * b for a, b in zip(x, env)]


def fade(x, fade_in=0.003, fade_out=0.01):
    """Raised-cosine fade at both ends so a clip never starts or stops on a click."""
    y = list(x)
    n = len(y)
    a = min(secs(fade_in), n // 2)
    r = min(secs(fade_out), n // 2)
    for i in range(a):
        y[i] *= 0.5 - 0.5 * math.cos(math.pi * i / a)
    for i in range(r):
        y[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / r)
    return y


def soft_clip(x, drive=1.0):
    """Memoryless tanh saturation, normalised so small signals keep their level."""
    return [math.tanh(v * drive) / drive for v in x]


# ---------------------------------------------------------------- envelopes

def adsr(n, a=0.005, d=0.1, s=0.7, r=0.1, gate=None):
    """ADSR over n samples. The gate (seconds) closes at `gate`, or r before the end."""
    A, D, R = max(1, secs(a)), max(1, secs(d)), max(1, secs(r))
    g = n - R if gate is None else min(n, secs(gate))
    env = [0.0] * n
    level = 0.0
    for i in range(n):
        if i < g:
            if i < A:
                level = 0.5 - 0.5 * math.cos(math.pi * i / A)
            elif i < A + D:
                u = (i - A) / D
                level = 1.0 + (s - 1.0) * (1.0 - (1.0 - u) * (1.0 - u))
            else:
                level = s
            held = level
        else:
            u = (i - g) / R
            level = held * (1.0 - u) * (1.0 - u) if u < 1.0 else 0.0
        env[i] = level
    return env


def exp_decay(n, t60, attack=0.002):
    """Percussive envelope: soft attack, exponential fall of 60 dB in t60 seconds."""
    k = math.log(1000.0) / max(1e-4, t60 * SR)
    A = max(1, secs(attack))
    out = [0.0] * n
    for i in range(n):
        e = math.exp(-k * i)
        if i < A:
            e *= 0.5 - 0.5 * math.cos(math.pi * i / A)
        out[i] = e
    return out


def ramp(n, v0, v1, curve=1.0):
    """Values from v0 to v1 over n samples (curve > 1 eases in)."""
    if n <= 1:
        return [v0] * n
    return [v0 + (v1 - v0) * (i / (n - 1)) ** curve for i in range(n)]


def exp_ramp(n, v0, v1):
    if n <= 1:
        return [v0] * n
    r = math.log(v1 / v0)
    return [v0 * math.exp(r * i / (n - 1)) for i in range(n)]


# ---------------------------------------------------------------- oscillators

def _freq_list(freq, n):
    return None if isinstance(freq, (int, float)) else freq


def _poly_blep(t, dt):
    if t < dt:
        t /= dt
        return t + t - t * t - 1.0
    if t > 1.0 - dt:
        t = (t - 1.0) / dt
        return t * t + t + t + 1.0
    return 0.0


def osc(n, freq, shape="sine", phase=0.0, pw=0.5, vib_rate=0.0, vib_depth=0.0):
    """One oscillator. freq is a number or a per-sample list (Hz).

    shape: sine, tri, saw, square (saw and square are band-limited with polyBLEP).
    vib_depth is a fraction of the frequency (0.01 = one per cent).
    """
    fl = _freq_list(freq, n)
    f0 = float(freq) if fl is None else 0.0
    out = [0.0] * n
    ph = phase % 1.0
    sin = math.sin
    for i in range(n):
        f = f0 if fl is None else fl[i]
        if vib_depth:
            f *= 1.0 + vib_depth * sin(TAU * vib_rate * i / SR)
        dt = f / SR
        if shape == "sine":
            v = sin(TAU * ph)
        elif shape == "tri":
            v = 4.0 * ph - 1.0 if ph < 0.5 else 3.0 - 4.0 * ph
        elif shape == "saw":
            v = 2.0 * ph - 1.0 - _poly_blep(ph, dt)
        else:  # square / pulse
            v = (1.0 if ph < pw else -1.0) + _poly_blep(ph, dt) - _poly_blep((ph - pw) % 1.0, dt)
        out[i] = v
        ph += dt
        if ph >= 1.0:
            ph -= 1.0
    return out


def fm(n, fc, ratio, index_env, fb=0.0):
    """Two-operator FM: a sine carrier at fc modulated by a sine at fc*ratio.
    index_env is a per-sample list of modulation indices."""
    out = [0.0] * n
    sin = math.sin
    wc = TAU * fc / SR
    wm = TAU * fc * ratio / SR
    prev = 0.0
    for i in range(n):
        m = sin(wm * i + fb * prev)
        prev = m
        out[i] = sin(wc * i + index_env[i] * m)
    return out


def noise(n, rng):
    u = rng.random
    return [2.0 * u() - 1.0 for _ in range(n)]


def karplus(n, freq, rng, damping=0.996, brightness=0.5):
    """Plucked string (Karplus-Strong) with a one-zero averaging loop filter."""
    period = max(2, int(round(SR / freq)))
    buf = [(2.0 * rng.random() - 1.0) for _ in range(period)]
    # soften the initial burst a little for a rounder pluck
    for _ in range(2):
        buf = [(buf[i] + buf[i - 1]) * 0.5 for i in range(period)]
    out = [0.0] * n
    idx = 0
    a = brightness
    for i in range(n):
        cur = buf[idx]
        nxt = buf[(idx + 1) % period]
        out[i] = cur
        buf[idx] = damping * (a * cur + (1.0 - a) * nxt)
        idx = (idx + 1) % period
    return out


# ---------------------------------------------------------------- filters

def lowpass1(x, cutoff):
    """One-pole low-pass."""
    a = 1.0 - math.exp(-TAU * cutoff / SR)
    y, s = [0.0] * len(x), 0.0
    for i, v in enumerate(x):
        s += a * (v - s)
        y[i] = s
    return y


def highpass1(x, cutoff):
    lp = lowpass1(x, cutoff)
    return [a - b for a, b in zip(x, lp)]


def svf(x, cutoff, q=0.707, mode="lp"):
    """State-variable filter (trapezoidal). cutoff is a number or a per-sample list.
    mode: lp, bp, hp."""
    n = len(x)
    cl = None if isinstance(cutoff, (int, float)) else cutoff
    k = 1.0 / q
    ic1 = ic2 = 0.0
    y = [0.0] * n

    def coeffs(fc):
        fc = min(max(fc, 10.0), SR * 0.45)
        g = math.tan(math.pi * fc / SR)
        a1 = 1.0 / (1.0 + g * (g + k))
        return g, a1, g * a1, g * g * a1

    g, a1, a2, a3 = coeffs(cutoff if cl is None else cl[0])
    for i in range(n):
        if cl is not None and (i & 15) == 0:
            g, a1, a2, a3 = coeffs(cl[i])
        v0 = x[i]
        v3 = v0 - ic2
        v1 = a1 * ic1 + a2 * v3
        v2 = ic2 + a2 * ic1 + a3 * v3
        ic1 = 2.0 * v1 - ic1
        ic2 = 2.0 * v2 - ic2
        if mode == "lp":
            y[i] = v2
        elif mode == "bp":
            y[i] = v1
        else:
            y[i] = v0 - k * v1 - v2
    return y


# ---------------------------------------------------------------- WAV in/out

def write_wav(path, channels, sr=SR):
    """channels: list of equally long float lists (1 = mono, 2 = stereo)."""
    n = len(channels[0])
    frames = bytearray()
    pack = struct.pack
    for i in range(n):
        for ch in channels:
            v = max(-1.0, min(1.0, ch[i]))
            frames += pack("<h", int(round(v * 32767.0)))
    with wave.open(path, "wb") as w:
        w.setnchannels(len(channels))
        w.setsampwidth(2)
        w.setframerate(sr)
        w.writeframes(bytes(frames))


def read_wav(path):
    with wave.open(path, "rb") as w:
        nch, width, n = w.getnchannels(), w.getsampwidth(), w.getnframes()
        assert width == 2, "16-bit WAV expected"
        data = w.readframes(n)
    vals = struct.unpack("<%dh" % (n * nch), data)
    return [[v / 32768.0 for v in vals[c::nch]] for c in range(nch)]


# ---------------------------------------------------------------- instruments
# Each instrument takes (freq, gate seconds, velocity 0..1, rng) and returns a
# mono list including its own release tail.

def inst_musicbox(f, gate, vel, rng):
    n = secs(1.6)
    out = zeros(n)
    for ratio, amp, t60 in ((1.0, 1.0, 1.5), (2.0, 0.18, 0.7), (5.43, 0.07, 0.18), (8.9, 0.03, 0.06)):
        if f * ratio < SR * 0.45:
            add_into(out, mul(osc(n, f * ratio, "sine", phase=rng.random()), exp_decay(n, t60, 0.0015)), 0, amp)
    return scale(out, 0.5 * vel)


def inst_pluck(f, gate, vel, rng):
    n = secs(gate + 0.5)
    s = karplus(n, f, rng, damping=0.994)
    s = lowpass1(s, 3500)
    return scale(mul(s, adsr(n, 0.002, 0.05, 1.0, 0.25, gate=gate + 0.2)), 0.6 * vel)


def inst_softbass(f, gate, vel, rng):
    n = secs(gate + 0.12)
    s = osc(n, f, "sine")
    add_into(s, osc(n, f, "tri"), 0, 0.25)
    add_into(s, osc(n, 2 * f, "sine"), 0, 0.12)
    return scale(mul(s, adsr(n, 0.012, 0.2, 0.75, 0.1, gate=gate)), 0.55 * vel)


def inst_sawbass(f, gate, vel, rng):
    n = secs(gate + 0.06)
    s = osc(n, f, "saw")
    add_into(s, osc(n, f * 0.5, "sine"), 0, 0.6)
    cut = [200.0 + 1400.0 * e for e in exp_decay(n, 0.25, 0.001)]
    s = svf(s, cut, q=1.1)
    return scale(mul(s, adsr(n, 0.004, 0.12, 0.8, 0.05, gate=gate)), 0.55 * vel)


def inst_pad(f, gate, vel, rng):
    n = secs(gate + 0.35)
    s = zeros(n)
    for det in (-0.006, 0.0, 0.0065):
        add_into(s, osc(n, f * (1.0 + det), "saw", phase=rng.random()), 0, 0.33)
    s = svf(s, 1400.0, q=0.8)
    return scale(mul(s, adsr(n, 0.06, 0.3, 0.8, 0.3, gate=gate)), 0.35 * vel)


def inst_bell(f, gate, vel, rng):
    """FM bell-piano: bright onset that mellows."""
    n = secs(min(gate, 0.6) + 0.7)
    idx = [0.3 + 2.2 * e for e in exp_decay(n, 0.5, 0.001)]
    s = fm(n, f, 1.0, idx)
    add_into(s, fm(n, f * 2.0, 3.5, scale(idx, 0.4)), 0, 0.15)
    env = mul(exp_decay(n, 1.4, 0.002), adsr(n, 0.001, 0.01, 1.0, 0.2, gate=min(gate, 0.6) + 0.4))
    return scale(mul(s, env), 0.42 * vel)


def inst_marimba(f, gate, vel, rng):
    n = secs(0.9)
    s = mul(osc(n, f, "sine"), exp_decay(n, 0.85, 0.002))
    add_into(s, mul(osc(n, f * 3.93, "sine"), exp_decay(n, 0.09, 0.0008)), 0, 0.25)
    add_into(s, mul(osc(n, f * 9.2, "sine"), exp_decay(n, 0.03, 0.0005)), 0, 0.08)
    return scale(s, 0.6 * vel)


def inst_stab(f, gate, vel, rng):
    n = secs(gate + 0.08)
    s = osc(n, f, "square", pw=0.35)
    add_into(s, osc(n, f * 1.004, "square", pw=0.5), 0, 0.5)
    cut = [600.0 + 2600.0 * e for e in exp_decay(n, 0.2, 0.001)]
    s = svf(s, cut, q=0.9)
    return scale(mul(s, adsr(n, 0.003, 0.08, 0.5, 0.06, gate=gate)), 0.22 * vel)


def inst_whistle(f, gate, vel, rng):
    n = secs(gate + 0.1)
    s = osc(n, f, "sine", vib_rate=5.5, vib_depth=0.006)
    add_into(s, osc(n, 2 * f, "sine"), 0, 0.06)
    breath = svf(noise(n, rng), f * 1.5, q=2.0, mode="bp")
    add_into(s, breath, 0, 0.08)
    return scale(mul(s, adsr(n, 0.025, 0.1, 0.85, 0.09, gate=gate)), 0.38 * vel)


# percussion: frequency is ignored

def drum_kick(f, gate, vel, rng, hard=True):
    n = secs(0.35)
    fr = [45.0 + (150.0 if hard else 90.0) * math.exp(-i / (0.03 * SR)) for i in range(n)]
    s = mul(osc(n, fr, "sine"), exp_decay(n, 0.32 if hard else 0.22, 0.001))
    click = mul(lowpass1(noise(n, rng), 3000), exp_decay(n, 0.008, 0.0005))
    add_into(s, click, 0, 0.25 if hard else 0.08)
    return scale(s, 0.9 * vel)


def drum_softkick(f, gate, vel, rng):
    return drum_kick(f, gate, vel, rng, hard=False)


def drum_snare(f, gate, vel, rng):
    n = secs(0.25)
    body = mul(osc(n, [190.0 * (1 + 0.5 * math.exp(-i / 400.0)) for i in range(n)], "sine"),
               exp_decay(n, 0.08, 0.001))
    sn = mul(svf(noise(n, rng), 3500, q=0.7, mode="bp"), exp_decay(n, 0.16, 0.001))
    add_into(body, sn, 0, 0.9)
    return scale(body, 0.55 * vel)


def drum_clap(f, gate, vel, rng):
    n = secs(0.3)
    src = svf(noise(n, rng), 1400, q=1.2, mode="bp")
    env = zeros(n)
    for off in (0.0, 0.010, 0.021):
        add_into(env, exp_decay(n, 0.03, 0.0008), secs(off), 0.8)
    add_into(env, exp_decay(n, 0.2, 0.001), secs(0.03), 0.55)
    return scale(mul(src, env), 1.0 * vel)


def drum_hat(f, gate, vel, rng, t60=0.045):
    n = secs(t60 + 0.03)
    s = svf(noise(n, rng), 8000, q=0.9, mode="hp")
    return scale(mul(s, exp_decay(n, t60, 0.0008)), 0.35 * vel)


def drum_openhat(f, gate, vel, rng):
    return drum_hat(f, gate, vel, rng, t60=0.28)


def drum_shaker(f, gate, vel, rng):
    n = secs(0.09)
    s = svf(noise(n, rng), 6000, q=0.8, mode="bp")
    env = [math.sin(math.pi * (i / n)) ** 3 for i in range(n)]
    return scale(mul(s, env), 0.3 * vel)


def drum_tamb(f, gate, vel, rng):
    n = secs(0.16)
    s = svf(noise(n, rng), 7500, q=1.5, mode="bp")
    jingle = zeros(n)
    for off in (0.0, 0.012, 0.025):
        add_into(jingle, exp_decay(n, 0.07, 0.0008), secs(off), 0.6)
    return scale(mul(s, jingle), 0.45 * vel)


def drum_wood(f, gate, vel, rng):
    n = secs(0.12)
    s = mul(osc(n, 1250.0, "sine"), exp_decay(n, 0.05, 0.0008))
    add_into(s, mul(osc(n, 2900.0, "sine"), exp_decay(n, 0.015, 0.0005)), 0, 0.3)
    return scale(s, 0.35 * vel)


INSTRUMENTS = {
    "musicbox": inst_musicbox, "pluck": inst_pluck, "softbass": inst_softbass,
    "sawbass": inst_sawbass, "pad": inst_pad, "bell": inst_bell, "marimba": inst_marimba,
    "stab": inst_stab, "whistle": inst_whistle,
    "kick": drum_kick, "softkick": drum_softkick, "snare": drum_snare, "clap": drum_clap,
    "hat": drum_hat, "openhat": drum_openhat, "shaker": drum_shaker, "tamb": drum_tamb,
    "wood": drum_wood,
}
