#!/usr/bin/env python3
"""Writes the play-field sprites into resources/sprites/: planes, bullets, blocks, items, boosters, effects.

    tools/art/make_sprites.py [resources-dir]

Every family shares one drawing function and varies by parameters, so a change of style is one edit here.
Sprites are drawn nose-up in a box the size their scene widget uses (planes 160x160, blocks 200x200...).
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svgkit import OUTLINE, WHITE, Doc, dark, light, mirror, mix, poly_d, ring_d, smooth_d, star_points  # noqa

OUT = os.path.join(sys.argv[1] if len(sys.argv) > 1 else "resources", "sprites")
GOLD = "#ffd23f"
GLASS = "#7fe3ff"


def save(doc, name):
    doc.save(os.path.join(OUT, name + ".svg"))


def body_fill(doc, base, across=True):
    """Soft light from the upper left: dark rim, bright band, base, darker far side."""
    stops = [(0, dark(base, 0.25)), (35, light(base, 0.35)), (60, base), (100, dark(base, 0.3))]
    return doc.lin(stops, 0, 0, 100, 0) if across else doc.lin(stops, 0, 0, 0, 100)


def glass_fill(doc, tint=GLASS):
    return doc.lin([(0, light(tint, 0.7)), (45, tint), (100, dark(tint, 0.45))], 20, 0, 80, 100)


def shine(doc, d, opacity=0.45):
    doc.path(d, fill=WHITE, opacity=opacity)


# --- planes ------------------------------------------------------------------------------------------------

# Twelve looks per family (body, wing, accent); the premium family has eight.
PLANE_PALETTES = {
    1: [("#e8413c", "#f6f1e7", "#2f6fd6"), ("#ff8a1e", "#ffe0a8", "#7b3fc4"), ("#ffc928", "#fff4c2", "#e8413c"),
        ("#7bd23a", "#e9ffd0", "#2a7b3c"), ("#1fb5a6", "#d6fff8", "#ff7a3c"), ("#43a8ff", "#e3f3ff", "#ffcf3a"),
        ("#2f56c9", "#dfe6ff", "#ff4a6a"), ("#8a4fd8", "#efe2ff", "#ffd23f"), ("#ff6fae", "#ffe3f0", "#4a5bd9"),
        ("#f4f1ea", "#e8413c", "#22304f"), ("#6f8a3a", "#c9b77a", "#e8413c"), ("#b9c3cf", "#ffffff", "#e8413c")],
    2: [("#9fb6cf", "#dbe7f3", "#2f6fd6"), ("#f2f6fb", "#43a8ff", "#1c3f8f"), ("#27c6e8", "#c9f6ff", "#ff5a3c"),
        ("#3f7ee8", "#cfe0ff", "#ffd23f"), ("#4a4fc9", "#bfc4ff", "#5cf0ff"), ("#7c8797", "#c6ced8", "#ff3b4e"),
        ("#2b2f3a", "#ffcf2a", "#ffcf2a"), ("#138f8a", "#9ff0e6", "#ffe14a"), ("#f4f4f0", "#ff8a1e", "#2b2f3a"),
        ("#5d7389", "#a9bccd", "#ff9d2a"), ("#d9f3ff", "#8fd4ff", "#2f56c9"), ("#3a4150", "#5b6577", "#ff2e63")],
    3: [("#6f7f3a", "#8c9b50", "#f2d35b"), ("#b8a06a", "#d8c592", "#7a3b1f"), ("#8a5a35", "#b27d4f", "#f2d35b"),
        ("#3f7a47", "#5e9a63", "#f4f1ea"), ("#7a8590", "#a2acb5", "#ffcf3a"), ("#d2b279", "#ead3a0", "#b0462d"),
        ("#2f4d7a", "#4f6fa0", "#f4f1ea"), ("#8a2f3a", "#b0505a", "#ffd23f"), ("#5a6878", "#7f8d9c", "#7bd23a"),
        ("#a8743a", "#cf9b55", "#2f4d7a"), ("#2f5a3a", "#4a7a52", "#ff8a1e"), ("#3a3d44", "#5a5e68", "#e8413c")],
    4: [("#27d6ff", "#1d3a6e", "#bff8ff"), ("#ff3fd1", "#3a1d5e", "#ffc6f3"), ("#9a5cff", "#24184f", "#e2d1ff"),
        ("#9cff3a", "#1d4a2e", "#eaffd0"), ("#3f6bff", "#161f55", "#cbd6ff"), ("#ff6f9d", "#4a1d33", "#ffe0ea"),
        ("#36ffd2", "#0f3f47", "#d1fff4"), ("#ffd23f", "#4a3a12", "#fff3c2"), ("#1fd6a6", "#123a3a", "#c9fff0"),
        ("#c04bff", "#2a0f47", "#f0d6ff"), ("#a8f0ff", "#2f4f6e", "#ffffff"), ("#f2fbff", "#2f56c9", "#5cf0ff")],
    5: [("#ffc928", "#fff0b0", "#d9822b"), ("#ff9f1c", "#ffe1a8", "#8a4a12"), ("#3fbf6f", "#d6ffe4", "#ffd23f"),
        ("#d9823f", "#f6cfa8", "#6e3b1a"), ("#f2a0a0", "#ffe6dc", "#d4a23a"), ("#6fe0b9", "#e0fff4", "#2f8a6a"),
        ("#fff06a", "#fffbd6", "#e08a1e"), ("#ff7a3c", "#ffd6bf", "#ffe14a"), ("#c9d2dc", "#ffffff", "#ffc928"),
        ("#1f9f6a", "#9ff0c8", "#ffd23f"), ("#e6ebf2", "#b9c6d6", "#7a5cff"), ("#4a5bd9", "#d6dcff", "#ffd23f")],
    6: [("#6a2fd8", "#3a1a8a", GOLD), ("#d8233a", "#7a1020", GOLD), ("#18264f", "#0c1430", "#5cf0ff"),
        ("#f7f7fb", "#c9d2e6", GOLD), ("#12a672", "#0a5a3e", GOLD), ("#23252c", "#111216", "#ff8a1e"),
        ("#ff4fb0", "#5a1fbf", "#5cf0ff"), ("#2b1f3a", "#120c1c", "#ff3fd1")],
}


def clip_x(points, x0, x1):
    """The polygon cut to the slab x0 <= x <= x1 (Sutherland-Hodgman, two edges)."""
    def cut(poly, keep, edge):
        out = []
        for i, cur in enumerate(poly):
            prev = poly[i - 1]
            if keep(cur):
                if not keep(prev):
                    out.append(edge(prev, cur))
                out.append(cur)
            elif keep(prev):
                out.append(edge(prev, cur))
        return out

    def at(x):
        return lambda a, b: (x, a[1] + (b[1] - a[1]) * (x - a[0]) / (b[0] - a[0]))
    poly = cut(points, lambda p: p[0] >= x0, at(x0))
    return cut(poly, lambda p: p[0] <= x1, at(x1)) if poly else []


def wing_tip_lights(doc, points, colour):
    for x, y in points:
        doc.circle(x, y, 4.2, fill=colour, stroke=OUTLINE, sw=1.6)
        doc.circle(x - 1.2, y - 1.2, 1.4, fill=WHITE, opacity=0.8)


def plane_shapes(group, k):
    """Outline points (right halves, y down, nose up) of the plane's parts; k varies the span a little."""
    s = lambda pts: [(80 + (x - 80) * k, y) for x, y in pts]
    if group == 1:
        return dict(
            body=[(80, 10), (88, 15), (93, 32), (94, 62), (91, 100), (86, 128), (82, 146), (80, 148)],
            wing=s([(90, 50), (138, 54), (152, 60), (155, 70), (151, 79), (138, 83), (90, 86)]),
            tail=[(84, 124), (104, 128), (113, 134), (112, 142), (84, 145)],
            canopy=(80, 62, 8, 15), tips=[(80 + 66 * k, 69)], engine=None)
    if group == 2:
        return dict(
            body=[(80, 4), (85, 16), (89, 40), (92, 76), (93, 118), (90, 142), (84, 150), (80, 151)],
            wing=s([(90, 50), (104, 62), (150, 108), (152, 120), (140, 121), (92, 116)]),
            tail=[(90, 126), (106, 138), (118, 147), (116, 154), (88, 150)],
            canopy=(80, 44, 6.5, 17), tips=[(80 + 68 * k, 114)], engine=None)
    if group == 3:
        return dict(
            body=[(80, 10), (90, 16), (96, 34), (98, 62), (97, 112), (92, 138), (86, 150), (80, 152)],
            wing=s([(96, 48), (140, 51), (154, 56), (158, 68), (154, 82), (140, 88), (96, 92)]),
            tail=[(92, 122), (112, 126), (128, 132), (128, 145), (92, 147)],
            canopy=(80, 36, 10, 11), tips=[(80 + 74 * k, 70)], engine=[(80 + 30 * k, 58), (80 + 56 * k, 62)])
    if group == 4:
        return dict(
            body=[(80, 14), (90, 24), (96, 50), (96, 106), (90, 126), (80, 132)],
            wing=s([(92, 38), (112, 56), (136, 82), (154, 108), (156, 120), (146, 124), (120, 114), (96, 112)]),
            tail=[(86, 112), (104, 128), (106, 140), (84, 134)],
            canopy=(80, 40, 7, 12), tips=[(80 + 72 * k, 118)], engine=None)
    if group == 5:
        return dict(
            body=[(80, 14), (92, 20), (100, 40), (103, 78), (100, 112), (92, 134), (84, 146), (80, 147)],
            wing=s([(98, 58), (130, 58), (150, 64), (157, 76), (150, 90), (130, 96), (98, 98)]),
            tail=[(88, 128), (108, 130), (116, 138), (112, 148), (86, 146)],
            canopy=(80, 42, 11, 12), tips=[(80 + 74 * k, 77)], engine=None)
    return dict(  # premium: forward-swept wings and canards
        body=[(80, 2), (87, 16), (91, 42), (94, 80), (94, 116), (89, 140), (84, 152), (80, 154)],
        wing=s([(92, 96), (132, 66), (150, 56), (157, 62), (152, 80), (136, 106), (93, 122)]),
        tail=[(89, 130), (106, 140), (118, 150), (114, 156), (86, 150)],
        canard=[(90, 36), (110, 30), (118, 32), (114, 42), (90, 50)],
        canopy=(80, 52, 7, 15), tips=[(80 + 74 * k, 60)], engine=None)


def make_plane(group, index, palette, prefix="g"):
    body_c, wing_c, accent = palette
    premium = group == 6
    doc = Doc(160, 160, prefix)
    k = 1 + ((index % 3) - 1) * 0.04
    sh = plane_shapes(group, k)
    sw = 3.6
    if premium:
        doc.circle(80, 84, 78, fill=doc.rad([(0, accent, 0.55), (55, accent, 0.18), (100, accent, 0)]))
    # Shadow under the plane, offset, gives it height over the map.
    whole = mirror(sh["wing"], 80)
    doc.path(smooth_d(whole, tension=0.6), fill="#0b1330", opacity=0.18, transform="translate(7 9)")
    doc.path(smooth_d(mirror(sh["body"], 80), tension=0.7), fill="#0b1330", opacity=0.18,
             transform="translate(7 9)")
    # Tailplane and wings behind the body.
    doc.path(smooth_d(mirror(sh["tail"], 80), tension=0.5), fill=body_fill(doc, wing_c), stroke=OUTLINE, sw=sw)
    wing_fill = doc.lin([(0, light(wing_c, 0.35)), (50, wing_c), (100, dark(wing_c, 0.28))], 0, 0, 0, 100)
    doc.path(smooth_d(whole, tension=0.6 if group != 2 else 0.3), fill=wing_fill, stroke=OUTLINE, sw=sw)
    # Wing bands and tips in the accent colour.
    style = index % 4
    wx = [p[0] for p in sh["wing"]]
    span = max(wx) - 80
    ys = [p[1] for p in sh["wing"]]
    wy0, wy1 = min(ys), max(ys)
    if style in (1, 3):  # a band across each wing, cut to the wing's outline
        x0 = 80 + span * 0.5
        for sgn in (1, -1):
            band = clip_x(whole, x0, x0 + 14) if sgn > 0 else clip_x(whole, 160 - x0 - 14, 160 - x0)
            if len(band) >= 3:
                doc.path(poly_d(band), fill=accent, opacity=0.9)
        doc.path(smooth_d(whole, tension=0.6 if group != 2 else 0.3), fill="none", stroke=OUTLINE, sw=sw)
    tip = sh["tips"][0]
    for sgn in (1, -1):
        doc.circle(80 + (tip[0] - 80) * sgn, tip[1], 7.5, fill=accent, stroke=OUTLINE, sw=2.4)
    if "canard" in sh:
        doc.path(smooth_d(mirror(sh["canard"], 80), tension=0.4), fill=wing_fill, stroke=OUTLINE, sw=sw)
    if sh["engine"]:
        for ex, ey in sh["engine"]:
            for sgn in (1, -1):
                cx = 80 + (ex - 80) * sgn
                doc.ellipse(cx, ey, 8.5, 17, fill=body_fill(doc, dark(body_c, 0.1)), stroke=OUTLINE, sw=3)
                doc.ellipse(cx, ey - 13, 6, 3.5, fill=dark(body_c, 0.6))
    # Fuselage.
    doc.path(smooth_d(mirror(sh["body"], 80), tension=0.75), fill=body_fill(doc, body_c), stroke=OUTLINE, sw=sw)
    if style in (2, 3):  # a racing stripe down the spine
        doc.path(poly_d([(77, 24), (83, 24), (84, 128), (76, 128)]), fill=accent, opacity=0.9)
    if style == 3:  # chevrons on the back
        for y in (98, 110):
            doc.path(poly_d([(70, y + 8), (80, y), (90, y + 8)], close=False), stroke=accent, sw=4, cap="round")
    if group == 1:  # engine cowling and spinner
        doc.ellipse(80, 22, 11, 6, fill=dark(body_c, 0.35), stroke=OUTLINE, sw=2.4)
        doc.circle(80, 13, 5, fill=mix(accent, WHITE, 0.3), stroke=OUTLINE, sw=2.2)
    if group == 2:
        doc.rect(74, 144, 12, 8, rx=3, fill="#3a4150", stroke=OUTLINE, sw=2.4)
    if group == 4:  # the energy core
        doc.circle(80, 84, 20, fill=doc.rad([(0, WHITE), (35, light(body_c, 0.5)), (70, body_c, 0.7),
                                             (100, body_c, 0)]))
        doc.circle(80, 84, 10, fill=doc.rad([(0, WHITE), (100, light(body_c, 0.3))]), stroke=OUTLINE, sw=2.2)
        for sgn in (1, -1):
            doc.path(poly_d([(80 + 20 * sgn, 86), (80 + 46 * sgn * k, 98), (80 + 62 * sgn * k, 112)], close=False),
                     stroke=light(body_c, 0.4), sw=3, cap="round", opacity=0.9)
    if group == 5:  # the lucky coin on the back
        doc.circle(80, 98, 12, fill=doc.lin([(0, "#fff3a0"), (50, GOLD), (100, "#d9822b")]), stroke=OUTLINE,
                   sw=2.6)
        doc.path(poly_d(star_points(80, 98, 7, 3, 5)), fill="#fff7cf")
    # Canopy.
    cx, cy, rx, ry = sh["canopy"]
    if premium:
        gem = [(cx, cy - ry - 2), (cx + rx + 2, cy - 2), (cx, cy + ry), (cx - rx - 2, cy - 2)]
        doc.path(poly_d(gem), fill=glass_fill(doc, accent), stroke=OUTLINE, sw=2.6)
        doc.path(poly_d([(cx, cy - ry + 3), (cx + 4, cy - 3), (cx, cy + 2), (cx - 4, cy - 3)]), fill=WHITE,
                 opacity=0.55)
    else:
        doc.ellipse(cx, cy, rx, ry, fill=glass_fill(doc), stroke=OUTLINE, sw=2.6)
        doc.ellipse(cx - rx * 0.35, cy - ry * 0.35, rx * 0.3, ry * 0.35, fill=WHITE, opacity=0.7)
    # Gloss along the spine.
    doc.path(poly_d([(75, 30), (78, 26), (79, 110), (75, 106)]), fill=WHITE, opacity=0.28)
    if index >= 4 or premium:
        lights = [(80 + (sh["tips"][0][0] - 80) + 1, sh["tips"][0][1]), (80 - (sh["tips"][0][0] - 80) - 1,
                                                                         sh["tips"][0][1])]
        doc.circle(lights[0][0], lights[0][1], 3.2, fill="#5cff8a")
        doc.circle(lights[1][0], lights[1][1], 3.2, fill="#ff4a5a")
    if index >= 8 or premium:  # gold trim on the wing's leading edge
        lead = sh["wing"][: max(2, len(sh["wing"]) // 2)]
        for sgn in (1, -1):
            doc.path(poly_d([(80 + (x - 80) * sgn, y + 3) for x, y in lead], close=False), stroke=GOLD, sw=2.4,
                     cap="round", opacity=0.95)
    if premium:
        for sx, sy, r in ((34, 30, 6), (130, 124, 5), (124, 22, 4)):
            doc.path(poly_d(star_points(sx, sy, r, r * 0.3, 4, rot=0)), fill=WHITE, opacity=0.9)
    return doc


def planes():
    for group, pals in PLANE_PALETTES.items():
        for i, pal in enumerate(pals):
            save(make_plane(group, i, pal), "plane_%d%03d" % (group, i + 1))


# --- bullets -----------------------------------------------------------------------------------------------

BULLET_COLOURS = ["#ffd23f", "#ff8a1e", "#ff3b4e", "#ff5fb8", "#b35cff", "#5c7cff", "#2fb8ff", "#2fe0c8",
                  "#6fe04a", "#c8f03a", "#ffffff", "#ffb27a", "#ff6f6f", "#f05cff", "#7a9cff", "#5cf0ff",
                  "#4aff9a", "#fff06a", "#ff9f1c", "#c9a0ff"]
PREMIUM_BULLETS = [("#ff3fd1", "#5cf0ff"), ("#ffd23f", "#ff4a1e"), ("#5cf0ff", "#ffffff"), ("#9cff3a", "#ffd23f"),
                   ("#ff8a1e", "#ff3b4e"), ("#b35cff", "#ff9df2"), ("#ffffff", "#ffd23f"), ("#36ffd2", "#3f6bff")]


def bullet_shape(shape):
    if shape == 0:   # capsule
        return smooth_d([(14, 4), (21, 12), (21, 46), (14, 56), (7, 46), (7, 12)], tension=0.8)
    if shape == 1:   # drop
        return smooth_d([(14, 3), (21, 26), (22, 42), (14, 56), (6, 42), (7, 26)], tension=0.9)
    if shape == 2:   # arrow
        return poly_d([(14, 2), (24, 20), (18, 20), (18, 56), (10, 56), (10, 20), (4, 20)])
    if shape == 3:   # diamond
        return poly_d([(14, 3), (23, 24), (14, 57), (5, 24)])
    return poly_d([(14, 2), (22, 14), (17, 26), (22, 38), (14, 58), (6, 38), (11, 26), (6, 14)])  # bolt


def make_bullet(colour, shape, tier, premium_glow=None):
    doc = Doc(28, 60)
    glow = premium_glow or colour
    if tier >= 2 or premium_glow:
        doc.ellipse(14, 30, 14, 30, fill=doc.rad([(0, glow, 0.75), (60, glow, 0.25), (100, glow, 0)]))
    if tier >= 3 or premium_glow:
        doc.path(poly_d([(9, 40), (19, 40), (14, 60)]), fill=light(glow, 0.3), opacity=0.6)
    d = bullet_shape(shape)
    doc.path(d, fill=doc.lin([(0, WHITE), (40, light(colour, 0.25)), (100, dark(colour, 0.3))], 0, 0, 0, 100),
             stroke=OUTLINE, sw=2)
    if tier >= 1 or premium_glow:
        doc.path(poly_d([(12.5, 10), (15.5, 10), (15.5, 44), (12.5, 44)]), fill=WHITE, opacity=0.75)
    if premium_glow:
        doc.path(poly_d(star_points(14, 18, 7, 2.5, 4, rot=0)), fill=WHITE)
    return doc


def bullets():
    for i, c in enumerate(BULLET_COLOURS):
        save(make_bullet(c, i % 5, i // 5), "bullet_%d" % (10001 + i))
    for i, (c, g) in enumerate(PREMIUM_BULLETS):
        save(make_bullet(c, (i + 2) % 5, 3, premium_glow=g), "bullet_%d" % (10101 + i))


# --- blocks ------------------------------------------------------------------------------------------------

LEVEL_COLOURS = ["#3fc95a", "#f5b50f", "#ff7a1e", "#ef3a4f"]  # green, yellow, orange, red: the bursts match
STONE_COLOURS = ["#b8ab95", "#9a9488", "#7f8491", "#5f6472"]


def block_base(doc, colour, outline=OUTLINE):
    doc.rect(10, 16, 184, 184, rx=34, fill="#0b1330", opacity=0.22)  # drop shadow
    doc.rect(6, 6, 188, 188, rx=34, fill=dark(colour, 0.35), stroke=outline, sw=6)  # the lip
    doc.rect(6, 6, 188, 176, rx=34, fill=doc.lin([(0, light(colour, 0.3)), (55, colour), (100, dark(colour, 0.12))]),
             stroke=outline, sw=6)
    doc.path("M40 22 H160 Q178 22 178 40 V60 Q100 84 22 60 V40 Q22 22 40 22 Z", fill=WHITE, opacity=0.28)


def number_plate(doc, colour):
    """A shallow inset where the life number sits: white digits read on every face colour."""
    doc.rect(38, 74, 124, 78, rx=26, fill=dark(colour, 0.3), opacity=0.55)
    doc.rect(38, 74, 124, 10, rx=5, fill=dark(colour, 0.5), opacity=0.35)


def block_num(level):
    doc = Doc(200, 200)
    c = LEVEL_COLOURS[level]
    block_base(doc, c)
    number_plate(doc, c)
    # Small rivets in the corners: the more life, the more studs.
    for i, (x, y) in enumerate([(34, 160), (166, 160), (34, 36), (166, 36)][: level + 1]):
        doc.circle(x, y, 6, fill=light(c, 0.45), stroke=dark(c, 0.45), sw=2)
    return doc


def block_skill(level):
    doc = Doc(200, 200)
    c = LEVEL_COLOURS[level]
    block_base(doc, c)
    number_plate(doc, c)
    # A glowing inner frame marks a block with a skill inside.
    doc.rect(20, 20, 160, 148, rx=24, fill="none", stroke=WHITE, sw=5, opacity=0.85)
    doc.rect(28, 28, 144, 132, rx=18, fill="none", stroke=light(c, 0.5), sw=3, opacity=0.9)
    for x, y in ((20, 20), (180, 20), (20, 168), (180, 168)):
        doc.path(poly_d(star_points(x, y, 11, 4, 4, rot=0)), fill=WHITE, stroke=OUTLINE, sw=1.5)
    return doc


def block_stone(level):
    doc = Doc(200, 200)
    c = STONE_COLOURS[level]
    block_base(doc, c)
    # Cobbles and cracks: harder stone looks denser and darker.
    for x, y, r in ((52, 130, 18), (142, 58, 14), (150, 140, 12), (60, 58, 10)):
        doc.ellipse(x, y, r, r * 0.7, fill=dark(c, 0.18), opacity=0.8)
        doc.ellipse(x - 2, y - 3, r * 0.6, r * 0.35, fill=light(c, 0.25), opacity=0.8)
    cracks = [[(100, 26), (92, 48), (104, 62), (96, 80)], [(176, 110), (158, 118), (162, 134)],
              [(24, 92), (44, 98), (40, 112)], [(120, 170), (126, 154), (116, 142)]]
    for crack in cracks[: 4 - level]:
        doc.path(poly_d(crack, close=False), stroke=dark(c, 0.5), sw=4, cap="round")
    if level >= 2:  # iron bands on the hardest stones
        for y in (44, 138):
            doc.rect(8, y, 184, 12, fill="#5a6070", stroke=OUTLINE, sw=3, opacity=0.9)
            for x in (28, 100, 172):
                doc.circle(x, y + 6, 4, fill="#c9d2dc")
    return doc


def bomb_icon(doc, cx, cy, r):
    doc.circle(cx, cy, r, fill=doc.rad([(0, "#6a7388"), (45, "#39415a"), (100, "#141a2c")], 38, 35, 70),
               stroke=OUTLINE, sw=5)
    doc.ellipse(cx - r * 0.35, cy - r * 0.4, r * 0.28, r * 0.18, fill=WHITE, opacity=0.55,
                transform="rotate(-35 %s %s)" % (cx - r * 0.35, cy - r * 0.4))
    doc.rect(cx + r * 0.35, cy - r * 1.02, r * 0.42, r * 0.32, rx=4, fill="#8a93a8", stroke=OUTLINE, sw=3,
             )
    doc.path("M%s %s q%s %s %s %s" % (cx + r * 0.56, cy - r * 1.0, r * 0.1, -r * 0.4, r * 0.5, -r * 0.42),
             stroke="#c9a26a", sw=5, cap="round")
    sx, sy = cx + r * 1.06, cy - r * 1.42
    doc.path(poly_d(star_points(sx, sy, r * 0.36, r * 0.14, 6)), fill="#ffcf3a", stroke="#ff6a1e", sw=2)
    doc.circle(sx, sy, r * 0.1, fill=WHITE)


def block_bomb():
    doc = Doc(200, 200)
    block_base(doc, "#ff5a3c")
    # Hazard stripes along the lip.
    for x in range(18, 182, 28):
        doc.path(poly_d([(x, 166), (x + 14, 166), (x + 4, 180), (x - 10, 180)]), fill="#2b2f3a", opacity=0.7)
    bomb_icon(doc, 92, 104, 48)
    return doc


def skill_icon(kind):
    doc = Doc(72, 72)
    fill = doc.rad([(0, "#ffffff"), (60, "#fff3b0"), (100, "#ffd23f")])
    doc.circle(36, 36, 33, fill="#22304f", opacity=0.55)
    if kind == "horizontal":
        d = poly_d([(4, 36), (20, 20), (20, 29), (52, 29), (52, 20), (68, 36), (52, 52), (52, 43), (20, 43),
                    (20, 52)])
    elif kind == "vertical":
        d = poly_d([(36, 4), (52, 20), (43, 20), (43, 52), (52, 52), (36, 68), (20, 52), (29, 52), (29, 20),
                    (20, 20)])
    else:
        d = poly_d(star_points(36, 36, 33, 13, 8, rot=-90))
    doc.path(d, fill=fill, stroke=OUTLINE, sw=3)
    return doc


def blocks():
    for lv in range(4):
        save(block_num(lv), "block_num_lv%d" % (lv + 1))
        save(block_skill(lv), "block_skill_lv%d" % (lv + 1))
        save(block_stone(lv), "block_stone_lv%d" % (lv + 1))
    save(block_bomb(), "block_bomb")
    save(block_bomb(), "bomb_block")
    for kind in ("horizontal", "vertical", "all"):
        save(skill_icon(kind), "block_s_" + kind)


# --- items and boosters ------------------------------------------------------------------------------------

def badge(doc, colour, size=140, ring=WHITE):
    c = size / 2
    doc.circle(c + 3, c + 6, c - 8, fill="#0b1330", opacity=0.22)
    doc.circle(c, c, c - 8, fill=doc.rad([(0, light(colour, 0.45)), (60, colour), (100, dark(colour, 0.3))], 40, 30,
                                         75), stroke=OUTLINE, sw=5)
    doc.circle(c, c, c - 17, fill="none", stroke=ring, sw=4, opacity=0.75)
    doc.path("M%s %s A%s %s 0 0 1 %s %s Q%s %s %s %s Z" % (c - (c - 22), c - 6, c - 22, c - 22, c + (c - 22), c - 6,
                                                          c, c - 30, c - (c - 22), c - 6), fill=WHITE, opacity=0.22)


def icon_fill(doc, top="#ffffff", bottom="#ffe68a"):
    return doc.lin([(0, top), (100, bottom)])


def arrow_up(doc, cx, top, w, h, fill):
    doc.path(poly_d([(cx, top), (cx + w / 2, top + h * 0.45), (cx + w * 0.2, top + h * 0.45), (cx + w * 0.2, top + h),
                     (cx - w * 0.2, top + h), (cx - w * 0.2, top + h * 0.45), (cx - w / 2, top + h * 0.45)]),
             fill=fill, stroke=OUTLINE, sw=4)


def coin(doc, cx, cy, r, big=False):
    doc.circle(cx + 2, cy + 4, r, fill="#0b1330", opacity=0.2)
    doc.circle(cx, cy, r, fill=doc.lin([(0, "#fff3a0"), (45, "#ffcf2a"), (100, "#d9822b")], 10, 0, 90, 100),
               stroke=OUTLINE, sw=max(3, r * 0.09))
    doc.circle(cx, cy, r * 0.74, fill="none", stroke="#fff3b0", sw=max(2, r * 0.07), opacity=0.9)
    doc.path(poly_d(star_points(cx, cy + r * 0.04, r * 0.46, r * 0.2, 5)), fill="#fff7d6" if not big else WHITE,
             stroke="#d9822b", sw=max(1.5, r * 0.04))
    doc.ellipse(cx - r * 0.38, cy - r * 0.42, r * 0.22, r * 0.12, fill=WHITE, opacity=0.7,
                transform="rotate(-40 %s %s)" % (cx - r * 0.38, cy - r * 0.42))


def item(kind):
    doc = Doc(140, 140)
    if kind == "coin":
        coin(doc, 70, 70, 52)
        return doc
    if kind == "super_coin":
        doc.circle(70, 70, 66, fill=doc.rad([(0, "#fff6b0", 0.9), (60, "#ffd23f", 0.35), (100, "#ffd23f", 0)]))
        for a in range(0, 360, 45):
            r0, r1 = 50, 68
            x0, y0 = 70 + r0 * math.cos(math.radians(a)), 70 + r0 * math.sin(math.radians(a))
            x1, y1 = 70 + r1 * math.cos(math.radians(a)), 70 + r1 * math.sin(math.radians(a))
            doc.line(x0, y0, x1, y1, "#fff3b0", 5, opacity=0.8)
        coin(doc, 70, 72, 48, big=True)
        doc.path(poly_d(star_points(108, 30, 13, 4, 4, rot=0)), fill=WHITE)
        return doc
    colours = {"power_up": "#ef3a4f", "speed_up": "#2f8cff", "multi_shot": "#3fc95a", "shield": "#1fc6d6",
               "fever": "#ff6a1e", "double_power": "#a44bff"}
    badge(doc, colours[kind])
    f = icon_fill(doc)
    if kind == "power_up":
        arrow_up(doc, 70, 28, 62, 82, f)
    elif kind == "double_power":
        arrow_up(doc, 52, 34, 44, 70, f)
        arrow_up(doc, 88, 34, 44, 70, f)
    elif kind == "speed_up":
        doc.path(poly_d([(80, 22), (44, 76), (66, 76), (56, 118), (96, 60), (74, 60), (86, 22)]), fill=f,
                 stroke=OUTLINE, sw=4)
    elif kind == "multi_shot":
        for ang in (-24, 0, 24):
            doc.group([shape_bullet()], transform="rotate(%d 70 104)" % ang)
    elif kind == "shield":
        doc.path(smooth_d([(70, 26), (104, 38), (102, 76), (70, 114), (38, 76), (36, 38)], tension=0.35), fill=f,
                 stroke=OUTLINE, sw=4)
        doc.path(poly_d([(70, 38), (92, 46), (90, 74), (70, 100)]), fill="#8fe9f2", opacity=0.8)
    elif kind == "fever":
        doc.path(smooth_d([(70, 20), (92, 50), (100, 80), (88, 110), (70, 118), (50, 110), (40, 84), (50, 58),
                           (60, 70), (62, 44)], tension=0.7), fill=doc.lin([(0, "#fff3a0"), (100, "#ffcf3a")]),
                 stroke=OUTLINE, sw=4)
        doc.path(smooth_d([(70, 64), (82, 84), (80, 104), (70, 110), (58, 102), (60, 84)], tension=0.8),
                 fill="#ff3b4e")
    return doc


def shape_bullet():
    """One shell of the multi-shot icon: a brass case with a bright tip."""
    from svgkit import shape_path
    return (shape_path(smooth_d([(70, 24), (79, 40), (79, 92), (61, 92), (61, 40)], tension=0.3), fill="#ffc928",
                       stroke=OUTLINE, sw=4) +
            shape_path("M62 52 H78 V60 H62 Z", fill="#d9822b") +
            shape_path(smooth_d([(70, 28), (76, 40), (64, 40)], tension=0.3), fill="#fff7cf"))


def items():
    table = {"power_up": ["item_power_up"], "speed_up": ["item_speed_up"],
             "multi_shot": ["item_multi_shot", "item_multishot"], "shield": ["item_shield"], "coin": ["item_coin"],
             "fever": ["item_fever"], "double_power": ["item_double_power", "item_double_power_up"],
             "super_coin": ["item_super_coin"]}
    for kind, names in table.items():
        for name in names:
            save(item(kind), name)


def booster(kind):
    doc = Doc(160, 160)
    colours = {"item_score": "#a44bff", "extra_life": "#ef3a4f", "extra_continue": "#2f8cff", "ad_coin": "#3fc95a",
               "offline_coin": "#3a4f9a", "offline_max": "#ff8a1e"}
    c = colours[kind]
    doc.rect(10, 16, 144, 144, rx=32, fill="#0b1330", opacity=0.22)
    doc.rect(6, 6, 148, 148, rx=32, fill=doc.lin([(0, light(c, 0.35)), (60, c), (100, dark(c, 0.25))]),
             stroke=OUTLINE, sw=5)
    doc.path("M36 18 H124 Q142 18 142 36 V50 Q80 70 18 50 V36 Q18 18 36 18 Z", fill=WHITE, opacity=0.25)
    f = icon_fill(doc)
    if kind == "item_score":
        doc.path(poly_d(star_points(74, 82, 50, 22, 5)), fill=doc.lin([(0, "#fff3a0"), (100, "#ffc928")]),
                 stroke=OUTLINE, sw=4)
        plus(doc, 122, 40, 18)
    elif kind == "extra_life":
        heart(doc, 76, 84, 48, f)
        plus(doc, 122, 40, 18)
    elif kind == "extra_continue":
        circular_arrow(doc, 80, 84, 40, 13)
    elif kind == "ad_coin":
        coin(doc, 66, 90, 40)
        doc.rect(88, 28, 54, 40, rx=10, fill=WHITE, stroke=OUTLINE, sw=4)
        doc.path(poly_d([(108, 38), (124, 48), (108, 58)]), fill="#ef3a4f")
    elif kind == "offline_coin":
        coin(doc, 70, 94, 40)
        doc.path("M116 20 A28 28 0 1 0 142 58 A22 22 0 1 1 116 20 Z", fill="#fff3a0", stroke=OUTLINE, sw=3.5)
    else:
        for i, y in enumerate((110, 92, 74)):
            doc.ellipse(66, y, 40, 14, fill=doc.lin([(0, "#fff3a0"), (100, "#d9822b")]), stroke=OUTLINE, sw=4)
        arrow_up(doc, 124, 24, 40, 70, f)
    return doc


def plus(doc, cx, cy, r):
    w = r * 0.38
    doc.path(poly_d([(cx - w, cy - r), (cx + w, cy - r), (cx + w, cy - w), (cx + r, cy - w), (cx + r, cy + w),
                     (cx + w, cy + w), (cx + w, cy + r), (cx - w, cy + r), (cx - w, cy + w), (cx - r, cy + w),
                     (cx - r, cy - w), (cx - w, cy - w)]), fill="#7bff6a", stroke=OUTLINE, sw=3.5)


def heart(doc, cx, cy, r, fill):
    d = ("M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z" % (
        cx, cy + r * 0.85,
        cx - r * 0.3, cy + r * 0.6, cx - r, cy + r * 0.2, cx - r, cy - r * 0.25,
        cx - r, cy - r * 0.75, cx - r * 0.25, cy - r * 0.9, cx, cy - r * 0.45,
        cx + r * 0.25, cy - r * 0.9, cx + r, cy - r * 0.75, cx + r, cy - r * 0.25,
        cx + r, cy + r * 0.2, cx + r * 0.3, cy + r * 0.6, cx, cy + r * 0.85))
    doc.path(d, fill="#ff5a6e" if fill is None else fill, stroke=OUTLINE, sw=4)


def circular_arrow(doc, cx, cy, r, w, fill="#ffffff"):
    """Three quarters of a ring ending in an arrow head: retry, continue."""
    a0, a1 = math.radians(-70), math.radians(200)
    p = lambda rr, a: (cx + rr * math.cos(a), cy + rr * math.sin(a))
    s0, s1 = p(r, a1), p(r, a0)
    arc = "M%.1f %.1f A%.1f %.1f 0 1 1 %.1f %.1f" % (s1[0], s1[1], r, r, s0[0], s0[1])
    doc.path(arc, stroke=OUTLINE, sw=w * 2 + 8, cap="round")
    head = [p(r + w * 2, a0 + 0.1), p(r - w * 2, a0 + 0.1), p(r, a0 - 0.8)]
    doc.path(poly_d(head), fill=fill, stroke=OUTLINE, sw=4)
    doc.path(arc, stroke=fill, sw=w * 2, cap="round")
    doc.path(poly_d([p(r + w * 2 - 5, a0 + 0.04), p(r - w * 2 + 5, a0 + 0.04), p(r, a0 - 0.62)]), fill=fill)


def boosters():
    for kind in ("item_score", "extra_life", "extra_continue", "ad_coin", "offline_coin", "offline_max"):
        save(booster(kind), "booster_" + kind)


# --- effects -----------------------------------------------------------------------------------------------

def burst_shard(colour):
    doc = Doc(64, 64)
    doc.path(poly_d([(32, 4), (54, 22), (46, 56), (16, 52), (8, 20)]),
             fill=doc.lin([(0, light(colour, 0.5)), (60, colour), (100, dark(colour, 0.3))]), stroke=OUTLINE, sw=3)
    doc.path(poly_d([(30, 12), (44, 22), (26, 28)]), fill=WHITE, opacity=0.55)
    return doc


def spark():
    doc = Doc(64, 64)
    doc.circle(32, 32, 30, fill=doc.rad([(0, "#fffbe0"), (35, "#ffd23f", 0.8), (100, "#ff6a1e", 0)]))
    doc.path(poly_d(star_points(32, 32, 28, 6, 4, rot=0)), fill=WHITE, opacity=0.95)
    return doc


def explosion(size=320, smoke=True):
    doc = Doc(size, size)
    c = size / 2
    k = size / 320
    doc.circle(c, c, 150 * k, fill=doc.rad([(0, "#fff6c8"), (30, "#ffd23f"), (60, "#ff7a1e", 0.85),
                                           (100, "#ff3b4e", 0)]))
    doc.path(smooth_d(star_points(c, c, 130 * k, 84 * k, 9, rot=-80), tension=0.9),
             fill=doc.rad([(0, WHITE), (40, "#ffe14a"), (100, "#ff8a1e")]), stroke="#e8413c", sw=6 * k)
    doc.path(smooth_d(star_points(c, c, 78 * k, 50 * k, 7, rot=-60), tension=0.9), fill="#fff6c8")
    if smoke:
        for x, y, r in ((0.25, 0.28, 26), (0.78, 0.3, 22), (0.74, 0.78, 28), (0.22, 0.74, 20)):
            doc.circle(size * x, size * y, r * k, fill="#4a4f66", opacity=0.45)
    return doc


def bomb_warning():
    doc = Doc(120, 120)
    doc.circle(60, 60, 56, fill=doc.rad([(0, "#ff3b4e", 0), (60, "#ff3b4e", 0.25), (100, "#ff3b4e", 0.7)]))
    doc.path(ring_d(60, 60, 54, 46), fill="#ff3b4e", stroke=OUTLINE, sw=2, rule="evenodd")
    for a in (0, 90, 180, 270):
        doc.group(['<rect x="56" y="2" width="8" height="22" rx="3" fill="#ffffff" stroke="%s" stroke-width="2"/>'
                   % OUTLINE], transform="rotate(%d 60 60)" % a)
    doc.path(poly_d([(60, 30), (88, 84), (32, 84)]), fill="#ffd23f", stroke=OUTLINE, sw=4)
    doc.rect(56, 46, 8, 22, rx=3, fill=OUTLINE)
    doc.circle(60, 76, 4.5, fill=OUTLINE)
    return doc


def warning_fast_block():
    doc = Doc(180, 180)
    doc.circle(90, 90, 86, fill=doc.rad([(0, "#ffd23f", 0.6), (70, "#ff6a1e", 0.35), (100, "#ff3b4e", 0)]))
    doc.path(smooth_d([(90, 14), (170, 156), (10, 156)], tension=0.12),
             fill=doc.lin([(0, "#fff06a"), (100, "#ffb000")]), stroke=OUTLINE, sw=8)
    doc.path(smooth_d([(90, 36), (150, 144), (30, 144)], tension=0.12), fill="none", stroke="#e8413c", sw=6)
    # Double chevron pointing down: something fast is coming.
    for y in (64, 94):
        doc.path(poly_d([(62, y), (90, y + 22), (118, y), (118, y + 12), (90, y + 34), (62, y + 12)]), fill=OUTLINE)
    return doc


def beam(horizontal):
    w, h = (1400, 56) if horizontal else (56, 2400)
    doc = Doc(w, h)
    if horizontal:
        g_outer = doc.lin([(0, "#5cf0ff", 0), (30, "#5cf0ff", 0.55), (50, "#bff8ff", 0.9), (70, "#5cf0ff", 0.55),
                           (100, "#5cf0ff", 0)], 0, 0, 0, 100)
        g_core = doc.lin([(0, WHITE, 0.2), (50, WHITE), (100, WHITE, 0.2)], 0, 0, 0, 100)
        doc.rect(0, 0, w, h, rx=28, fill=g_outer)
        doc.rect(0, 18, w, 20, rx=10, fill=g_core)
    else:
        g_outer = doc.lin([(0, "#5cf0ff", 0), (30, "#5cf0ff", 0.55), (50, "#bff8ff", 0.9), (70, "#5cf0ff", 0.55),
                           (100, "#5cf0ff", 0)], 0, 0, 100, 0)
        g_core = doc.lin([(0, WHITE, 0.2), (50, WHITE), (100, WHITE, 0.2)], 0, 0, 100, 0)
        doc.rect(0, 0, w, h, rx=28, fill=g_outer)
        doc.rect(18, 0, 20, h, rx=10, fill=g_core)
    return doc


def plane_jet():
    doc = Doc(60, 80)
    doc.path(smooth_d([(30, 2), (48, 10), (44, 40), (30, 78), (16, 40), (12, 10)], tension=0.8),
             fill=doc.lin([(0, "#ff6a1e", 0.9), (60, "#ff3b4e", 0.5), (100, "#ff3b4e", 0)]))
    doc.path(smooth_d([(30, 2), (40, 10), (36, 30), (30, 56), (24, 30), (20, 10)], tension=0.8),
             fill=doc.lin([(0, WHITE), (40, "#fff06a"), (100, "#ffb000", 0)]))
    return doc


def plane_propeller():
    doc = Doc(120, 24)
    doc.ellipse(60, 12, 58, 10, fill=doc.lin([(0, "#dfe6f2", 0), (25, "#dfe6f2", 0.55), (50, WHITE, 0.25),
                                               (75, "#dfe6f2", 0.55), (100, "#dfe6f2", 0)], 0, 0, 100, 0))
    doc.ellipse(60, 12, 58, 3, fill=WHITE, opacity=0.35)
    return doc


def plane_shield(size, colour, fever=False):
    doc = Doc(size, size)
    c = size / 2
    doc.circle(c, c, c - 4, fill=doc.rad([(0, colour, 0), (68, colour, 0.12), (92, colour, 0.5), (100, colour, 0.1)]))
    doc.path(ring_d(c, c, c - 4, c - 12), fill=light(colour, 0.4), opacity=0.85, rule="evenodd")
    doc.path("M%s %s A%s %s 0 0 1 %s %s" % (c - c * 0.6, c - c * 0.45, c * 0.75, c * 0.75, c + c * 0.1, c - c * 0.75),
             stroke=WHITE, sw=size * 0.04, opacity=0.6, cap="round")
    if fever:
        for i in range(8):
            a = math.radians(i * 45)
            x, y = c + (c - 10) * math.cos(a), c + (c - 10) * math.sin(a)
            doc.path(poly_d(star_points(x, y, 13, 5, 4, rot=0)), fill="#fff06a")
    return doc


def shield_gauge():
    doc = Doc(200, 200)
    doc.path(ring_d(100, 100, 96, 86), fill="#5cf0ff", opacity=0.8, rule="evenodd")
    doc.path(ring_d(100, 100, 92, 90), fill=WHITE, opacity=0.7, rule="evenodd")
    return doc


def fever_gauge():
    doc = Doc(28, 28)
    doc.circle(14, 14, 13, fill=doc.rad([(0, WHITE), (40, "#ffe14a"), (100, "#ff6a1e")]), stroke=OUTLINE, sw=2)
    doc.circle(10, 10, 3, fill=WHITE, opacity=0.85)
    return doc


def muzzle(n):
    w = 60 * n
    doc = Doc(w, 60)
    for i in range(n):
        cx = 30 + 60 * i
        doc.path(smooth_d(star_points(cx, 34, 26, 10, 5, rot=-90), tension=0.4),
                 fill=doc.rad([(0, WHITE), (40, "#fff06a"), (100, "#ffb000", 0.2)]))
        doc.circle(cx, 34, 8, fill=WHITE)
    return doc


def effects():
    for name, colour in (("green", LEVEL_COLOURS[0]), ("yellow", LEVEL_COLOURS[1]), ("orange", LEVEL_COLOURS[2]),
                         ("red", LEVEL_COLOURS[3]), ("grey", STONE_COLOURS[1])):
        save(burst_shard(colour), "burst_" + name)
    save(spark(), "burst_spark")
    save(explosion(), "plane_explosion")
    save(explosion(220, smoke=False), "bomb_blast")
    save(bomb_warning(), "bomb_warning")
    save(warning_fast_block(), "warning_fast_block")
    save(beam(True), "beam_horizontal")
    save(beam(False), "beam_vertical")
    save(plane_jet(), "plane_jet")
    save(plane_propeller(), "plane_propeller")
    save(plane_shield(230, "#5cf0ff"), "plane_shield")
    save(plane_shield(260, "#ff8a1e", fever=True), "plane_fever_shield")
    save(shield_gauge(), "plane_shield_gauge")
    save(fever_gauge(), "plane_fever_gauge")
    for n in (1, 2, 3):
        save(muzzle(n), "plane_muzzle_%d" % n)


if __name__ == "__main__":
    planes()
    bullets()
    blocks()
    items()
    boosters()
    effects()
    print("sprites written to", OUT)
