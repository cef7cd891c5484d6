#!/usr/bin/env python3
"""Writes the map pictures (resources/BG/*.svg) and their transition strips (resources/sprites/bg_*_02.svg).

    tools/art/make_backgrounds.py [resources-dir]

A map picture is a 1024x2048 tile seen from above; it repeats top to bottom, so everything that crosses the top
or bottom edge is drawn again one tile away, and rivers and roads follow periodic curves. Details stay soft and
mostly towards the sides so that blocks and bullets read clearly over them. A transition strip (1024x256) sits
centred on the lower edge of a newly entered map: its middle band hides the straight edge, bumps and details
reach into both pictures, and a soft shadow falls on the old map.
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svgkit import WHITE, Doc, dark, light, mix, poly_d, smooth_d, star_points  # noqa

RES = sys.argv[1] if len(sys.argv) > 1 else "resources"
W, H = 1024, 2048


def wrapped(y, reach):
    """The copies of a feature at height y that show in the tile (it may cross the top or bottom edge)."""
    out = [y]
    if y - reach < 0:
        out.append(y + H)
    if y + reach > H:
        out.append(y - H)
    return out


def river(centre, amp, phase, width, wobble=0.0, step=32):
    """The left and right banks of a band that winds down the tile and meets itself across the seam."""
    left, right = [], []
    for y in range(-64, H + 65, step):
        t = 2 * math.pi * y / H
        x = centre + amp * math.sin(t + phase) + amp * 0.35 * math.sin(2 * t + phase * 1.7)
        w = width * (1 + wobble * math.sin(3 * t + phase))
        left.append((x - w, y))
        right.append((x + w, y))
    return left, right


def band_d(left, right):
    return poly_d(left + list(reversed(right)))


def blob(rng, cx, cy, r, n=9, rough=0.25):
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n
        rr = r * (1 + rng.uniform(-rough, rough))
        pts.append((cx + rr * math.cos(a), cy + rr * 0.85 * math.sin(a)))
    return smooth_d(pts, tension=1.0)


def side_x(rng, margin=60, middle=0.0):
    """An x position, weighted towards the sides when middle < 1 (the play area's centre stays calmer)."""
    if rng.random() < middle:
        return rng.uniform(margin, W - margin)
    return rng.uniform(margin, 300) if rng.random() < 0.5 else rng.uniform(W - 300, W - margin)


def base(doc, edge, centre):
    doc.rect(0, 0, W, H, fill=doc.lin([(0, edge), (50, centre), (100, edge)], 0, 0, 100, 0))


# --- maps --------------------------------------------------------------------------------------------------

def sea():
    rng = random.Random(101)
    doc = Doc(W, H)
    base(doc, "#1c78c9", "#2a9be0")
    # Light from the sea floor: broad pale swirls.
    for i in range(7):
        y = rng.uniform(0, H)
        for yy in wrapped(y, 260):
            doc.ellipse(rng.uniform(100, 924), yy, rng.uniform(160, 300), rng.uniform(90, 160), fill="#46b4ef",
                        opacity=0.35)
    islands = [(150, 420, 120), (880, 1180, 140), (120, 1720, 90), (910, 260, 70)]
    for x, y, r in islands:
        for yy in wrapped(y, r * 1.8):
            doc.path(blob(rng, x, yy, r * 1.6, 11, 0.15), fill="#5fd2f2", opacity=0.8)
            doc.path(blob(rng, x, yy, r * 1.25, 11, 0.12), fill="#8fe6f6")
            doc.path(blob(rng, x + 6, yy + 10, r * 1.05, 10, 0.15), fill="#d9b86a")
            doc.path(blob(rng, x, yy, r, 10, 0.15), fill="#f7df9e")
            doc.path(blob(rng, x - 4, yy - 6, r * 0.72, 9, 0.2), fill="#4fbf5a")
            for j in range(3):
                px, py = x + rng.uniform(-r * 0.4, r * 0.4), yy + rng.uniform(-r * 0.4, r * 0.3)
                doc.path(poly_d(star_points(px + 6, py + 8, r * 0.32, r * 0.1, 6)), fill="#1f6a3a", opacity=0.35)
                doc.path(poly_d(star_points(px, py, r * 0.32, r * 0.1, 6)), fill="#2f9a48")
                doc.circle(px, py, r * 0.06, fill="#8a5a35")
    # Wave glints everywhere, small and soft.
    for i in range(150):
        x, y = rng.uniform(20, W - 20), rng.uniform(0, H)
        w = rng.uniform(18, 44)
        for yy in wrapped(y, 20):
            doc.path("M%.0f %.0f q%.0f %.0f %.0f 0" % (x - w, yy, w, -w * 0.5, w * 2), stroke=WHITE, sw=5,
                     opacity=0.32, cap="round")
    # A few boats near the sides, bows up, their wakes spreading behind them.
    for x, y in ((300, 900), (760, 1560), (250, 1960)):
        for yy in wrapped(y, 260):
            doc.path("M%d %d L%d %d M%d %d L%d %d" % (x - 8, yy + 40, x - 70, yy + 250, x + 8, yy + 40, x + 70,
                                                     yy + 250), stroke=WHITE, sw=7, opacity=0.35, cap="round")
            doc.path("M%d %d q0 80 0 190" % (x, yy + 50), stroke=WHITE, sw=10, opacity=0.25, cap="round")
            doc.path(smooth_d([(x, yy - 42), (x + 15, yy - 10), (x + 15, yy + 36), (x, yy + 44), (x - 15, yy + 36),
                               (x - 15, yy - 10)], tension=0.7), fill="#f4f1ea", stroke="#22304f", sw=4)
            doc.path(smooth_d([(x, yy - 28), (x + 8, yy - 6), (x + 8, yy + 26), (x - 8, yy + 26), (x - 8, yy - 6)],
                              tension=0.6), fill="#ff6a4a")
            doc.rect(x - 6, yy + 4, 12, 14, rx=3, fill="#7fe3ff", stroke="#22304f", sw=2)
    return doc


def canopy(doc, rng, x, y, r, greens):
    doc.circle(x + r * 0.25, y + r * 0.3, r, fill="#0e2a18", opacity=0.3)
    c = rng.choice(greens)
    doc.circle(x, y, r, fill=c)
    doc.circle(x - r * 0.3, y - r * 0.3, r * 0.55, fill=light(c, 0.12))


def forest_like(seed, ground, edge, greens, path_colour, path_edge, water=False):
    rng = random.Random(seed)
    doc = Doc(W, H)
    base(doc, edge, ground)
    left, right = river(512, 150, seed % 7, 70 if water else 46, wobble=0.15)
    doc.path(band_d([(x - 24, y) for x, y in left], [(x + 24, y) for x, y in right]), fill=path_edge)
    doc.path(band_d(left, right), fill=path_colour)
    if water:
        l2, r2 = river(512, 150, seed % 7, 30, wobble=0.2)
        doc.path(band_d(l2, r2), fill=light(path_colour, 0.18), opacity=0.8)
        for i in range(24):
            y = rng.uniform(0, H)
            t = 2 * math.pi * y / H
            x = 512 + 150 * math.sin(t + seed % 7) + 150 * 0.35 * math.sin(2 * t + (seed % 7) * 1.7)
            for yy in wrapped(y, 20):
                doc.path("M%.0f %.0f q14 -8 28 0" % (x - 14 + rng.uniform(-30, 30), yy), stroke=WHITE, sw=4,
                         opacity=0.4, cap="round")
    # Trees in clumps, keeping off the path.
    for i in range(300):
        y = rng.uniform(0, H)
        t = 2 * math.pi * y / H
        px = 512 + 150 * math.sin(t + seed % 7) + 150 * 0.35 * math.sin(2 * t + (seed % 7) * 1.7)
        x = rng.uniform(10, W - 10)
        if abs(x - px) < 130:
            continue
        if abs(x - 512) < 260 and rng.random() < 0.55:
            continue
        r = rng.uniform(26, 54)
        for yy in wrapped(y, r * 1.4):
            canopy(doc, rng, x, yy, r, greens)
    # Flowers or leaves scattered on open ground.
    for i in range(90):
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        for yy in wrapped(y, 10):
            doc.circle(x, yy, rng.uniform(3, 6), fill=rng.choice(["#ffe14a", "#ffffff", "#ff9fb8"]), opacity=0.7)
    return doc


def desert():
    rng = random.Random(103)
    doc = Doc(W, H)
    base(doc, "#e9b661", "#f4cf83")
    # Dune crests: long soft curves with a shadowed side.
    for i in range(22):
        y = rng.uniform(0, H)
        x = rng.uniform(-100, W - 300)
        w = rng.uniform(320, 560)
        for yy in wrapped(y, 120):
            doc.path("M%.0f %.0f q%.0f %.0f %.0f 0 q%.0f %.0f %.0f 0 z" % (x, yy, w / 2, -90, w, -w / 2, -30, -w),
                     fill="#fbe0a4", opacity=0.75)
            doc.path("M%.0f %.0f q%.0f %.0f %.0f 0 q%.0f %.0f %.0f 0 z" % (x, yy, w / 2, 70, w, -w / 2, 20, -w),
                     fill="#d9a24f", opacity=0.45)
    # Ripples.
    for i in range(120):
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        for yy in wrapped(y, 20):
            doc.path("M%.0f %.0f q30 -12 60 0" % (x, yy), stroke="#c98f3f", sw=4, opacity=0.35, cap="round")
    # Rocks and cacti towards the sides; an oasis.
    for x, y in ((170, 1300), (860, 420)):
        for yy in wrapped(y, 200):
            doc.path(blob(rng, x, yy, 130, 10, 0.15), fill="#8fd0a0", opacity=0.6)
            doc.path(blob(rng, x, yy, 90, 10, 0.15), fill="#3fb0c8")
            doc.path(blob(rng, x - 10, yy - 10, 50, 8, 0.2), fill="#6fd3e6", opacity=0.7)
            for a in range(0, 360, 50):
                px, py = x + 120 * math.cos(math.radians(a)), yy + 100 * math.sin(math.radians(a))
                doc.path(poly_d(star_points(px, py, 34, 10, 7)), fill="#3f9a48")
    for i in range(40):
        x, y = side_x(rng, 40, 0.3), rng.uniform(0, H)
        for yy in wrapped(y, 50):
            if rng.random() < 0.5:
                doc.path(blob(rng, x + 8, yy + 10, rng.uniform(16, 34), 7, 0.3), fill="#a06a3a", opacity=0.5)
                doc.path(blob(rng, x, yy, rng.uniform(16, 34), 7, 0.3), fill="#c48a55")
            else:
                doc.path(poly_d(star_points(x + 6, yy + 8, 22, 7, 5)), fill="#6a4a20", opacity=0.35)
                doc.path(poly_d(star_points(x, yy, 22, 7, 5)), fill="#4fa84a")
                doc.circle(x, yy, 6, fill="#ffe14a")
    return doc


def ice():
    rng = random.Random(104)
    doc = Doc(W, H)
    base(doc, "#1f5f9a", "#2b78b8")  # open water under the floes
    for i in range(58):
        x, y = rng.uniform(-40, W + 40), rng.uniform(0, H)
        r = rng.uniform(70, 160)
        for yy in wrapped(y, r * 1.3):
            pts = [(x + r * (1 + rng.uniform(-0.3, 0.1)) * math.cos(a), yy + r * (1 + rng.uniform(-0.3, 0.1))
                    * math.sin(a)) for a in [2 * math.pi * k / 7 for k in range(7)]]
            doc.path(poly_d([(px + 10, py + 14) for px, py in pts]), fill="#123e66", opacity=0.45)
            doc.path(poly_d(pts), fill="#b3dcf3")
            doc.path(poly_d([(x + (px - x) * 0.82, yy + (py - yy) * 0.82 - 6) for px, py in pts]), fill="#dcf0fb")
    # Cracks and snow sparkle.
    for i in range(60):
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        for yy in wrapped(y, 40):
            doc.path(poly_d([(x, yy), (x + rng.uniform(-30, 30), yy + 20), (x + rng.uniform(-30, 30), yy + 40)],
                            close=False), stroke="#9fcbe6", sw=3, opacity=0.8)
    for i in range(80):
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        for yy in wrapped(y, 10):
            doc.path(poly_d(star_points(x, yy, 7, 2, 4, rot=0)), fill=WHITE, opacity=0.9)
    return doc


def fire():
    rng = random.Random(105)
    doc = Doc(W, H)
    base(doc, "#2a1a22", "#3b2430")
    for i in range(40):
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        r = rng.uniform(50, 120)
        for yy in wrapped(y, r):
            doc.path(blob(rng, x, yy, r, 8, 0.3), fill="#4a3038", opacity=0.8)
    # The lava river glows from its middle.
    left, right = river(512, 200, 1.3, 110, wobble=0.25)
    doc.path(band_d([(x - 40, y) for x, y in left], [(x + 40, y) for x, y in right]), fill="#ff3b1e", opacity=0.35)
    doc.path(band_d(left, right), fill="#ff6a1e")
    l2, r2 = river(512, 200, 1.3, 50, wobble=0.4)
    doc.path(band_d(l2, r2), fill="#ffb020")
    l3, r3 = river(512, 200, 1.3, 16, wobble=0.5)
    doc.path(band_d(l3, r3), fill="#fff06a", opacity=0.55)
    # Cooling crust floating on it.
    for i in range(34):
        y = rng.uniform(0, H)
        t = 2 * math.pi * y / H
        x = 512 + 200 * math.sin(t + 1.3) + 70 * math.sin(2 * t + 1.3 * 1.7) + rng.uniform(-60, 60)
        for yy in wrapped(y, 40):
            doc.path(blob(rng, x, yy, rng.uniform(14, 30), 6, 0.35), fill="#5a2a22", opacity=0.85)
    # Glowing cracks in the rock and rising embers.
    for i in range(50):
        x, y = side_x(rng, 20, 0.2), rng.uniform(0, H)
        for yy in wrapped(y, 60):
            pts = [(x, yy)]
            for k in range(4):
                pts.append((pts[-1][0] + rng.uniform(-30, 30), pts[-1][1] + rng.uniform(8, 24)))
            doc.path(poly_d(pts, close=False), stroke="#ff6a1e", sw=7, opacity=0.35, cap="round")
            doc.path(poly_d(pts, close=False), stroke="#ffb020", sw=3, cap="round")
    for i in range(90):
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        for yy in wrapped(y, 10):
            doc.circle(x, yy, rng.uniform(2, 5), fill=rng.choice(["#ffb020", "#ff6a1e", "#fff06a"]), opacity=0.85)
    return doc


def field():
    rng = random.Random(106)
    doc = Doc(W, H)
    base(doc, "#6fbf4a", "#7fcf55")
    colours = ["#9bd65a", "#c9e06a", "#f2d35b", "#7fbf4a", "#a8d870", "#e8c25a", "#5fae45"]
    # A patchwork of fields in rows; each row's height divides the tile so the rows meet across the seam.
    y = 0
    heights = [256, 192, 320, 224, 288, 256, 224, 288]
    for h in heights:
        x = -20
        while x < W:
            w = rng.choice([180, 220, 260, 300])
            c = rng.choice(colours)
            doc.rect(x + 8, y + 8, w - 16, h - 16, rx=18, fill=c)
            for k in range(int(x + 30), int(x + w - 20), 26):  # crop rows
                doc.line(k, y + 20, k, y + h - 20, dark(c, 0.12), 5, opacity=0.4)
            x += w
        y += h
    left, right = river(512, 120, 2.0, 34)
    doc.path(band_d([(x - 10, y) for x, y in left], [(x + 10, y) for x, y in right]), fill="#8a6a45")
    doc.path(band_d(left, right), fill="#d9bf8a")
    for i in range(50):  # hedgerow trees
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        for yy in wrapped(y, 40):
            canopy(doc, rng, x, yy, rng.uniform(14, 26), ["#3f9a48", "#2f8a3e", "#4fae52"])
    return doc


def stonefield():
    rng = random.Random(108)
    doc = Doc(W, H)
    base(doc, "#8f9a7a", "#a2ab88")
    for i in range(70):
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        r = rng.uniform(40, 110)
        for yy in wrapped(y, r):
            doc.path(blob(rng, x, yy, r, 9, 0.3), fill=rng.choice(["#96a07e", "#b0b892", "#8a9474"]), opacity=0.7)
    left, right = river(512, 170, 0.6, 40)
    doc.path(band_d([(x - 12, y) for x, y in left], [(x + 12, y) for x, y in right]), fill="#6e7262")
    doc.path(band_d(left, right), fill="#c9c3aa")
    for i in range(60):
        x, y = side_x(rng, 30, 0.35), rng.uniform(0, H)
        r = rng.uniform(18, 52)
        for yy in wrapped(y, r * 1.3):
            doc.path(blob(rng, x + r * 0.25, yy + r * 0.3, r, 8, 0.25), fill="#3a4038", opacity=0.35)
            doc.path(blob(rng, x, yy, r, 8, 0.25), fill="#9aa0a8")
            doc.path(blob(rng, x - r * 0.2, yy - r * 0.25, r * 0.5, 7, 0.25), fill="#c4c9cf")
    for i in range(120):
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        for yy in wrapped(y, 14):
            doc.path(poly_d(star_points(x, yy, 12, 4, 5)), fill="#5f8a45", opacity=0.8)
    return doc


def fever():
    rng = random.Random(109)
    doc = Doc(W, H)
    base(doc, "#5a1fbf", "#b030d8")
    doc.rect(0, 0, W, H, fill=doc.lin([(0, "#ff3fd1", 0), (50, "#ff3fd1", 0.35), (100, "#ff3fd1", 0)], 0, 0, 100, 0))
    # Speed streaks: the plane is racing.
    for i in range(90):
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        ln = rng.uniform(120, 420)
        c = rng.choice(["#ffe14a", "#5cf0ff", "#ffffff", "#ff9df2"])
        wdt = rng.uniform(3, 9)
        for yy in wrapped(y, ln):
            doc.line(x, yy, x, yy + ln, c, wdt, opacity=rng.uniform(0.25, 0.6))
    for i in range(60):
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        r = rng.uniform(8, 22)
        for yy in wrapped(y, r):
            doc.path(poly_d(star_points(x, yy, r, r * 0.3, 4, rot=0)), fill=WHITE, opacity=0.85)
    return doc


# --- transition strips -------------------------------------------------------------------------------------

def strip(edge_colour, deco, seed):
    """The lower edge of a map over the old one: shadow, a bumpy band in the map's colour, then details."""
    rng = random.Random(seed)
    doc = Doc(W, 256)
    bumps = []
    for i in range(0, 17):
        x = i * 64
        bumps.append((x, 150 + rng.uniform(-10, 18)))
    # The shadow starts under the solid band: above it, it would darken the new picture.
    edge = [(-10, 96), (W + 10, 96), (W + 10, 150)] + [(x, y) for x, y in reversed(bumps)] + [(-10, 150)]
    doc.path(poly_d([(x, y + 26) for x, y in edge]), fill="#0b1330", opacity=0.16)
    doc.path(poly_d([(x, y + 12) for x, y in edge]), fill="#0b1330", opacity=0.16)
    # The band fades in just above the picture's edge, so the picture's own details show down to it.
    doc.rect(-10, 76, W + 20, 34, fill=doc.lin([(0, edge_colour, 0), (100, edge_colour, 1)]))
    doc.path(smooth_d([(-10, 109), (W + 10, 109)] + [(x, y) for x, y in reversed(bumps)], tension=0.8),
             fill=edge_colour)
    deco(doc, rng, bumps)
    return doc


def sea_edge(doc, rng, bumps):
    doc.path(smooth_d([(x, y - 6) for x, y in bumps], close=False, tension=0.8), stroke=WHITE, sw=16, opacity=0.9,
             cap="round")
    doc.path(smooth_d([(x, y - 26) for x, y in bumps], close=False, tension=0.8), stroke=WHITE, sw=6, opacity=0.5,
             cap="round")
    for x, y in bumps:
        doc.circle(x + rng.uniform(-20, 20), y + 4, rng.uniform(6, 12), fill=WHITE, opacity=0.8)


def canopy_edge(greens):
    def deco(doc, rng, bumps):
        # Tree tops along the edge, packed enough to hide the band under them.
        for x, y in bumps:
            for k in range(3):
                xx = x + rng.uniform(-34, 34)
                canopy(doc, rng, xx, y - rng.uniform(24, 66), rng.uniform(34, 48), greens)
    return deco


def desert_edge(doc, rng, bumps):
    doc.path(smooth_d([(x, y - 4) for x, y in bumps], close=False, tension=0.8), stroke="#c98f3f", sw=10,
             opacity=0.7, cap="round")
    doc.path(smooth_d([(x, y - 16) for x, y in bumps], close=False, tension=0.8), stroke="#fbe0a4", sw=10,
             opacity=0.9, cap="round")
    for x, y in bumps[::3]:
        doc.path(blob(rng, x + 20, y - 20, 18, 7, 0.3), fill="#c48a55")


def ice_edge(doc, rng, bumps):
    pts = []
    for x, y in bumps:
        pts += [(x, y), (x + 32, y + rng.uniform(8, 26))]
    doc.path(poly_d([(-10, 100)] + pts + [(W + 10, 100)]), fill="#eaf8ff")
    doc.path(poly_d(pts, close=False), stroke="#8fc3e6", sw=6, join="miter")
    for x, y in bumps[::2]:
        doc.path(poly_d(star_points(x + 10, y - 40, 8, 2, 4, rot=0)), fill=WHITE)


def fire_edge(doc, rng, bumps):
    doc.path(smooth_d([(x, y - 2) for x, y in bumps], close=False, tension=0.8), stroke="#ff6a1e", sw=16,
             opacity=0.6, cap="round")
    doc.path(smooth_d([(x, y - 2) for x, y in bumps], close=False, tension=0.8), stroke="#ffb020", sw=5,
             cap="round")
    for x, y in bumps:
        doc.path(blob(rng, x + rng.uniform(-20, 20), y - 30, rng.uniform(18, 28), 7, 0.3), fill="#4a3038")


def fever_edge(doc, rng, bumps):
    doc.path(smooth_d([(x, y - 4) for x, y in bumps], close=False, tension=0.8), stroke="#ffe14a", sw=10,
             cap="round")
    for x, y in bumps[::2]:
        doc.path(poly_d(star_points(x, y - 30, 14, 4, 4, rot=0)), fill=WHITE)


def stone_edge(doc, rng, bumps):
    for x, y in bumps:
        r = rng.uniform(20, 34)
        doc.path(blob(rng, x + 6, y - 10, r, 8, 0.25), fill="#3a4038", opacity=0.35)
        doc.path(blob(rng, x, y - 18, r, 8, 0.25), fill="#9aa0a8")
        doc.path(blob(rng, x - 6, y - 24, r * 0.5, 7, 0.25), fill="#c4c9cf")


MAPS = {
    "sea": (sea, "#2a9be0", sea_edge),
    # Deeper, closer greens than the blocks' so green blocks stand out over the trees.
    "forest": (lambda: forest_like(102, "#3d8a44", "#347c3c", ["#2a6e37", "#317c3d", "#378643", "#276433"],
                                   "#3fa0d0", "#cdb882", water=True), "#3d8a44",
               canopy_edge(["#2a6e37", "#317c3d", "#378643", "#276433"])),
    "desert": (desert, "#f4cf83", desert_edge),
    "ice": (ice, "#eaf8ff", ice_edge),
    "fire": (fire, "#3b2430", fire_edge),
    "field": (field, "#7fcf55", canopy_edge(["#3f9a48", "#2f8a3e", "#4fae52"])),
    "maple": (lambda: forest_like(107, "#c9a05a", "#b08a4a", ["#ff7a1e", "#e8413c", "#ffb020", "#d9582b", "#f2c23a"],
                                  "#d9bf8a", "#8a6a45"), "#c9a05a",
              canopy_edge(["#ff7a1e", "#e8413c", "#ffb020", "#d9582b"])),
    "stonefield": (stonefield, "#a2ab88", stone_edge),
    "fever": (fever, "#b030d8", fever_edge),
}


if __name__ == "__main__":
    for i, (name, (make, colour, deco)) in enumerate(MAPS.items()):
        make().save(os.path.join(RES, "BG", "bg_%s_01.svg" % name))
        strip(colour, deco, 500 + i).save(os.path.join(RES, "sprites", "bg_%s_02.svg" % name))
    print("backgrounds written to", os.path.join(RES, "BG"))
