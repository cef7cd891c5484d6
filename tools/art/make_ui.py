#!/usr/bin/env python3
"""Writes the screens' sprites into resources/sprites/: buttons, popups, icons, flags, the logo, the title sky.

    tools/art/make_ui.py [resources-dir]

Buttons come in pairs: <name> raised and <name>_click pressed (the face sinks onto its lip). Icons are white
glyphs with the common outline so they read on any button colour.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svgkit import OUTLINE, WHITE, Doc, dark, light, mix, poly_d, ring_d, smooth_d, star_points  # noqa
import make_sprites as ms  # noqa: E402  (coin, heart, arrows shared with the play field)

OUT = os.path.join(sys.argv[1] if len(sys.argv) > 1 else "resources", "sprites")


def save(doc, name):
    doc.save(os.path.join(OUT, name + ".svg"))


# --- buttons -----------------------------------------------------------------------------------------------

# The button palette: each face with the colour of the text it carries. Every label on a button stands out
# from the face under it by at least 4.5:1 (tests/screens/LayoutTest.cpp measures it): deep, saturated faces
# carry white text; the bright yellow, the pale one and the light grey of a switch that is off or a tab not
# chosen carry navy text (the outline colour). Slate is the grey of round icon buttons and of the free-coin key
# cooling down, whose countdown is white. The ratios are listed in docs/art.md.
PALETTE = {"green": ("#0f8040", WHITE), "blue": ("#1f66d1", WHITE), "red": ("#cf2e43", WHITE),
           "purple": ("#8240d8", WHITE), "upgrade": ("#c4490c", WHITE), "orange": ("#c4490c", WHITE),
           "slate": ("#5f6b80", WHITE), "yellow": ("#ffc21e", OUTLINE), "gray": ("#c3cbd8", OUTLINE),
           "light": ("#f4f7fb", OUTLINE)}
BUTTONS = {name: face for name, (face, ink) in PALETTE.items()}
DARK_INK_FACES = {face for face, ink in PALETTE.values() if ink == OUTLINE}


def button(colour, pressed, w=300, h=120, r=None):
    doc = Doc(w, h)
    r = r or h * 0.32
    lip = 4 if pressed else 14
    top = 12 if pressed else 4
    doc.rect(6, 10, w - 8, h - 10, rx=r, fill="#0b1330", opacity=0.18 if not pressed else 0.1)
    doc.rect(4, top, w - 8, h - 8 - top, rx=r, fill=dark(colour, 0.38), stroke=OUTLINE, sw=5)
    # Light from above on the upper rim only: the middle, where the label sits, keeps the face's own colour.
    if colour in DARK_INK_FACES:
        face = doc.lin([(0, light(colour, 0.35 if not pressed else 0.15)), (55, colour), (100, dark(colour, 0.04))])
    else:
        face = doc.lin([(0, light(colour, 0.22 if not pressed else 0.1)), (22, colour), (100, dark(colour, 0.12))])
    doc.rect(4, top, w - 8, h - 8 - top - lip, rx=r, fill=face, stroke=OUTLINE, sw=5)
    fh = h - 8 - top - lip
    # The gloss: a thin band along the top, above where text sits.
    doc.rect(18, top + 6, w - 36, fh * 0.16, rx=fh * 0.08, fill=WHITE, opacity=0.3 if not pressed else 0.18)
    return doc


def free_button(on, pressed):
    """The title's free-coin button: a square key, green while the coins wait and grey while it cools
    down. The coin or the clock above its amount or countdown is the scene's own icon, not part of this."""
    c = BUTTONS["green"] if on else BUTTONS["slate"]
    doc = button(c, pressed, 160, 160, r=48)
    if on:
        dy = 8 if pressed else 0
        doc.path(poly_d(star_points(132, 30 + dy, 12, 4, 4, rot=0)), fill=WHITE)
    return doc


def clock(doc, cx, cy, r):
    doc.circle(cx, cy, r, fill=WHITE, stroke=OUTLINE, sw=4)
    doc.line(cx, cy, cx, cy - r * 0.6, OUTLINE, 4)
    doc.line(cx, cy, cx + r * 0.45, cy + r * 0.2, OUTLINE, 4)


def buttons():
    for name, c in BUTTONS.items():
        save(button(c, False), "btn_a_" + name)
        save(button(c, True), "btn_a_%s_click" % name)
    save(free_button(True, False), "btn_main_free")
    save(free_button(True, True), "btn_main_free_click")
    save(free_button(False, False), "btn_main_free_off")
    save(free_button(False, True), "btn_main_free_off_click")
    # The plain-named family the screens' documents use.
    for name in ("green", "blue", "yellow", "red", "gray", "orange", "purple"):
        save(button(BUTTONS[name], False), "ui_btn_" + name)
        save(button(BUTTONS[name], True), "ui_btn_%s_pressed" % name)
    for pressed in (False, True):
        d = button(BUTTONS["red"], pressed, 110, 110, r=46)
        dy = 8 if pressed else 0
        for a, b in (((36, 34 + dy), (74, 72 + dy)), ((74, 34 + dy), (36, 72 + dy))):
            d.line(a[0], a[1], b[0], b[1], OUTLINE, 17)
            d.line(a[0], a[1], b[0], b[1], WHITE, 8)
        save(d, "ui_btn_close_pressed" if pressed else "ui_btn_close")
    for name in ("blue", "green", "yellow", "red", "gray"):
        c = BUTTONS["slate" if name == "gray" else name]
        name = "round_" + name
        save(button(c, False, 130, 130, r=56), "btn_" + name)
        save(button(c, True, 130, 130, r=56), "btn_%s_click" % name)


# --- panels ------------------------------------------------------------------------------------------------

def popup(header, body="#fdfcf7", w=640, h=760, head=110):
    """A popup: a coloured frame whose header (`head` tall) carries the white title, over a light body."""
    doc = Doc(w, h)
    doc.rect(14, 22, w - 20, h - 24, rx=46, fill="#0b1330", opacity=0.25)
    # The header keeps the face's own colour where the title sits: white on it is 4.5:1 or more.
    doc.rect(6, 6, w - 12, h - 16, rx=44, fill=doc.lin([(0, light(header, 0.06)), (100, dark(header, 0.25))]),
             stroke=OUTLINE, sw=7)
    doc.rect(26, head, w - 52, h - head - 40, rx=30, fill=doc.lin([(0, body), (100, mix(body, "#d9e2ee", 0.6))]),
             stroke=dark(header, 0.3), sw=4)
    doc.rect(30, 12, w - 60, 12, rx=6, fill=WHITE, opacity=0.28)  # the gloss, above the title
    for x in (40, w - 40):
        # Rivets darker than the header, so a long title may pass over them.
        doc.circle(x, head - 26, 8, fill=dark(header, 0.3), stroke=dark(header, 0.55), sw=3)
    return doc


def simple_panel(colour, alpha, w=400, h=200, r=40, stroke=None):
    doc = Doc(w, h)
    doc.rect(4, 4, w - 8, h - 8, rx=r, fill=colour, opacity=alpha, stroke=stroke, sw=5 if stroke else None)
    return doc


def panels():
    save(popup(BUTTONS["blue"]), "ui_popup_base_1")
    save(popup(BUTTONS["green"]), "ui_popup_base_2")
    save(popup(BUTTONS["orange"], body="#fff8ea"), "ui_popup_base_3")
    save(popup(BUTTONS["purple"]), "ui_popup_base_4")
    # The settings screen's tall panel, drawn at its own size so its header is not stretched over its first row.
    save(popup(BUTTONS["blue"], w=960, h=1400, head=150), "ui_popup_tall_1")
    white = Doc(64, 64)
    white.rect(0, 0, 64, 64, fill=WHITE)
    save(white, "ui_white")
    save(simple_panel("#14203f", 0.6), "ui_panel_dark")
    save(simple_panel("#ffffff", 0.92, stroke=OUTLINE), "ui_panel_light")
    save(simple_panel("#14203f", 0.55, 300, 84, 42), "ui_pill")
    # The play screen's band: the stage, score and fever gauge sit on it, so falling blocks pass beneath
    # without their numbers mixing with the score's.
    band = Doc(740, 270)
    band.rect(6, 10, 728, 256, rx=58, fill="#0b1330", opacity=0.25)
    band.rect(4, 4, 732, 256, rx=58, fill=band.lin([(0, "#34508f"), (100, "#243a6e")]), opacity=0.82)
    band.rect(4, 4, 732, 256, rx=58, fill="none", stroke=WHITE, sw=3, opacity=0.22)
    band.rect(40, 12, 660, 26, rx=13, fill=WHITE, opacity=0.08)
    save(band, "ui_hud_band")
    # A tile of the customization grids, its selection ring and the free ribbon.
    tile = Doc(220, 240)
    tile.rect(10, 16, 204, 220, rx=34, fill="#0b1330", opacity=0.2)
    tile.rect(6, 6, 208, 222, rx=34, fill=tile.lin([(0, "#ffffff"), (100, "#dce6f2")]), stroke=OUTLINE, sw=5)
    tile.rect(22, 22, 176, 150, rx=24, fill=tile.rad([(0, "#bfe9ff"), (100, "#7cc8f2")]))
    save(tile, "ui_item_base")
    sel = Doc(220, 240)
    sel.rect(6, 6, 208, 222, rx=34, fill="none", stroke="#ffc21e", sw=12)
    sel.rect(6, 6, 208, 222, rx=34, fill="none", stroke=WHITE, sw=3, opacity=0.8)
    save(sel, "ui_item_select")
    rib = Doc(160, 60)
    rib.path(poly_d([(4, 8), (156, 8), (142, 30), (156, 52), (4, 52), (18, 30)]),
             fill=rib.lin([(0, "#ff6a7a"), (100, "#d9233a")]), stroke=OUTLINE, sw=4)
    save(rib, "ui_ribbon")
    slot = Doc(640, 120)
    slot.rect(4, 8, 632, 108, rx=30, fill="#0b1330", opacity=0.2)
    # A deep navy plate: the track's amber name reads on it at 6:1.
    slot.rect(4, 4, 632, 104, rx=30, fill=slot.lin([(0, "#33467a"), (100, "#26365c")]), stroke=OUTLINE, sw=5)
    save(slot, "ui_slot_base")
    # Bars: a trough and its fill (drawn with a horizontal fill amount).
    bar = Doc(400, 48)
    bar.rect(3, 3, 394, 42, rx=21, fill="#14203f", opacity=0.65, stroke=OUTLINE, sw=4)
    save(bar, "ui_bar_bg")
    fill = Doc(400, 48)
    fill.rect(3, 3, 394, 42, rx=21, fill=fill.lin([(0, "#fff06a"), (50, "#ffb020"), (100, "#ff6a1e")]))
    fill.rect(14, 8, 372, 12, rx=6, fill=WHITE, opacity=0.45)
    save(fill, "ui_bar_fill")
    for name, (dot, ring) in {"ui_page_01": ("#ffc21e", OUTLINE), "ui_page_02": ("#c9d2dc", "#7f8d9c")}.items():
        d = Doc(40, 40)
        d.circle(20, 20, 15, fill=dot, stroke=ring, sw=4)
        d.circle(15, 15, 4, fill=WHITE, opacity=0.7)
        save(d, name)
    for name, checked in (("ui_check", True), ("ui_check_uncheck", False)):
        d = Doc(80, 80)
        d.rect(6, 6, 68, 68, rx=16, fill=WHITE if not checked else "#3fc95a", stroke=OUTLINE, sw=5)
        if checked:
            d.path(poly_d([(20, 40), (34, 54), (62, 22)], close=False), stroke=OUTLINE, sw=14, cap="round")
            d.path(poly_d([(20, 40), (34, 54), (62, 22)], close=False), stroke=WHITE, sw=7, cap="round")
        save(d, name)
    glow = Doc(256, 256)
    glow.circle(128, 128, 128, fill=glow.rad([(0, WHITE, 0.9), (40, WHITE, 0.35), (100, WHITE, 0)]))
    save(glow, "ui_glow")
    ad_glow = Doc(256, 256)
    ad_glow.circle(128, 128, 128, fill=ad_glow.rad([(0, "#fff3a0", 0.85), (45, "#ffc21e", 0.35), (100, "#ff8a1e", 0)]))
    save(ad_glow, "ui_ad_glow")
    timer = Doc(120, 120)  # a ring that empties with a radial fill
    timer.circle(60, 60, 56, fill="#14203f", opacity=0.75)  # the white count inside reads on it at 7:1
    timer.path(ring_d(60, 60, 54, 42), fill=timer.lin([(0, "#fff06a"), (100, "#ffb020")]), stroke=OUTLINE, sw=3,
               rule="evenodd")
    save(timer, "ui_ad_timer")
    coin = Doc(100, 100)
    ms.coin(coin, 50, 48, 42)
    save(coin, "ui_coin")
    rays = Doc(512, 512)
    for i in range(12):
        a0, a1 = math.radians(i * 30), math.radians(i * 30 + 14)
        rays.path(poly_d([(256, 256), (256 + 256 * math.cos(a0), 256 + 256 * math.sin(a0)),
                          (256 + 256 * math.cos(a1), 256 + 256 * math.sin(a1))]), fill="#fff6c8", opacity=0.55)
    rays.circle(256, 256, 256, fill=rays.rad([(0, "#fff6c8", 0), (70, "#7fa0d0", 0), (100, "#7fa0d0", 0)]))
    save(rays, "ui_rays")


# --- icons -------------------------------------------------------------------------------------------------

def glyph(d, doc, sw=6, fill=WHITE):
    doc.path(d, fill=fill, stroke=OUTLINE, sw=sw)


def icon(kind):
    doc = Doc(100, 100)
    if kind == "coin":
        ms.coin(doc, 50, 48, 40)
    elif kind == "pause":
        doc.rect(24, 18, 18, 64, rx=6, fill=WHITE, stroke=OUTLINE, sw=6)
        doc.rect(58, 18, 18, 64, rx=6, fill=WHITE, stroke=OUTLINE, sw=6)
    elif kind == "play":
        glyph(smooth_d([(30, 16), (82, 50), (30, 84)], tension=0.15), doc)
    elif kind == "settings":
        pts = []
        for i in range(16):
            r = 42 if i % 2 == 0 else 32
            a = math.radians(i * 22.5 - 11)
            pts.append((50 + r * math.cos(a), 50 + r * math.sin(a)))
        doc.path(poly_d(pts) + " " + ring_d(50, 50, 13, 13)[ring_d(50, 50, 13, 13).index("M", 1):], fill=WHITE,
                 stroke=OUTLINE, sw=5, rule="evenodd")
        doc.circle(50, 50, 13, fill="none", stroke=OUTLINE, sw=5)
    elif kind == "back":
        glyph(poly_d([(14, 50), (46, 18), (46, 36), (86, 36), (86, 64), (46, 64), (46, 82)]), doc)
    elif kind in ("sound_on", "sound_off"):
        glyph(poly_d([(12, 38), (30, 38), (52, 18), (52, 82), (30, 62), (12, 62)]), doc)
        if kind == "sound_on":
            for r in (16, 30):
                doc.path("M%d %d A%d %d 0 0 1 %d %d" % (60, 50 - r, r, r, 60, 50 + r), stroke=OUTLINE, sw=11,
                         cap="round")
                doc.path("M%d %d A%d %d 0 0 1 %d %d" % (60, 50 - r, r, r, 60, 50 + r), stroke=WHITE, sw=5,
                         cap="round")
        else:
            for a, b in (((62, 34), (88, 66)), ((88, 34), (62, 66))):
                doc.line(a[0], a[1], b[0], b[1], OUTLINE, 13)
                doc.line(a[0], a[1], b[0], b[1], "#ff5a6e", 6)
    elif kind in ("music", "music_off"):
        doc.path("M36 22 L82 12 L82 64", stroke=OUTLINE, sw=12, cap="round", join="round")
        doc.path("M36 72 L36 22 L82 12 L82 64", stroke=WHITE, sw=6, cap="round")
        doc.ellipse(28, 74, 14, 11, fill=WHITE, stroke=OUTLINE, sw=5)
        doc.ellipse(74, 66, 14, 11, fill=WHITE, stroke=OUTLINE, sw=5)
        if kind == "music_off":
            doc.line(14, 14, 86, 86, OUTLINE, 13)
            doc.line(14, 14, 86, 86, "#ff5a6e", 6)
    elif kind == "home":
        glyph(poly_d([(50, 10), (92, 48), (80, 48), (80, 88), (60, 88), (60, 64), (40, 64), (40, 88), (20, 88),
                      (20, 48), (8, 48)]), doc)
    elif kind == "retry":
        ms.circular_arrow(doc, 50, 52, 28, 9)
    elif kind in ("star", "star_empty"):
        doc.path(smooth_d(star_points(50, 53, 44, 20, 5), tension=0.12),
                 fill=doc.lin([(0, "#fff3a0"), (100, "#ffb020")]) if kind == "star" else "#c9d2dc",
                 stroke=OUTLINE, sw=6)
        if kind == "star":
            doc.path(poly_d([(40, 40), (50, 20), (54, 40)]), fill=WHITE, opacity=0.6)
    elif kind == "close":
        for a, b in (((24, 24), (76, 76)), ((76, 24), (24, 76))):
            doc.line(a[0], a[1], b[0], b[1], OUTLINE, 24)
        for a, b in (((24, 24), (76, 76)), ((76, 24), (24, 76))):
            doc.line(a[0], a[1], b[0], b[1], WHITE, 12)
    elif kind == "lock":
        doc.path("M32 46 V32 A18 18 0 0 1 68 32 V46", stroke=OUTLINE, sw=16, cap="round")
        doc.path("M32 46 V32 A18 18 0 0 1 68 32 V46", stroke="#c9d2dc", sw=8, cap="round")
        doc.rect(20, 42, 60, 46, rx=10, fill=doc.lin([(0, "#ffe14a"), (100, "#d9822b")]), stroke=OUTLINE, sw=6)
        doc.circle(50, 62, 6, fill=OUTLINE)
        doc.rect(47, 62, 6, 14, rx=3, fill=OUTLINE)
    elif kind == "ad":
        doc.rect(10, 20, 80, 60, rx=14, fill=WHITE, stroke=OUTLINE, sw=6)
        doc.path(poly_d([(40, 34), (64, 50), (40, 66)]), fill="#ef3a4f", stroke=OUTLINE, sw=3)
    elif kind == "check":
        doc.path(poly_d([(18, 52), (40, 74), (84, 26)], close=False), stroke=OUTLINE, sw=22, cap="round")
        doc.path(poly_d([(18, 52), (40, 74), (84, 26)], close=False), stroke="#7bff6a", sw=11, cap="round")
    elif kind == "share":
        for x, y in ((72, 22), (28, 50), (72, 78)):
            doc.circle(x, y, 13, fill=WHITE, stroke=OUTLINE, sw=5)
        doc.line(38, 44, 62, 28, OUTLINE, 6)
        doc.line(38, 56, 62, 72, OUTLINE, 6)
    elif kind == "trophy":
        doc.path("M26 26 H12 Q12 50 34 52 M74 26 H88 Q88 50 66 52", stroke=OUTLINE, sw=6)
        glyph("M26 14 H74 V36 Q74 62 50 64 Q26 62 26 36 Z", doc, fill=doc.lin([(0, "#fff3a0"), (100, "#ffb020")]))
        doc.rect(44, 62, 12, 14, fill="#d9822b", stroke=OUTLINE, sw=4)
        doc.rect(28, 76, 44, 12, rx=4, fill="#8a5a35", stroke=OUTLINE, sw=5)
    elif kind == "leaderboard":
        for x, h, c in ((12, 40, "#c9d2dc"), (38, 62, "#ffc21e"), (64, 30, "#d9822b")):
            doc.rect(x, 88 - h, 24, h, rx=4, fill=c, stroke=OUTLINE, sw=5)
        doc.path(poly_d(star_points(50, 14, 10, 4, 5)), fill="#fff3a0", stroke=OUTLINE, sw=3)
    elif kind == "gift":
        doc.rect(14, 40, 72, 48, rx=6, fill="#ef3a4f", stroke=OUTLINE, sw=5)
        doc.rect(10, 28, 80, 18, rx=5, fill="#ff6a7a", stroke=OUTLINE, sw=5)
        doc.rect(44, 28, 12, 60, fill="#ffc21e", stroke=OUTLINE, sw=4)
        doc.path("M50 28 C30 6 18 24 50 28 C82 24 70 6 50 28", fill="#ffc21e", stroke=OUTLINE, sw=4)
    elif kind == "shop":
        doc.path("M14 40 L22 16 H78 L86 40 Z", fill="#ef3a4f", stroke=OUTLINE, sw=5)
        doc.rect(18, 40, 64, 46, rx=4, fill=WHITE, stroke=OUTLINE, sw=5)
        doc.rect(40, 56, 20, 30, rx=3, fill="#2f8cff", stroke=OUTLINE, sw=4)
    elif kind == "plane":
        doc.path(smooth_d([(50, 6), (58, 22), (58, 40), (92, 56), (92, 66), (58, 60), (56, 80), (70, 88), (70, 94),
                           (30, 94), (30, 88), (44, 80), (42, 60), (8, 66), (8, 56), (42, 40), (42, 22)], tension=0.3),
                 fill=WHITE, stroke=OUTLINE, sw=5)
    elif kind == "bullet":
        for x in (32, 50, 68):
            doc.path(smooth_d([(x, 12), (x + 9, 28), (x + 9, 84), (x - 9, 84), (x - 9, 28)], tension=0.3),
                     fill=doc.lin([(0, "#fff3a0"), (100, "#ffb020")]), stroke=OUTLINE, sw=4)
    elif kind == "info":
        doc.circle(50, 50, 40, fill=WHITE, stroke=OUTLINE, sw=6)
        doc.circle(50, 30, 6, fill=OUTLINE)
        doc.rect(44, 42, 12, 34, rx=4, fill=OUTLINE)
    elif kind == "heart":
        ms.heart(doc, 50, 52, 40, "#ff5a6e")
    elif kind == "clock":
        clock(doc, 50, 50, 38)
    elif kind == "plus":
        ms.plus(doc, 50, 50, 38)
    elif kind == "minus":
        w = 38 * 0.38
        doc.path(poly_d([(12, 50 - w), (88, 50 - w), (88, 50 + w), (12, 50 + w)]), fill="#ff8a6a", stroke=OUTLINE, sw=3.5)
    elif kind in ("vibration_on", "vibration_off"):
        doc.rect(32, 14, 36, 72, rx=8, fill=WHITE, stroke=OUTLINE, sw=6)
        doc.rect(40, 24, 20, 44, rx=3, fill="#7cc8f2")
        if kind == "vibration_on":
            for sgn in (1, -1):
                x = 50 + sgn * 30
                doc.path("M%d 30 l%d 8 l%d 8 l%d 8 l%d 8" % (x, 6 * sgn, -6 * sgn, 6 * sgn, -6 * sgn), stroke=OUTLINE,
                         sw=5, cap="round")
        else:
            doc.line(14, 14, 86, 86, OUTLINE, 13)
            doc.line(14, 14, 86, 86, "#ff5a6e", 6)
    elif kind == "games":  # the game services: a controller
        doc.path(smooth_d([(22, 30), (78, 30), (92, 60), (86, 78), (72, 74), (62, 62), (38, 62), (28, 74), (14, 78),
                           (8, 60)], tension=0.7), fill="#3fc95a", stroke=OUTLINE, sw=5)
        doc.rect(24, 42, 18, 6, rx=2, fill=WHITE)
        doc.rect(30, 36, 6, 18, rx=2, fill=WHITE)
        doc.circle(66, 40, 5, fill="#ffc21e")
        doc.circle(76, 50, 5, fill="#ef3a4f")
    return doc


ICONS = ["coin", "pause", "play", "settings", "back", "sound_on", "sound_off", "music", "music_off", "home",
         "retry", "star", "star_empty", "close", "lock", "ad", "check", "share", "trophy", "leaderboard", "gift",
         "shop", "plane", "bullet", "info", "heart", "clock", "plus", "vibration_on", "vibration_off", "games",
         "minus"]


def icons():
    for kind in ICONS:
        save(icon(kind), "icon_" + kind)
    save(icon("games"), "ui_gooleplay")
    for kind in ("sound_on", "sound_off", "vibration_on", "vibration_off"):
        save(icon(kind), "btn_image_" + kind)
    # Five track discs for the music tab.
    for i, c in enumerate(["#2f8cff", "#3fc95a", "#ffc21e", "#a44bff", "#ef3a4f"]):
        d = Doc(100, 100)
        d.circle(50, 50, 44, fill=d.rad([(0, light(c, 0.3)), (100, dark(c, 0.35))]), stroke=OUTLINE, sw=5)
        for r in (34, 26):
            d.circle(50, 50, r, fill="none", stroke=WHITE, sw=2, opacity=0.35)
        d.circle(50, 50, 12, fill="#fdfcf7", stroke=OUTLINE, sw=4)
        d.path("M22 36 A32 32 0 0 1 40 20", stroke=WHITE, sw=5, opacity=0.6, cap="round")
        save(d, "icon_bgm_%d" % (101 + i))


# --- language flags ----------------------------------------------------------------------------------------

def flag(kind):
    w, h = 160, 108
    doc = Doc(w, h)
    doc.rect(6, 10, w - 8, h - 10, rx=18, fill="#0b1330", opacity=0.2)
    x0, y0, fw, fh = 14, 10, w - 28, h - 30
    parts = []
    if kind == "kor":
        parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#ffffff"/>' % (x0, y0, fw, fh))
        cx, cy = x0 + fw / 2, y0 + fh / 2
        parts.append('<circle cx="%s" cy="%s" r="22" fill="#2f56c9"/>' % (cx, cy))
        parts.append('<path d="M%s %s A22 22 0 0 1 %s %s A11 11 0 0 1 %s %s A11 11 0 0 0 %s %s Z" fill="#e8413c"/>' %
                     (cx - 22, cy, cx + 22, cy, cx, cy, cx - 22, cy))
        for dx, dy in ((-44, -24), (44, -24), (-44, 24), (44, 24)):
            parts.append('<rect x="%s" y="%s" width="18" height="6" fill="#22304f" transform="rotate(%d %s %s)"/>' %
                         (cx + dx - 9, cy + dy - 3, 33 if dx * dy < 0 else -33, cx + dx, cy + dy))
    elif kind == "china":
        parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#e8283a"/>' % (x0, y0, fw, fh))
        parts.append('<path d="%s" fill="#ffd23f"/>' % poly_d(star_points(x0 + 30, y0 + 28, 16, 6.5, 5)))
        for sx, sy in ((58, 12), (66, 24), (66, 38), (58, 50)):
            parts.append('<path d="%s" fill="#ffd23f"/>' % poly_d(star_points(x0 + sx, y0 + sy, 5, 2, 5)))
    elif kind == "taiwan":
        parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#e8283a"/>' % (x0, y0, fw, fh))
        parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#2f3fa8"/>' % (x0, y0, fw / 2, fh / 2))
        parts.append('<path d="%s" fill="#ffffff"/>' % poly_d(star_points(x0 + fw / 4, y0 + fh / 4, 17, 9, 12)))
        parts.append('<circle cx="%s" cy="%s" r="8" fill="#ffffff" stroke="#2f3fa8" stroke-width="2"/>' %
                     (x0 + fw / 4, y0 + fh / 4))
    elif kind == "spa":
        parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#d9233a"/>' % (x0, y0, fw, fh))
        parts.append('<rect x="%d" y="%s" width="%d" height="%s" fill="#ffc928"/>' % (x0, y0 + fh / 4, fw, fh / 2))
        parts.append('<rect x="%d" y="%s" width="14" height="20" rx="3" fill="#c0392b"/>' % (x0 + 30, y0 + fh / 2 - 10))
    elif kind == "por":
        parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#e8283a"/>' % (x0, y0, fw, fh))
        parts.append('<rect x="%d" y="%d" width="%s" height="%d" fill="#1f8a3e"/>' % (x0, y0, fw * 0.4, fh))
        parts.append('<circle cx="%s" cy="%s" r="17" fill="#ffd23f" stroke="#22304f" stroke-width="2"/>' %
                     (x0 + fw * 0.4, y0 + fh / 2))
        parts.append('<rect x="%s" y="%s" width="16" height="18" rx="4" fill="#e8283a" stroke="#ffffff" '
                     'stroke-width="2"/>' % (x0 + fw * 0.4 - 8, y0 + fh / 2 - 9))
    elif kind == "thailand":
        rows = [("#e8283a", 1), ("#ffffff", 1), ("#2f3fa8", 2), ("#ffffff", 1), ("#e8283a", 1)]
        y = y0
        for c, n in rows:
            parts.append('<rect x="%d" y="%s" width="%d" height="%s" fill="%s"/>' % (x0, y, fw, fh / 6 * n, c))
            y += fh / 6 * n
    else:  # eng: a union of crosses
        parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#2f3fa8"/>' % (x0, y0, fw, fh))
        for a, b in (((x0, y0), (x0 + fw, y0 + fh)), ((x0 + fw, y0), (x0, y0 + fh))):
            parts.append('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="#ffffff" stroke-width="18"/>' % (a + b))
            parts.append('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="#e8283a" stroke-width="6"/>' % (a + b))
        parts.append('<rect x="%d" y="%s" width="%d" height="26" fill="#ffffff"/>' % (x0, y0 + fh / 2 - 13, fw))
        parts.append('<rect x="%s" y="%d" width="26" height="%d" fill="#ffffff"/>' % (x0 + fw / 2 - 13, y0, fh))
        parts.append('<rect x="%d" y="%s" width="%d" height="14" fill="#e8283a"/>' % (x0, y0 + fh / 2 - 7, fw))
        parts.append('<rect x="%s" y="%d" width="14" height="%d" fill="#e8283a"/>' % (x0 + fw / 2 - 7, y0, fh))
    doc.add("".join(parts))
    # A bezel over the flag's square corners, then a gloss.
    outer = "M26 4 H%d Q%d 4 %d 22 V%d Q%d %d %d %d H26 Q8 %d 8 %d V22 Q8 4 26 4 Z" % (
        w - 26, w - 8, w - 8, h - 30, w - 8, h - 12, w - 26, h - 12, h - 12, h - 30)
    inner = "M28 14 H%d Q%d 14 %d 24 V%d Q%d %d %d %d H28 Q18 %d 18 %d V24 Q18 14 28 14 Z" % (
        w - 28, w - 18, w - 18, h - 32, w - 18, h - 22, w - 28, h - 22, h - 22, h - 32)
    doc.path(outer + " " + inner, fill="#fdfcf7", stroke=OUTLINE, sw=4, rule="evenodd")
    doc.rect(24, 18, w - 48, (h - 36) * 0.3, rx=8, fill=WHITE, opacity=0.25)
    return doc


def flags():
    for kind in ("eng", "kor", "por", "spa", "taiwan", "china", "thailand"):
        save(flag(kind), "btn_lang_" + kind)


# --- logo and title sky ------------------------------------------------------------------------------------

# The letters of the logo as stroke paths in a 100-high cell (x from 0 to the advance).
LETTERS = {
    "S": ("M70 20 Q60 6 40 8 Q14 10 16 30 Q18 46 44 52 Q72 58 72 76 Q72 94 44 94 Q22 94 12 78", 86),
    "k": ("M16 6 V94 M66 36 L18 70 M34 58 L68 94", 80),
    "y": ("M12 36 L40 92 M68 36 L40 92 Q30 112 14 112", 80),
    "V": ("M8 8 L44 94 L80 8", 88),
    "o": ("M40 36 Q68 36 68 65 Q68 94 40 94 Q12 94 12 65 Q12 36 40 36 Z", 80),
    "l": ("M20 6 V94", 40),
    "e": ("M14 66 H66 Q66 36 40 36 Q12 36 12 65 Q12 94 40 94 Q58 94 66 82", 80),
}


def logo():
    word1, word2 = "Sky", "Volley"
    scale = 1.5
    doc = Doc(900, 420)
    doc.ellipse(450, 220, 440, 200, fill=doc.rad([(0, WHITE, 0.55), (70, WHITE, 0.25), (100, WHITE, 0)]))

    def place(word, x, y, tilt):
        out = []
        for ch in word:
            d, adv = LETTERS[ch]
            out.append((d, "translate(%s %s) scale(%s) rotate(%s 40 50)" % (x, y, scale, tilt)))
            x += adv * scale + 8
        return out, x

    line1, end1 = place(word1, 0, 0, -4)
    line2, end2 = place(word2, 0, 0, -4)
    off1 = (900 - end1) / 2
    off2 = (900 - end2) / 2
    g_top = doc.lin([(0, "#fff6a0"), (100, "#ff9f1c")], 0, 0, 0, 160, user=True)
    g_bottom = doc.lin([(0, "#8ff0ff"), (100, "#2f7fff")], 0, 0, 0, 160, user=True)
    for line, dx, dy, grad in ((line1, off1, 30, g_top), (line2, off2, 220, g_bottom)):
        for width, colour, extra in ((44, "#0b1330", "translate(6 10) "), (40, OUTLINE, ""), (27, grad, ""),
                                     (6, WHITE, "translate(-3 -5) ")):
            for d, tr in line:
                doc.add('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
                        'stroke-linejoin="round" opacity="%s" transform="%stranslate(%s %s) %s"/>' % (
                            d, colour, width / scale, 0.35 if colour == "#0b1330" else (0.6 if width == 6 else 1),
                            extra, round(dx), dy, tr))
    # A little plane swooping past the first word.
    plane = ms.make_plane(2, 1, ("#ef3a4f", "#ffffff", "#ffc21e"), prefix="p")
    body = "".join(plane.body)
    doc.defs += plane.defs
    doc.add('<g transform="translate(760 40) rotate(35) scale(0.9)">%s</g>' % body)
    return doc


def cloud(doc, x, y, s, colour=WHITE):
    """A flat-bottomed cloud whose lower left corner is (x, y), 260 x 145 units at scale 1. One solid colour:
    translucent pieces would show where they overlap."""
    doc.rect(x, y - 60 * s, 260 * s, 60 * s, rx=30 * s, fill=colour)
    for cx, cy, r in ((62, 58, 44), (132, 84, 60), (200, 56, 42)):
        doc.circle(x + cx * s, y - cy * s, r * s, fill=colour)


def title_backdrop():
    doc = Doc(1024, 700)
    doc.rect(0, 0, 1024, 700, fill=doc.lin([(0, "#4fb6ff", 0), (45, "#8fd8ff", 0.55), (100, "#eaf8ff", 0.9)]))
    doc.circle(820, 150, 90, fill=doc.rad([(0, "#fff6c8"), (60, "#ffe14a", 0.7), (100, "#ffe14a", 0)]))
    for x, y, s, o in ((-60, 360, 1.6, 0.75), (600, 300, 1.2, 0.7), (250, 520, 2.0, 0.9), (760, 560, 1.8, 0.9),
                       (-100, 660, 2.2, 1.0), (420, 690, 2.4, 1.0), (880, 700, 1.6, 1.0)):
        cloud(doc, x + 6, y + 10, s, mix("#8fc6ec", "#c9e4f6", o))
        cloud(doc, x, y, s, mix("#cfe9fb", WHITE, o))
    return doc


def clouds():
    for i, (s, o) in enumerate(((1.0, 0.95), (0.8, 0.85), (1.3, 0.9))):
        d = Doc(int(320 * s) + 20, int(180 * s) + 20)
        cloud(d, 10, int(170 * s) + 5, s * 1.1, mix("#dcefff", WHITE, o))
        save(d, "ui_cloud_%d" % (i + 1))


# --- the screens' own pieces --------------------------------------------------------------------------------

def round_button(colour, glyph_kind, pressed, size=110):
    """A round button with a white glyph (back, pause, settings...)."""
    d = button(colour, pressed, size, size, r=size * 0.42)
    dy = (8 if pressed else 0) * size / 110
    inner = icon(glyph_kind)
    k = size / 100 * 0.56
    d.defs += [x.replace('id="g', 'id="i') for x in inner.defs]
    body = "".join(inner.body).replace("url(#g", "url(#i")
    d.add('<g transform="translate(%s %s) scale(%s)">%s</g>' % (size / 2 - 50 * k, size / 2 - 50 * k - 4 * size / 110
                                                             + dy, k, body))
    return d


def globe(doc, cx, cy, r):
    doc.circle(cx, cy, r, fill=doc.rad([(0, "#8fe6ff"), (100, "#2f8cff")]), stroke=OUTLINE, sw=5)
    doc.ellipse(cx, cy, r * 0.45, r, fill="none", stroke=OUTLINE, sw=4)
    doc.line(cx - r, cy, cx + r, cy, OUTLINE, 4)
    doc.path("M%s %s Q%s %s %s %s" % (cx - r * 0.85, cy - r * 0.5, cx, cy - r * 0.3, cx + r * 0.85, cy - r * 0.5),
             stroke=OUTLINE, sw=4)
    doc.path("M%s %s Q%s %s %s %s" % (cx - r * 0.85, cy + r * 0.5, cx, cy + r * 0.3, cx + r * 0.85, cy + r * 0.5),
             stroke=OUTLINE, sw=4)


def main_button(colour, kind, pressed):
    """The title's square side buttons: customise, boosters, gift."""
    d = button(colour, pressed, 160, 160, r=40)
    dy = 8 if pressed else 0
    if kind == "custom":
        plane = ms.make_plane(1, 5, ("#ef3a4f", "#ffffff", "#ffc21e"), prefix="p")
        d.defs += plane.defs
        d.add('<g transform="translate(22 %d) scale(0.72)">%s</g>' % (14 + dy, "".join(plane.body)))
    elif kind == "booster":
        d.path(poly_d([(92, 20), (48, 84), (76, 84), (62, 134), (114, 64), (86, 64), (100, 20)]),
               fill=d.lin([(0, "#fff6a0"), (100, "#ffc21e")]), stroke=OUTLINE, sw=5, transform="translate(0 %d)" % dy)
    else:
        inner = icon("gift")
        body = "".join(inner.body)
        d.add('<g transform="translate(30 %d) scale(1.0)">%s</g>' % (22 + dy, body))
    return d


def play_button(pressed):
    d = button(BUTTONS["green"], pressed, 420, 150, r=64)
    return d


def crown(w=80, h=62):
    d = Doc(w, h)
    k = w / 80
    pts = [(6, 54), (4, 14), (24, 32), (40, 6), (56, 32), (76, 14), (74, 54)]
    d.path(poly_d([(x * k, y * k * 62 / 62) for x, y in pts]), fill=d.lin([(0, "#fff3a0"), (100, "#ffb020")]),
           stroke=OUTLINE, sw=4)
    d.rect(6 * k, 46 * k, 68 * k, 10 * k, rx=3, fill="#ffb020", stroke=OUTLINE, sw=3)
    for x, c in ((22, "#ef3a4f"), (40, "#2f8cff"), (58, "#3fc95a")):
        d.circle(x * k, 40 * k, 4.5 * k, fill=c, stroke=OUTLINE, sw=2)
    return d


def fit(src, w, h):
    """Another picture scaled into w x h, centred, keeping its aspect."""
    d = Doc(w, h)
    k = min(w / src.w, h / src.h)
    d.defs += src.defs
    d.add('<g transform="translate(%s %s) scale(%s)">%s</g>' % ((w - src.w * k) / 2, (h - src.h * k) / 2, k,
                                                              "".join(src.body)))
    return d


def coin_pile(w=160, h=140):
    d = Doc(w, h)
    for x, y, r in ((50, 92, 34), (110, 96, 32), (80, 100, 36), (64, 58, 30), (100, 62, 28), (82, 34, 26)):
        ms.coin(d, x * w / 160, y * h / 140, r * min(w / 160, h / 140))
    return d


def screens():
    for pressed in (False, True):
        suffix = "_click" if pressed else ""
        save(round_button(BUTTONS["blue"], "back", pressed), "btn_back" + suffix)
        save(round_button(BUTTONS["yellow"], "pause", pressed), "btn_pause" + suffix)
        save(round_button(BUTTONS["slate"], "settings", pressed), "btn_main_setting" + suffix)
        lang = button(BUTTONS["blue"], pressed, 110, 110, r=46)
        globe(lang, 55, 50 + (8 if pressed else 0), 30)
        save(lang, "btn_main_language" + suffix)
        save(main_button(BUTTONS["blue"], "custom", pressed), "btn_main_custom" + suffix)
        save(main_button(BUTTONS["purple"], "booster", pressed), "btn_main_booster" + suffix)
        save(main_button(BUTTONS["orange"], "gift", pressed), "btn_main_gift" + suffix)
        save(play_button(pressed), "btn_main_play" + suffix)
        plain = Doc(360, 90)
        # A quiet second choice on a light popup body: a pale pill with a navy rim under navy text.
        plain.rect(4, 8 if pressed else 4, 352, 78, rx=39, fill="#e4ebf5" if pressed else "#f4f7fb", opacity=0.95)
        plain.rect(4, 8 if pressed else 4, 352, 78, rx=39, fill="none", stroke=OUTLINE, sw=3, opacity=0.55)
        save(plain, "btn_text_plain" + suffix)
        bar = Doc(300, 76)
        bar.rect(4, 6, 292, 66, rx=33, fill="#14203f", opacity=0.7 if not pressed else 0.85)
        bar.rect(4, 6, 292, 66, rx=33, fill="none", stroke=OUTLINE, sw=4)
        ms.plus(bar, 266, 39 + (3 if pressed else 0), 17)
        save(bar, "ui_coin_bar" + suffix)
    coin = Doc(100, 100)
    ms.coin(coin, 50, 48, 42)
    save(coin, "ui_icon_coin")
    save(coin_pile(), "ui_icon_coin_pile")
    save(fit(logo(), 620, 260), "ui_logo")
    save(crown(), "ui_crown")
    slot = Doc(960, 148)
    slot.rect(6, 10, 948, 134, rx=34, fill="#0b1330", opacity=0.2)
    slot.rect(4, 4, 952, 132, rx=34, fill=slot.lin([(0, "#ffffff"), (100, "#e3eaf4")]), stroke=OUTLINE, sw=5)
    slot.rect(16, 14, 152, 112, rx=24, fill=slot.rad([(0, "#d6f0ff"), (100, "#9fd4f2")]))
    save(slot, "ui_booster_slot")
    locked = Doc(96, 96)
    locked.rect(4, 4, 88, 88, rx=22, fill="#7f8d9c", stroke=OUTLINE, sw=4)
    inner = icon("lock")
    locked.defs += [x.replace('id="g', 'id="l') for x in inner.defs]
    locked.add('<g transform="translate(14 12) scale(0.68)">%s</g>' % "".join(inner.body).replace("url(#g", "url(#l"))
    save(locked, "ui_booster_locked")
    ring = Doc(340, 340)  # the continue countdown: emptied by a radial fill
    ring.path(ring_d(170, 170, 164, 136), fill=ring.lin([(0, "#fff06a"), (100, "#ff8a1e")]), stroke=OUTLINE, sw=5,
              rule="evenodd")
    ring.circle(170, 170, 134, fill="#14203f", opacity=0.35)
    save(ring, "ui_timer_ring")
    wifi = Doc(100, 100)
    for r in (42, 28):
        wifi.path("M%s %s A%s %s 0 0 1 %s %s" % (50 - r, 64 - r * 0.3, r * 1.1, r * 1.1, 50 + r, 64 - r * 0.3),
                  stroke=OUTLINE, sw=13, cap="round")
        wifi.path("M%s %s A%s %s 0 0 1 %s %s" % (50 - r, 64 - r * 0.3, r * 1.1, r * 1.1, 50 + r, 64 - r * 0.3),
                  stroke=WHITE, sw=6, cap="round")
    wifi.circle(50, 74, 8, fill=WHITE, stroke=OUTLINE, sw=4)
    wifi.line(16, 16, 84, 84, OUTLINE, 13)
    wifi.line(16, 16, 84, 84, "#ff5a6e", 6)
    save(wifi, "icon_no_wifi")
    save(icon("play"), "icon_resume")
    new = Doc(64, 40)
    new.rect(3, 3, 58, 34, rx=17, fill=new.lin([(0, "#ff6a7a"), (100, "#d9233a")]), stroke=OUTLINE, sw=3)
    new.path(poly_d(star_points(32, 20, 13, 4.5, 4, rot=0)), fill=WHITE)
    new.circle(16, 20, 3, fill=WHITE)
    new.circle(48, 20, 3, fill=WHITE)
    save(new, "icon_new")
    # Fever: a hot glow around the screen's edges, its gauge and icon.
    frame = Doc(1024, 2400)
    hot = [(0, "#ff3fd1", 0.75), (40, "#ff8a1e", 0.3), (100, "#ff8a1e", 0)]
    frame.rect(0, 0, 140, 2400, fill=frame.lin(hot, 0, 0, 100, 0))
    frame.rect(884, 0, 140, 2400, fill=frame.lin(hot, 100, 0, 0, 0))
    frame.rect(0, 0, 1024, 200, fill=frame.lin(hot, 0, 0, 0, 100))
    frame.rect(0, 2200, 1024, 200, fill=frame.lin(hot, 0, 100, 0, 0))
    save(frame, "ui_fever_frame")
    back = Doc(560, 36)
    back.rect(2, 2, 556, 32, rx=16, fill="#14203f", opacity=0.7, stroke=OUTLINE, sw=3)
    save(back, "ui_fever_bar_back")
    bar = Doc(560, 36)
    bar.rect(2, 2, 556, 32, rx=16, fill=bar.lin([(0, "#ffe14a"), (50, "#ff8a1e"), (100, "#ff3fd1")], 0, 0, 100, 0))
    bar.rect(12, 6, 536, 9, rx=4, fill=WHITE, opacity=0.45)
    save(bar, "ui_fever_bar")
    fever_icon = Doc(80, 80)
    fever_icon.circle(40, 40, 37, fill=fever_icon.rad([(0, "#ffb020"), (100, "#ff3fd1")]), stroke=OUTLINE, sw=4)
    fever_icon.path(smooth_d([(40, 10), (54, 30), (58, 48), (50, 64), (40, 68), (28, 64), (22, 48), (28, 34),
                              (34, 42), (36, 26)], tension=0.7), fill="#fff3a0", stroke=OUTLINE, sw=3)
    save(fever_icon, "ui_fever_icon")
    hand = Doc(120, 140)
    hand.path(smooth_d([(46, 14), (58, 14), (60, 60), (92, 66), (104, 84), (98, 118), (78, 134), (48, 132), (26, 110),
                        (14, 80), (24, 72), (40, 86), (40, 20)], tension=0.45), fill="#fde2c8", stroke=OUTLINE, sw=5)
    for x in (60, 76, 90):
        hand.line(x, 70, x, 88, "#d9a27a", 3)
    hand.circle(52, 12, 16, fill="none", stroke=WHITE, sw=4, opacity=0.8)
    save(hand, "ui_guide_hand")
    cloud_doc = Doc(520, 220)
    for x in (16, 196):
        cloud(cloud_doc, x + 6, 214, 1.2, "#b9d3ea")
    for x in (16, 196):
        cloud(cloud_doc, x, 206, 1.2)
    save(cloud_doc, "ui_result_cloud")
    # The "New best!" ribbon: the words are a label of the result screen (every language fits), so the band
    # keeps its middle free and only a star sits at each end; a deep red keeps white text readable.
    best = Doc(400, 90)
    best.path(poly_d([(4, 26), (60, 26), (60, 84), (32, 70), (4, 84)]), fill="#9c1c31", stroke=OUTLINE, sw=4)
    best.path(poly_d([(396, 26), (340, 26), (340, 84), (368, 70), (396, 84)]), fill="#9c1c31", stroke=OUTLINE, sw=4)
    best.rect(36, 10, 328, 62, rx=14, fill=best.lin([(0, "#e0344a"), (100, "#b51c32")]), stroke=OUTLINE, sw=5)
    best.rect(50, 16, 300, 12, rx=6, fill=WHITE, opacity=0.22)
    for x in (62, 338):
        best.path(poly_d(star_points(x, 41, 15, 6, 5)), fill="#fff3a0", stroke=OUTLINE, sw=3)
    save(best, "ui_new_best")
    confetti = Doc(60, 60)
    for x, y, w, h, a, col in ((8, 8, 18, 10, 20, "#ffc21e"), (32, 14, 16, 9, -30, "#2f8cff"),
                               (14, 34, 14, 9, 50, "#ef3a4f"), (36, 38, 16, 10, -10, "#3fc95a")):
        confetti.add('<rect x="%d" y="%d" width="%d" height="%d" rx="2" fill="%s" transform="rotate(%d %d %d)"/>'
                     % (x, y, w, h, col, a, x + w / 2, y + h / 2))
    save(confetti, "fx_confetti")
    frame = Doc(300, 150)
    frame.rect(4, 4, 292, 142, rx=24, fill="#14203f", opacity=0.35)
    frame.rect(4, 4, 292, 142, rx=24, fill="none", stroke=WHITE, sw=6)
    frame.rect(4, 4, 292, 142, rx=24, fill="none", stroke=OUTLINE, sw=2)
    save(frame, "ui_cross_promotion_frame")


def focus_ring():
    """The keyboard focus: a rounded frame drawn over the focused button, stretched to its size."""
    d = Doc(200, 120)
    d.rect(5, 5, 190, 110, rx=24, fill="none", stroke=OUTLINE, sw=10)
    d.rect(5, 5, 190, 110, rx=24, fill="none", stroke="#ffe14d", sw=5)
    save(d, "ui_focus_ring")


if __name__ == "__main__":
    buttons()
    focus_ring()
    panels()
    icons()
    flags()
    save(logo(), "logo_sky_volley")
    save(title_backdrop(), "title_backdrop")
    clouds()
    screens()
    print("screen sprites written to", OUT)
