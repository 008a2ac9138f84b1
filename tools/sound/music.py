#!/usr/bin/env python3
"""Vestalo's music loops, rendered with synth.py.

usage: music.py OUTDIR [NAME ...]

For each song it writes OUTDIR/NAME.wav: stereo 44100 Hz, an exact whole
number of bars, made to loop without a seam:
  * notes are rendered into a buffer one bar longer than the loop, and that
    extra bar (the release tails of the last notes) is folded onto the start;
  * the reverb send is run through sox over two copies of the loop and the
    second copy is kept, so the reverb tail of the end rings into the start;
  * every gain curve (the dance pads' pumping) repeats with the beat.
The peak is set to PEAK_DB and the RMS of all songs is matched to
TARGET_RMS_DB where the peak allows it.
Every song has its own fixed random seed.
"""

import math
import os
import random
import subprocess
import sys
import tempfile

from synth import (SR, INSTRUMENTS, add_into, db_to_gain, midi_hz, peak, read_wav,
                   rms, soft_clip, write_wav, zeros)

PEAK_DB = -6.3
TARGET_RMS_DB = -18.0

# chord tables: semitones above the root
MAJ, MIN = (0, 4, 7), (0, 3, 7)
NOTE = {"C": 0, "C#": 1, "Db": 1, "D": 2, "Eb": 3, "E": 4, "F": 5, "F#": 6,
        "Gb": 6, "G": 7, "Ab": 8, "A": 9, "Bb": 10, "B": 11}


def n(name, octave):
    """Note name and octave to a MIDI number (C4 = 60)."""
    return 12 * (octave + 1) + NOTE[name]


def chord(name):
    """'Am' -> (root pitch class, intervals)."""
    if name.endswith("m"):
        return NOTE[name[:-1]], MIN
    return NOTE[name], MAJ


def mel(text, octave_shift=0):
    """Melody shorthand for one bar: 'E5:0:.5 G5:.5:.5 ...' = note:beat:beats."""
    out = []
    for tok in text.split():
        name, beat, dur = tok.split(":")
        pitch_name, octave = name[:-1], int(name[-1])
        out.append((float(beat), n(pitch_name, octave + octave_shift), float(dur)))
    return out


class Song:
    def __init__(self, name, bpm, bars, seed, beats_per_bar=4):
        self.name = name
        self.spb = 60.0 * SR / bpm              # samples per beat
        self.bpb = beats_per_bar
        self.bars = bars
        self.length = int(round(bars * beats_per_bar * self.spb))
        self.extra = int(round(beats_per_bar * self.spb))   # the extra bar for tails
        total = self.length + self.extra
        self.dry = [zeros(total), zeros(total)]
        self.send = [zeros(total), zeros(total)]
        self.rng = random.Random(seed)
        self.cache = {}
        self.buses = {}

    def pos(self, bar, beat):
        return int(round((bar * self.bpb + beat) * self.spb))

    def note(self, inst, bar, beat, midi, beats, vel=1.0, pan=0.0, rev=0.0, bus=None, humanise=0.0):
        """Place one note. pan -1..1, rev is the reverb send level."""
        gate = beats * self.spb / SR
        key = (inst, midi, round(gate, 4), round(vel, 3))
        sig = self.cache.get(key)
        if sig is None:
            # one fixed sub-seed per distinct note keeps the cache deterministic
            sub = random.Random(self.rng.getrandbits(32))
            sig = INSTRUMENTS[inst](midi_hz(midi), gate, vel, sub)
            self.cache[key] = sig
        start = self.pos(bar, beat)
        if humanise:
            start += int(self.rng.uniform(-humanise, humanise) * SR)
        start = max(0, start)
        gl = math.cos((pan + 1.0) * math.pi / 4.0)
        gr = math.sin((pan + 1.0) * math.pi / 4.0)
        target = self.dry if bus is None else self.bus(bus)
        add_into(target[0], sig, start, gl)
        add_into(target[1], sig, start, gr)
        if rev:
            add_into(self.send[0], sig, start, gl * rev)
            add_into(self.send[1], sig, start, gr * rev)

    def bus(self, name):
        if name not in self.buses:
            total = self.length + self.extra
            self.buses[name] = [zeros(total), zeros(total)]
        return self.buses[name]

    def duck(self, bus, depth=0.6, release_beats=0.6):
        """Pumping on a bus: the gain dips on every beat and recovers."""
        L, R = self.buses[bus]
        for i in range(len(L)):
            ph = (i % self.spb) / self.spb      # position in the beat, repeats with the loop
            g = 1.0 - depth * max(0.0, 1.0 - ph / release_beats) ** 2
            L[i] *= g
            R[i] *= g
        self.mix_bus(bus)

    def mix_bus(self, bus):
        L, R = self.buses.pop(bus)
        for i in range(len(L)):
            self.dry[0][i] += L[i]
            self.dry[1][i] += R[i]

    def _fold(self, chans):
        out = []
        for ch in chans:
            y = ch[:self.length]
            for i in range(self.extra):
                y[i % self.length] += ch[self.length + i]
            out.append(y)
        return out

    def render(self, path, reverb_args):
        for b in list(self.buses):
            self.mix_bus(b)
        dry = self._fold(self.dry)
        send = self._fold(self.send)
        wet = reverb_loop(send, reverb_args)
        mix = [[d + w for d, w in zip(dc, wc)] for dc, wc in zip(dry, wet)]
        # gentle saturation of the loudest peaks (the drum hits): the drive rises
        # until the song's peak-to-RMS ratio allows both the peak and the RMS target
        p0 = max(peak(mix[0]), peak(mix[1]))
        mix = [[v / p0 for v in ch] for ch in mix]
        crest_target = PEAK_DB - TARGET_RMS_DB
        drive = 1.0
        while True:
            out = [soft_clip(ch, drive) for ch in mix]
            crest = 20 * math.log10(max(peak(out[0]), peak(out[1])) /
                                    math.sqrt((rms(out[0]) ** 2 + rms(out[1]) ** 2) / 2.0))
            if crest <= crest_target or drive >= 1.59:
                break
            drive += 0.2
        mix = out
        print("%-9s saturation drive %.1f, crest %.1f dB" % (self.name, drive, crest))
        # loudness: match the RMS target, but never go above the peak target
        r = math.sqrt((rms(mix[0]) ** 2 + rms(mix[1]) ** 2) / 2.0)
        p = max(peak(mix[0]), peak(mix[1]))
        g = min(db_to_gain(TARGET_RMS_DB) / r, db_to_gain(PEAK_DB) / p)
        mix = [[v * g for v in ch] for ch in mix]
        write_wav(path, mix)
        r2 = math.sqrt((rms(mix[0]) ** 2 + rms(mix[1]) ** 2) / 2.0)
        print("%-9s %6.3f s  %d bars  peak %.1f dBFS  rms %.1f dBFS" % (
            self.name, self.length / SR, self.bars,
            20 * math.log10(max(peak(mix[0]), peak(mix[1]))), 20 * math.log10(r2)))


def reverb_loop(send, reverb_args):
    """Reverb of a looping signal: sox runs over two copies, the second is kept."""
    length = len(send[0])
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "send.wav")
        dst = os.path.join(tmp, "wet.wav")
        p = max(peak(send[0]), peak(send[1]), 1e-9)
        g = 0.5 / p          # keep the send well inside 16 bits
        write_wav(src, [[v * g for v in ch] * 2 for ch in send])
        subprocess.run(["sox", "-R", "-D", src, dst, "reverb", "-w"] + [str(a) for a in reverb_args]
                       + ["trim", "%ds" % length, "%ds" % length], check=True)
        wet = read_wav(dst)
    return [[v / g for v in ch[:length]] + [0.0] * (length - len(ch)) for ch in wet]


# ---------------------------------------------------------------- the songs

def gameplay():
    """Gentle and playful: music box hook, plucked arpeggios, soft bass, light percussion."""
    # Sixteen bars (about 36 s): the hook over eight bars, then a second
    # part in the relative minor with its own tune and a rolling arpeggio,
    # so the tune that plays all through the dress-up does not come round
    # every quarter of a minute.
    s = Song("gameplay", 108, 16, seed=11)
    prog = ["C", "G", "Am", "F", "C", "G", "F", "G",
            "Am", "F", "C", "G", "Am", "F", "G", "G"]
    hook = [
        "E5:0:.5 G5:.5:.5 C6:1:1 B5:2:.5 C6:2.5:.5 G5:3:1",
        "B5:0:.5 A5:.5:.5 G5:1:1 D5:2:.5 G5:2.5:.5 B5:3:1",
        "C6:0:.5 B5:.5:.5 A5:1:1 E5:2:.5 A5:2.5:.5 C6:3:1",
        "A5:0:1 G5:1:.5 F5:1.5:.5 A5:2:1 C6:3:1",
        "E5:0:.5 G5:.5:.5 C6:1:1 B5:2:.5 C6:2.5:.5 G5:3:1",
        "B5:0:.5 A5:.5:.5 G5:1:1 D5:2:.5 G5:2.5:.5 B5:3:1",
        "A5:0:.5 C6:.5:.5 F6:1:1 E6:2:.5 D6:2.5:.5 C6:3:1",
        "D6:0:1 B5:1:1 G5:2:1 D5:3:1",
        # the second part
        "C6:0:1 B5:1:.5 A5:1.5:.5 E5:2:1.5 A5:3.5:.5",
        "C6:0:.5 A5:.5:.5 F5:1:1 G5:2:.5 A5:2.5:.5 C6:3:1",
        "G5:0:.5 E5:.5:.5 C5:1:1 E5:2:.5 G5:2.5:.5 C6:3:1",
        "B5:0:1 D6:1:1 B5:2:.5 A5:2.5:.5 G5:3:1",
        "A5:0:.5 C6:.5:.5 E6:1:1 D6:2:.5 C6:2.5:.5 A5:3:1",
        "F5:0:.5 A5:.5:.5 C6:1:1 A5:2:1 F5:3:1",
        "G5:0:1 B5:1:1 D6:2:1 F6:3:1",
        "D6:0:1.5 B5:1.5:.5 G5:2:1 D5:3:1",
    ]
    for bar, (ch, line) in enumerate(zip(prog, hook)):
        second = bar >= 8
        root, iv = chord(ch)
        for beat, m, d in mel(line):
            s.note("musicbox", bar, beat, m, d, 0.85, pan=-0.1 if second else 0.15, rev=0.35)
        # plucked broken chord in eighths (rolling upwards in the second part)
        tones = [n("C", 4) + root + i for i in iv]
        tones = [t - 12 if t > n("G", 4) else t for t in tones]
        pattern = [0, 1, 2, 1, 0, 1, 2, 1] if second else [0, 2, 1, 2, 0, 2, 1, 2]
        for k, idx in enumerate(pattern):
            m = tones[idx] + (12 if k in (2, 6) else 0)
            s.note("pluck", bar, k * 0.5, m, 0.45, 0.5 if k % 2 else 0.6, pan=-0.35, rev=0.25)
        # soft bass
        b = n("C", 2) + root
        if b < n("F", 2):
            b += 12
        s.note("softbass", bar, 0, b, 1.4, 0.9)
        s.note("softbass", bar, 1.5, b + 7, 0.45, 0.6)
        s.note("softbass", bar, 2, b, 1.0, 0.8)
        s.note("softbass", bar, 3, b + 12 if bar % 2 else b + 7, 0.9, 0.6)
        # light percussion
        s.note("softkick", bar, 0, 0, 0.2, 0.7)
        s.note("softkick", bar, 2, 0, 0.2, 0.55)
        s.note("wood", bar, 1, 0, 0.1, 0.55, pan=0.4, rev=0.15)
        s.note("wood", bar, 3, 0, 0.1, 0.55, pan=0.4, rev=0.15)
        if bar % 2 == 1:
            s.note("wood", bar, 3.5, 0, 0.1, 0.35, pan=0.4, rev=0.15)
        for k in range(8):
            s.note("shaker", bar, k * 0.5, 0, 0.1, 0.55 if k % 2 else 0.35, pan=-0.5)
    return s, (60, 50, 80, 80, 10)


def dance1():
    """Bright four-on-the-floor in G: FM bell hook, pumping pad, offbeat octave bass."""
    s = Song("dance1", 120, 8, seed=22)
    prog = ["G", "D", "Em", "C", "G", "D", "Em", "C"]
    hook = [
        "D5:0:.5 G5:.5:.5 G5:1:.5 A5:1.5:.5 B5:2:1 A5:3:.5 G5:3.5:.5",
        "A5:0:1 F#5:1:.5 D5:1.5:1 E5:3:.5 F#5:3.5:.5",
        "G5:0:.5 G5:.5:.5 B5:1:.5 G5:1.5:.5 E5:2:1 D5:3:.5 E5:3.5:.5",
        "G5:0:1.5 E5:1.5:.5 C5:2:1 D5:3:1",
        "D5:0:.5 G5:.5:.5 G5:1:.5 A5:1.5:.5 B5:2:1 A5:3:.5 G5:3.5:.5",
        "A5:0:1 F#5:1:.5 D5:1.5:1 E5:3:.5 F#5:3.5:.5",
        "G5:0:.5 B5:.5:.5 D6:1:.5 B5:1.5:.5 E6:2:1 D6:3:.5 B5:3.5:.5",
        "C6:0:1 B5:1:.5 A5:1.5:.5 G5:2:1.5",
    ]
    for bar, (ch, line) in enumerate(zip(prog, hook)):
        root, iv = chord(ch)
        for beat, m, d in mel(line):
            s.note("bell", bar, beat, m, d, 0.9, pan=0.1, rev=0.3)
            s.note("bell", bar, beat + 0.75, m, d, 0.25, pan=-0.5, rev=0.2)  # dotted-eighth echo
        base = n("C", 4) + root
        if base > n("F#", 4):
            base -= 12
        for t in iv:
            s.note("pad", bar, 0, base + t, 3.8, 0.8, pan=(t - 3) / 8.0, rev=0.4, bus="pad")
        b = n("C", 2) + root
        if b < n("E", 2):
            b += 12
        for k in range(4):
            s.note("sawbass", bar, k + 0.5, b, 0.4, 0.9)
            s.note("sawbass", bar, k + 0.75, b + 12, 0.2, 0.5)
        for k in range(4):
            s.note("kick", bar, k, 0, 0.2, 1.0)
            s.note("hat", bar, k + 0.5, 0, 0.1, 0.9, pan=0.3)
            s.note("shaker", bar, k + 0.25, 0, 0.1, 0.4, pan=-0.4)
            s.note("shaker", bar, k + 0.75, 0, 0.1, 0.4, pan=-0.4)
        s.note("clap", bar, 1, 0, 0.2, 0.8, rev=0.25)
        s.note("clap", bar, 3, 0, 0.2, 0.8, rev=0.25)
    s.duck("pad", depth=0.65, release_beats=0.7)
    return s, (50, 50, 70, 100, 10)


def dance2():
    """Disco-ish in B-flat (vi-IV-I-V): marimba hook, square stabs, octave bass, open hats."""
    s = Song("dance2", 125, 8, seed=33)
    prog = ["Gm", "Eb", "Bb", "F", "Gm", "Eb", "Bb", "F"]
    a = "D5:0:.5 G5:.5:.5 Bb5:1:.5 A5:1.5:.5 G5:2:.75 F5:3:.5 G5:3.5:.5"
    b = "G5:0:.75 Bb5:.75:.75 G5:1.5:.5 Eb5:2:1 Eb5:3.5:.5"
    c = "F5:0:.5 Bb5:.5:.5 D6:1:.5 C6:1.5:.5 Bb5:2:.75 A5:3:.5 Bb5:3.5:.5"
    hook = [a, b, c,
            "C6:0:.75 A5:.75:.75 F5:1.5:.5 C6:2:.5 D6:2.5:.5 C6:3:1",
            a, b, c,
            "C6:0:.5 A5:.5:.5 F5:1:.5 A5:1.5:.5 C6:2:.5 Eb6:2.5:.5 D6:3:.5 C6:3.5:.5"]
    for bar, (ch, line) in enumerate(zip(prog, hook)):
        root, iv = chord(ch)
        for beat, m, d in mel(line):
            s.note("marimba", bar, beat, m, d, 0.62, pan=-0.15, rev=0.3)
            s.note("marimba", bar, beat + 0.02, m - 12, d, 0.22, pan=0.25, rev=0.1)
        base = n("C", 4) + root
        if base > n("G", 4):
            base -= 12
        for t in iv:   # a quiet bed under the stabs
            s.note("pad", bar, 0, base + t, 3.8, 0.45, pan=(t - 3) / 8.0, rev=0.3, bus="pad")
        for beat in (0.5, 1.5, 2.5, 3.5) if bar % 2 else (0.5, 1.5, 2.5, 3.0, 3.5):
            for t in iv:
                s.note("stab", bar, beat, base + t + 12, 0.22, 0.8, pan=0.35, rev=0.35)
        bnote = n("C", 2) + root
        if bnote < n("E", 2):
            bnote += 12
        for k in range(8):
            m = bnote + (12 if k % 2 else 0)
            s.note("sawbass", bar, k * 0.5, m, 0.35, 0.8 if k % 2 == 0 else 0.65, bus="bass")
        for k in range(4):
            s.note("kick", bar, k, 0, 0.2, 0.75)
            s.note("openhat", bar, k + 0.5, 0, 0.2, 0.7, pan=0.25)
            s.note("hat", bar, k + 0.25, 0, 0.1, 0.5, pan=-0.3)
            s.note("hat", bar, k + 0.75, 0, 0.1, 0.5, pan=-0.3)
        s.note("snare", bar, 1, 0, 0.2, 0.7, rev=0.3)
        s.note("snare", bar, 3, 0, 0.2, 0.7, rev=0.3)
        if bar % 4 == 3:
            s.note("snare", bar, 3.75, 0, 0.2, 0.45, rev=0.3)
    s.duck("bass", depth=0.7, release_beats=0.3)   # the bass makes room for the kick
    s.duck("pad", depth=0.6, release_beats=0.6)
    return s, (45, 40, 60, 90, 5)


def dance3():
    """Bouncy in F (I-vi-IV-V): whistle hook, 16th pluck arpeggio, tambourine and claps."""
    s = Song("dance3", 126, 8, seed=44)
    prog = ["F", "Dm", "Bb", "C", "F", "Dm", "Bb", "C"]
    a = "C5:0:.5 F5:.5:.5 A5:1:.5 C6:1.5:1 A5:2.5:.5 F5:3:1"
    b = "A5:0:.5 F5:.5:.5 D5:1:.5 F5:1.5:1 A5:2.5:.5 D6:3:1"
    c = "D6:0:.5 C6:.5:.5 Bb5:1:.5 D6:1.5:1 Bb5:2.5:.5 F5:3:1"
    hook = [a, b, c, "G5:0:.5 A5:.5:.5 Bb5:1:.5 C6:1.5:1.5 G5:3:1",
            a, b, c, "C6:0:.5 Bb5:.5:.5 A5:1:.5 G5:1.5:1 E5:2.5:.5 G5:3:1"]
    for bar, (ch, line) in enumerate(zip(prog, hook)):
        root, iv = chord(ch)
        for beat, m, d in mel(line):
            s.note("whistle", bar, beat, m, d * 0.9, 0.9, pan=0.0, rev=0.35)
        tones = [n("C", 4) + root + i for i in iv]
        tones = [t - 12 if t > n("A", 4) else t for t in tones]
        arp = tones + [tones[0] + 12]
        order = [0, 1, 2, 3, 2, 1] * 3
        for k in range(16):
            s.note("pluck", bar, k * 0.25, arp[order[k]] + 12, 0.2, 0.55 if k % 4 == 0 else 0.38,
                   pan=0.45 if k % 2 else -0.45, rev=0.2)
        for t in iv:
            s.note("pad", bar, 0, n("C", 4) + root + t - (12 if root > 7 else 0), 3.8, 0.55,
                   pan=0.0, rev=0.3, bus="pad")
        bnote = n("C", 2) + root
        if bnote < n("E", 2):
            bnote += 12
        for beat, off, d, v in ((0, 0, 0.4, 1.0), (0.75, 0, 0.2, 0.7), (1.5, 12, 0.4, 0.8),
                                (2, 0, 0.4, 0.9), (2.75, 7, 0.2, 0.7), (3.5, 12, 0.4, 0.8)):
            s.note("softbass", bar, beat, bnote + off, d, v)
        for k in range(4):
            s.note("kick", bar, k, 0, 0.2, 0.9)
            s.note("tamb", bar, k + 0.5, 0, 0.1, 0.8, pan=0.35)
            s.note("tamb", bar, k + 0.25, 0, 0.1, 0.35, pan=0.35)
            s.note("tamb", bar, k + 0.75, 0, 0.1, 0.35, pan=0.35)
        s.note("kick", bar, 2.75, 0, 0.2, 0.5)
        s.note("clap", bar, 1, 0, 0.2, 0.85, rev=0.3)
        s.note("clap", bar, 3, 0, 0.2, 0.85, rev=0.3)
        s.note("snare", bar, 3, 0, 0.2, 0.3, rev=0.3)
    s.duck("pad", depth=0.5, release_beats=0.6)
    return s, (55, 50, 75, 90, 10)


SONGS = {"gameplay": gameplay, "dance1": dance1, "dance2": dance2, "dance3": dance3}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    names = sys.argv[2:] or list(SONGS)
    os.makedirs(out, exist_ok=True)
    for name in names:
        song, rv = SONGS[name]()
        # sox reverb: reverberance, HF damping, room scale, stereo depth, pre-delay ms
        song.render(os.path.join(out, name + ".wav"), rv)


if __name__ == "__main__":
    main()
