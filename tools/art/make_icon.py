#!/usr/bin/env python3
"""Writes the application icon, resources/sprites/app_icon.svg: the default plane firing up at a row of blocks
over the sky, on a rounded tile. The desktop entry's PNG sizes are rendered from it at build time.

    tools/art/make_icon.py [resources-dir]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svgkit import OUTLINE, WHITE, Doc, dark, light  # noqa: E402
import make_sprites  # noqa: E402

SIZE = 256
SKY_TOP, SKY_BOTTOM = "#3fa9ff", "#bfeaff"


def paste(doc, inner, transform):
    """Draws another picture into this one (its gradients need their own id prefix)."""
    doc.defs.extend(inner.defs)
    doc.group(inner.body, transform=transform)


def block(colour, prefix):
    inner = Doc(200, 200, prefix)
    make_sprites.block_base(inner, colour)
    make_sprites.number_plate(inner, colour)
    return inner


def icon():
    doc = Doc(SIZE, SIZE, "i")
    # The tile: sky from deep to pale, a navy rim, the gloss of every button.
    doc.rect(8, 14, 240, 236, rx=52, fill="#0b1330", opacity=0.25)
    doc.rect(8, 8, 240, 236, rx=52, fill=doc.lin([(0, SKY_TOP), (100, SKY_BOTTOM)]), stroke=OUTLINE, sw=6)
    doc.ellipse(70, 176, 46, 16, fill=WHITE, opacity=0.55)
    doc.ellipse(196, 150, 36, 12, fill=WHITE, opacity=0.45)
    # A falling row: green, yellow, red blocks.
    for i, colour in enumerate((make_sprites.LEVEL_COLOURS[0], make_sprites.LEVEL_COLOURS[1],
                                make_sprites.LEVEL_COLOURS[3])):
        paste(doc, block(colour, "b%d" % i), "translate(%d 28) scale(0.3)" % (40 + i * 62))
    # A volley on its way up from the nose.
    for x, y in ((128, 104), (128, 126)):
        doc.rect(x - 5, y - 10, 10, 20, rx=5, fill=doc.lin([(0, WHITE), (100, make_sprites.GOLD)]),
                 stroke=OUTLINE, sw=2.4)
    group, palettes = next(iter(make_sprites.PLANE_PALETTES.items()))
    paste(doc, make_sprites.make_plane(group, 0, palettes[0], prefix="p"), "translate(72 126) scale(0.7)")
    doc.path("M40 24 H216 Q232 24 232 40 V56 Q128 80 24 56 V40 Q24 24 40 24 Z", fill=WHITE, opacity=0.18)
    return doc


if __name__ == "__main__":
    out = os.path.join(sys.argv[1] if len(sys.argv) > 1 else "resources", "sprites", "app_icon.svg")
    icon().save(out)
    print("icon written to", out)
