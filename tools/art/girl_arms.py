#!/usr/bin/env python3
"""Writes the girl's arm parts and the sleeves that ride on them.

Every arm segment and every sleeve piece is drawn in the segment's own frame:
the joint it turns about at the origin, the limb running down +y. So a
piece sits on its segment at any angle, and a sleeve always covers the same
stretch of its arm. The file then places that frame in the character's
frame at the resting pose (the right arm is the left one mirrored).

Joints are seamless: a segment's top is a round of fill with no outline,
centred on its joint and tucked under the part above it (the shoulder's
round, the upper arm's round elbow end), and its side outlines start where
they leave that round. The hands are mittens.

Run from the repository root: python3 tools/art/girl_arms.py
"""
import math
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "art", "girl")
INK = "#4a2c40"
SHADE = "#ddd0c9"

# The resting pose of the girl's left arm (the viewer's right), frame units.
SHOULDER = (408.0, 390.0)
UPPER_ANGLE = 23.0   # degrees out from straight down
UPPER_LENGTH = 90.0  # shoulder to elbow
LOWER_ANGLE = 20.0
LOWER_LENGTH = 78.0  # elbow to wrist
CAP = 22.0           # the torso's shoulder round about the shoulder joint
W_SHOULDER, W_ELBOW, W_WRIST = 17.5, 15.0, 11.5


def rot(p, deg):
    a = math.radians(deg)
    return (p[0] * math.cos(a) - p[1] * math.sin(a), p[0] * math.sin(a) + p[1] * math.cos(a))


ELBOW = (SHOULDER[0] + UPPER_LENGTH * math.sin(math.radians(UPPER_ANGLE)),
         SHOULDER[1] + UPPER_LENGTH * math.cos(math.radians(UPPER_ANGLE)))
WRIST = (ELBOW[0] + LOWER_LENGTH * math.sin(math.radians(LOWER_ANGLE)),
         ELBOW[1] + LOWER_LENGTH * math.cos(math.radians(LOWER_ANGLE)))
HAND = (WRIST[0] + 17 * math.sin(math.radians(LOWER_ANGLE)), WRIST[1] + 17 * math.cos(math.radians(LOWER_ANGLE)))


def f(x):
    return ("%.2f" % x).rstrip("0").rstrip(".")


def width_at(u, w0, w1, length):
    return w0 + (w1 - w0) * u / length


# ---------------------------------------------------------------- pieces
# Each piece: (svg body in its segment frame, outline points for its box).

def skin_gradient(gid, half):
    return ('<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="%s" y1="0" x2="%s" y2="0">'
            '<stop offset="0" stop-color="#efe7e2"/><stop offset="0.45" stop-color="#fbf7f4"/>'
            '<stop offset="1" stop-color="#e8dfd9"/></linearGradient>' % (gid, f(-half), f(half)))


def upper_arm(gid):
    L, w0, w1 = UPPER_LENGTH, W_SHOULDER, W_ELBOW
    # Where the side outlines leave the shoulder's round.
    us = math.sqrt(CAP * CAP - w0 * w0)
    ws = width_at(us, w0, w1, L)
    fill = ("M %s 0 A %s %s 0 0 1 %s 0 L %s %s A %s %s 0 0 1 %s %s Z"
            % (f(-w0), f(w0), f(w0), f(w0), f(w1), f(L), f(w1), f(w1), f(-w1), f(L)))
    line = ("M %s %s L %s %s A %s %s 0 0 1 %s %s L %s %s"
            % (f(ws), f(us), f(w1), f(L), f(w1), f(w1), f(-w1), f(L), f(-ws), f(us)))
    body = ('<path d="%s" fill="none" stroke="%s" stroke-width="10" stroke-linejoin="round" stroke-linecap="butt"/>'
            '<path d="%s" fill="url(#%s)"/>' % (line, INK, fill, gid))
    pts = [(-w0 - 5, -w0), (w0 + 5, -w0), (w1 + 5, L + w1 + 5), (-w1 - 5, L + w1 + 5)]
    return body, pts


def mitten():
    """The hand: a mitten with the thumb towards the body (-x), in the forearm's frame."""
    L = LOWER_LENGTH
    palm = ("M %s %s C %s %s %s %s %s %s C %s %s %s %s %s %s C %s %s %s %s %s %s Z"
            % (f(-12), f(L - 4),
               f(-19), f(L + 6), f(-18), f(L + 28), f(0), f(L + 36),
               f(18), f(L + 28), f(19), f(L + 6), f(12), f(L - 4),
               f(6), f(L - 8), f(-6), f(L - 8), f(-12), f(L - 4)))
    thumb = ("M %s %s C %s %s %s %s %s %s C %s %s %s %s %s %s Z"
             % (f(-13), f(L + 2), f(-27), f(L - 2), f(-28), f(L + 14), f(-17), f(L + 18),
                f(-15), f(L + 14), f(-14), f(L + 8), f(-13), f(L + 2)))
    crease = "M %s %s C %s %s %s %s %s %s" % (f(-11), f(L + 10), f(-9), f(L + 16), f(-8), f(L + 20), f(-9), f(L + 24))
    return palm, thumb, crease


def forearm(gid):
    L, w0, w1 = LOWER_LENGTH, W_ELBOW, W_WRIST
    fill = ("M %s 0 A %s %s 0 0 1 %s 0 L %s %s L %s %s Z"
            % (f(-w0), f(w0), f(w0), f(w0), f(w1), f(L + 2), f(-w1), f(L + 2)))
    line = "M %s 0 L %s %s M %s 0 L %s %s" % (f(w0), f(w1), f(L + 2), f(-w0), f(-w1), f(L + 2))
    palm, thumb, crease = mitten()
    body = ('<path d="%s" fill="none" stroke="%s" stroke-width="10" stroke-linecap="butt"/>'
            '<path d="%s" fill="%s" stroke="%s" stroke-width="10" stroke-linejoin="round"/>'
            '<path d="%s" fill="%s" stroke="%s" stroke-width="10" stroke-linejoin="round"/>'
            '<path d="%s" fill="url(#%s)"/><path d="%s" fill="url(#%s)"/><path d="%s" fill="url(#%s)"/>'
            '<path d="%s" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round"/>'
            % (line, INK, palm, INK, INK, thumb, INK, INK, fill, gid, palm, gid, thumb, gid, crease, SHADE))
    pts = [(-w0 - 5, -w0), (w0 + 5, -w0), (24, L + 42), (-33, L + 42), (-33, L - 6)]
    return body, pts


def outlined(d, colour, width=10):
    return ('<path d="%s" fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round" stroke-linecap="round"/>'
            '<path d="%s" fill="%s"/>' % (d, INK, INK, width, d, colour))


def sleeve_cap(r):
    """The sleeve's top: a half round about the shoulder joint, the same at any angle."""
    return "M %s 0 A %s %s 0 0 1 %s 0" % (f(-r), f(r), f(r), f(r))


def straight_sleeve(colour, length, w_top, w_hem, band=None, extra=""):
    """A set-in sleeve from the shoulder to `length` along the arm."""
    r = w_top
    d = ("%s L %s %s C %s %s %s %s %s %s Z"
         % (sleeve_cap(r), f(w_hem), f(length), f(w_hem * 0.5), f(length + 4), f(-w_hem * 0.5), f(length + 4),
            f(-w_hem), f(length)))
    body = outlined(d, colour)
    if band:
        bc, bh = band
        top = length - bh
        wb = width_at(top, w_top, w_hem, length)
        bd = ("M %s %s C %s %s %s %s %s %s L %s %s C %s %s %s %s %s %s Z"
              % (f(-wb), f(top), f(-wb * 0.5), f(top + 4), f(wb * 0.5), f(top + 4), f(wb), f(top),
                 f(w_hem + 0.5), f(length), f(w_hem * 0.5), f(length + 4.5), f(-w_hem * 0.5), f(length + 4.5),
                 f(-w_hem - 0.5), f(length)))
        body += outlined(bd, bc, 8)
    body += extra
    pts = [(-r - 6, -r - 6), (r + 6, -r - 6), (w_hem + 6, length + 10), (-w_hem - 6, length + 10)]
    return body, pts


def puff_sleeve(colour, band_colour, extra=""):
    """Gathered at the shoulder, round over the upper arm, gathered again into a band."""
    r, bulge, cuff, length = 21.0, 31.0, 20.5, 50.0
    d = ("%s C %s %s %s %s %s %s C %s %s %s %s %s %s Z"
         % (sleeve_cap(r), f(bulge), f(8), f(bulge + 1), f(length - 16), f(cuff), f(length),
            f(cuff * 0.5), f(length + 4), f(-cuff * 0.5), f(length + 4), f(-cuff), f(length)))
    d = d.replace(" Z", " C %s %s %s %s %s 0 Z" % (f(-bulge - 1), f(length - 16), f(-bulge), f(8), f(-r)))
    body = outlined(d, colour)
    gathers = "M %s %s C %s %s %s %s %s %s M %s %s C %s %s %s %s %s %s" % (
        f(-12), f(-12), f(-18), f(12), f(-18), f(30), f(-12), f(length - 4),
        f(12), f(-12), f(18), f(12), f(18), f(30), f(12), f(length - 4))
    body += '<path d="%s" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round" opacity="0.45"/>' % (gathers, INK)
    top, bh = length - 2, 9.0
    bd = ("M %s %s C %s %s %s %s %s %s L %s %s C %s %s %s %s %s %s Z"
          % (f(-cuff - 1), f(top), f(-cuff * 0.5), f(top + 4), f(cuff * 0.5), f(top + 4), f(cuff + 1), f(top),
             f(cuff + 1), f(top + bh), f(cuff * 0.5), f(top + bh + 4), f(-cuff * 0.5), f(top + bh + 4),
             f(-cuff - 1), f(top + bh)))
    body += outlined(bd, band_colour, 8)
    body += extra
    pts = [(-bulge - 8, -r - 6), (bulge + 8, -r - 6), (bulge + 8, top + bh + 10), (-bulge - 8, top + bh + 10)]
    return body, pts


def long_upper(colour, extra=""):
    """The upper half of a long sleeve: shoulder to a round end at the elbow."""
    L, r, w1 = UPPER_LENGTH, 22.0, 19.0
    d = ("%s L %s %s A %s %s 0 0 1 %s %s Z" % (sleeve_cap(r), f(w1), f(L), f(w1), f(w1), f(-w1), f(L)))
    body = outlined(d, colour) + extra
    pts = [(-r - 6, -r - 6), (r + 6, -r - 6), (w1 + 6, L + w1 + 6), (-w1 - 6, L + w1 + 6)]
    return body, pts


def long_lower(colour, cuff_colour, extra=""):
    """The forearm half of a long sleeve: its top tucks under the upper half's round end, a cuff at the wrist."""
    L, w0, w1 = LOWER_LENGTH, 19.0, 16.0
    d = ("M %s 0 A %s %s 0 0 1 %s 0 L %s %s C %s %s %s %s %s %s Z"
         % (f(-w0), f(w0), f(w0), f(w0), f(w1), f(L - 4), f(w1 * 0.5), f(L), f(-w1 * 0.5), f(L), f(-w1), f(L - 4)))
    line = ("M %s 0 L %s %s C %s %s %s %s %s %s L %s 0"
            % (f(w0), f(w1), f(L - 4), f(w1 * 0.5), f(L), f(-w1 * 0.5), f(L), f(-w1), f(L - 4), f(-w0)))
    body = ('<path d="%s" fill="none" stroke="%s" stroke-width="10" stroke-linejoin="round" stroke-linecap="butt"/>'
            '<path d="%s" fill="%s"/>' % (line, INK, d, colour))
    body += extra
    top = L - 16
    cd = ("M %s %s C %s %s %s %s %s %s L %s %s C %s %s %s %s %s %s Z"
          % (f(-w1 - 1.5), f(top), f(-w1 * 0.5), f(top + 4), f(w1 * 0.5), f(top + 4), f(w1 + 1.5), f(top),
             f(w1 + 1.5), f(L), f(w1 * 0.5), f(L + 4), f(-w1 * 0.5), f(L + 4), f(-w1 - 1.5), f(L)))
    body += outlined(cd, cuff_colour, 8)
    pts = [(-w0 - 6, -w0 - 6), (w0 + 6, -w0 - 6), (w1 + 8, L + 10), (-w1 - 8, L + 10)]
    return body, pts


def stripes(w0, w1, length, start, step, count, colour="#ffffff"):
    out = ""
    for k in range(count):
        u = start + k * step
        if u + 8 > length:
            break
        a, b = width_at(u, w0, w1, length) - 1.5, width_at(u + 9, w0, w1, length) - 1.5
        out += '<path d="M %s %s L %s %s L %s %s L %s %s Z" fill="%s"/>' % (
            f(-a), f(u), f(a), f(u), f(b), f(u + 9), f(-b), f(u + 9), colour)
    return out


def star(cx, cy, r, colour="#ffffff"):
    pts = []
    for k in range(10):
        a = math.radians(-90 + 36 * k)
        rr = r if k % 2 == 0 else r * 0.45
        pts.append("%s,%s" % (f(cx + rr * math.cos(a)), f(cy + rr * math.sin(a))))
    return '<polygon points="%s" fill="%s"/>' % (" ".join(pts), colour)


def sparkle(cx, cy, r, colour="#ffffff"):
    return ('<path d="M %s %s Q %s %s %s %s Q %s %s %s %s Q %s %s %s %s Q %s %s %s %s Z" fill="%s"/>'
            % (f(cx), f(cy - r), f(cx + r * 0.2), f(cy - r * 0.2), f(cx + r), f(cy),
               f(cx + r * 0.2), f(cy + r * 0.2), f(cx), f(cy + r),
               f(cx - r * 0.2), f(cy + r * 0.2), f(cx - r), f(cy),
               f(cx - r * 0.2), f(cy - r * 0.2), f(cx), f(cy - r), colour))


def dots(points, r=4, colour="#ffffff"):
    return "".join('<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (f(x), f(y), f(r), colour) for x, y in points)


# Sleeve piece K belongs to dress K+3.
UPPER_SLEEVES = {
    0: lambda: straight_sleeve("#8fcdf5", 50, 22, 27, band=("#ffffff", 11), extra=star(0, 20, 7)),
    1: lambda: long_upper("#c9b0f0", extra='<path d="M -9 4 C -7 30 -7 60 -5 84" fill="none" stroke="#a98ddc" stroke-width="3" stroke-linecap="round"/>'),
    2: lambda: long_upper("#ffd45c", extra=stripes(21, 19, UPPER_LENGTH, 6, 22, 4)),
    3: lambda: puff_sleeve("#ffc4a3", "#ffffff"),
    4: lambda: puff_sleeve("#ff8a80", "#ffffff", extra=dots([(-12, 10), (13, 20), (-6, 32), (16, 2)])),
    5: lambda: straight_sleeve("#fbfbff", 50, 22, 27, band=("#3f5aa8", 13),
                               extra='<path d="M -26 45 C -10 49 10 49 26 45" fill="none" stroke="#ffffff" stroke-width="2.5" stroke-linecap="round"/>'),
    6: lambda: puff_sleeve("#f6b6e0", "#ffd65a", extra=sparkle(2, 16, 8)),
}
LOWER_SLEEVES = {
    0: lambda: long_lower("#c9b0f0", "#d7c2f5"),
    1: lambda: long_lower("#ffd45c", "#ff9d5c", extra=stripes(19, 16, LOWER_LENGTH, 4, 22, 3)),
}


# ---------------------------------------------------------------- placing

def place(body, pts, joint, angle, defs=""):
    """Both sides of a piece: (left svg, right svg), each with its box in the frame."""
    frame = [(joint[0] + q[0], joint[1] + q[1]) for q in (rot(p, -angle) for p in pts)]
    x0 = math.floor(min(p[0] for p in frame)) - 2
    x1 = math.ceil(max(p[0] for p in frame)) + 2
    y0 = math.floor(min(p[1] for p in frame)) - 2
    y1 = math.ceil(max(p[1] for p in frame)) + 2
    inner = '<g transform="translate(%s %s) rotate(%s)">%s</g>' % (f(joint[0]), f(joint[1]), f(-angle), body)
    d = "<defs>%s</defs>\n" % defs if defs else ""

    def svg(box, content):
        bx, by, bw, bh = box
        return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="%d %d %d %d" width="%d" height="%d">\n%s%s\n</svg>\n'
                % (bx, by, bw, bh, bw, bh, d, content))

    left = svg((x0, y0, x1 - x0, y1 - y0), inner)
    right = svg((700 - x1, y0, x1 - x0, y1 - y0), '<g transform="matrix(-1 0 0 1 700 0)">%s</g>' % inner)
    return left, right, (x0, y0, x1 - x0, y1 - y0)


def union(boxes):
    x0 = min(b[0] for b in boxes)
    y0 = min(b[1] for b in boxes)
    x1 = max(b[0] + b[2] for b in boxes)
    y1 = max(b[1] + b[3] for b in boxes)
    return x0, y0, x1 - x0, y1 - y0


def write(name, text):
    with open(os.path.join(OUT, name + ".svg"), "w") as out:
        out.write(text)


def main():
    # One box per segment for the arm and every sleeve on it, so that each
    # piece is placed, and turned, exactly like its arm.
    segments = [
        ("upper", SHOULDER, UPPER_ANGLE, [("body_arm_%s_upper", upper_arm, True)] +
         [("sleeve_%%s_upper_%d" % k, v, False) for k, v in UPPER_SLEEVES.items()]),
        ("lower", ELBOW, LOWER_ANGLE, [("body_arm_%s_lower", forearm, True)] +
         [("sleeve_%%s_lower_%d" % k, v, False) for k, v in LOWER_SLEEVES.items()]),
    ]
    for seg, joint, angle, pieces in segments:
        made = []
        for name, make, skin in pieces:
            gid = "arm_%s" % seg
            body, pts = make(gid) if skin else make()
            made.append((name, body, pts, skin_gradient(gid, W_SHOULDER + 2) if skin else ""))
        boxes = [place(b, p, joint, angle)[2] for _, b, p, _ in made]
        box = union(boxes)
        corners = [(box[0] - joint[0], box[1] - joint[1]), (box[0] + box[2] - joint[0], box[1] + box[3] - joint[1])]
        for name, body, pts, defs in made:
            # Every piece of the segment gets the segment's box.
            frame_pts = [rot((c[0], c[1]), angle) for c in
                         [(corners[0][0], corners[0][1]), (corners[1][0], corners[0][1]),
                          (corners[1][0], corners[1][1]), (corners[0][0], corners[1][1])]]
            left, right, _ = place(body, frame_pts, joint, angle, defs)
            write(name % "left", left)
            write(name % "right", right)
    print("shoulder %s elbow (%.1f, %.1f) wrist (%.1f, %.1f) hand (%.1f, %.1f)"
          % (SHOULDER, ELBOW[0], ELBOW[1], WRIST[0], WRIST[1], HAND[0], HAND[1]))


if __name__ == "__main__":
    main()
