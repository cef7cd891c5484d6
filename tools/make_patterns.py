#!/usr/bin/env python3
"""Writes resources/Patterns/*.txt from the designs below.

Each design is drawn as the player sees it once it is fully on screen: the TOP row of the drawing
enters the screen LAST, the bottom row first. Five cells per row, separated by spaces:

  .        empty
  #  +  -  plain block at the level's base life, one above, one below (life levels 1..4)
  1 .. 4   plain block with that life level
  H  V  A  line breaker, column breaker, screen breaker (base life)
  S        stone block: plain, heavier face (base life + 1)
  B        bomb block: cannot be shot, blasts near the bottom
  p s m h  items: power up, speed up, extra shooting line, shield
  c f      items: coin, fever point
  P C      items: double power up, super coin
  suffix ! fast block: falls faster and is announced by a warning
  suffix ? only in the harder of the two levels a design is written for

Every design is written for two neighbouring levels; the harder variant also turns '-' cells into '#'.
A design names its home map and a second map that borrows it, so each map has six designs per level.

Run from the repository root:  python3 tools/make_patterns.py
Files it wrote carry a marker comment and are replaced on the next run; hand-written files are left alone.
"""
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "Patterns")

MAPS = {"sea": 101, "forest": 102, "desert": 103, "ice": 104, "fire": 105}
# The map that borrows each home map's designs.
BORROWER = {"sea": "forest", "forest": "desert", "desert": "ice", "ice": "fire", "fire": "sea"}

BASE_LIFE = {1: 1, 2: 1, 3: 2, 4: 2, 5: 3, 6: 3, 7: 3, 8: 4}
# Higher levels also raise the whole clock a little: bullets, blocks and the plane's fire alike.
TIME_SCALE = {1: 1.0, 2: 1.0, 3: 1.0, 4: 1.0, 5: 1.05, 6: 1.05, 7: 1.1, 8: 1.15}
FAST_SPEED = {1: 0.6, 2: 0.6, 3: 0.6, 4: 0.8, 5: 0.8, 6: 1.0, 7: 1.0, 8: 1.2}

BLOCK_IDS = {"#": 1, "+": 1, "-": 1, "H": 2, "V": 3, "A": 4, "S": 5, "B": 6}
ITEM_IDS = {"p": 1, "s": 2, "m": 3, "h": 4, "c": 5, "f": 6, "P": 7, "C": 8}

# (home map, name, (easier level, harder level), time-scale offset, what it is, drawing)
DESIGNS = [
    # ---- sea: open water, waves and coins; the map every run starts on ----
    ("sea", "drift", (1, 2), 0.0, "a heavy raft drifting down the middle, then scattered singles; a coin beside it", """
        . . # . .
        . . . . .
        . #? . # .
        . . . . .
        # c . . #?
        . . 4 . .
        . . 4 . .
        . . 4 . .
    """),
    ("sea", "gulls", (1, 2), 0.0, "a flock in a V behind three heavy leaders; the power up waits at the back", """
        . . p . .
        . . . . .
        # . . . #
        . # . # .
        . . 4 . .
        . . 4 . .
        . #? 4 #? .
    """),
    ("sea", "waves", (3, 4), 0.0, "walls whose gap rolls one slot to the right each wall: ride the wave", """
        . . f . .
        # # # # .
        . . . . .
        # # # . #
        . . . . .
        # # . # #
        . . . . .
        # . # # #
        . . . . .
        . # # # #
    """),
    ("sea", "tide", (3, 4), 0.0, "two half walls from opposite shores with coins in the channel", """
        . . s . .
        + + # . .
        . . . . .
        c . . . c
        . . . . .
        . . # + +
        . . . #? #?
    """),
    ("sea", "reef", (5, 6), 0.0, "stacked reef walls, each with a line breaker to blast it open; a shield after", """
        . . h . .
        # # H # #
        + + + + +
        . . . . .
        # H # # #
        + + + + +?
    """),
    ("sea", "whirlpool", (5, 6), 0.0, "a ring of blocks around a screen breaker: break in and clear it all", """
        . . m . .
        # + + + #
        + . . . +
        + . A . +
        + . . . +
        # + + + #
    """),
    ("sea", "storm", (7, 8), 0.0, "squalls: fast blocks rushing down the open lanes between walls", """
        . . s . .
        # . #! . #
        + + . + +
        . #! . #! .
        + . + . +
        . + + + .
    """),
    ("sea", "tsunami", (7, 8), 0.05, "two full walls behind two more, breakers staggered; a shield for surviving", """
        . . h . .
        + + + + +
        # H # # #
        + + + + +
        # # # H #
        . . . . .
        + + + + +?
    """),
    # ---- forest: trunks and corridors; column breakers fell whole trees ----
    ("forest", "saplings", (1, 2), 0.0, "young trees in two rows with a clear path between", """
        . . . . .
        # . . . #
        . . f . .
        # . . . #
        . . . . .
        . # . # .
        . #? . #? .
    """),
    ("forest", "clearing", (1, 2), 0.0, "a ring of trees opening onto a speed up", """
        . . . . .
        . # . # .
        # . s . #
        . # . # .
        . . #? . .
    """),
    ("forest", "trunks", (3, 4), 0.0, "three trunks standing tall; a column breaker at the foot of the middle one", """
        . . p . .
        # . # . #
        # . # . #
        # . # . #
        + . V . +
    """),
    ("forest", "corridor", (3, 4), 0.0, "a single corridor through the thicket; stay in it or cut your own", """
        . . c . .
        # # . # #
        # # . # #
        # + . + #
        # # . # #
        . . . . .
        #? . . . #?
    """),
    ("forest", "canopy", (5, 6), 0.0, "a full canopy held up by two column breakers", """
        . . P . .
        + + + + +
        # V # V #
        # . # . #
        # . # . #
    """),
    ("forest", "thicket", (5, 6), 0.0, "dense brush; the lane moves twice, so read ahead", """
        . . . f .
        # # # . #
        # # # . #
        # . # # #
        # . # # #
        # # . # #
        # # . # #?
    """),
    ("forest", "deadfall", (7, 8), 0.0, "fast falling branches between heavy trunks", """
        . . f . .
        + . + . +
        + #! + #! +
        + . + . +
        . #! . #! .
        + . + . +
    """),
    ("forest", "ancient", (7, 8), 0.05, "old growth: thick trunks on every lane, two breakers to fell them", """
        . m . . .
        + + + + +
        + + V + +
        + + + + +
        + V + + +
        + + + + +
    """),
    # ---- desert: sparse dunes, mines and staircases ----
    ("desert", "oasis", (1, 2), 0.0, "a few blocks round a pool of coins", """
        . . . . .
        . # . # .
        . . c . .
        # . . . #
        . . . . .
        . . #? . .
    """),
    ("desert", "mirage", (1, 2), 0.0, "blocks that seem to step aside: a gentle staircase", """
        . . . . p
        . . . # .
        . . # . .
        . # . . .
        # . . . .
        . . . . #?
    """),
    ("desert", "dunes", (3, 4), 0.0, "dunes rising left to right; the shield hides in the lee", """
        . . . . h
        . . . + +
        . . + # #
        . + # # .
        + # # . .
        # # . . .
    """),
    ("desert", "minefield", (3, 4), 0.0, "the first mines: bombs among the dunes, do not sit beside them", """
        . . f . .
        # . B . .
        . . . . .
        . B . #? .
        . # . # .
    """),
    ("desert", "sandstorm", (5, 6), 0.0, "a blowing wall with a fast gust down each side", """
        . . s . .
        #! . . . #!
        + + # + +
        . . . . .
        # # + # #
        + . . . +?
    """),
    ("desert", "caravan", (5, 6), 0.0, "a line of camels with a bomb in the middle; break the line with its breaker", """
        . . . C .
        . . . . .
        # # B # H
        . . . . .
        H # # B #
        . . . . .
    """),
    ("desert", "scorpion", (7, 8), 0.05, "pincers closing with a sting of fast blocks in the tail", """
        . . #! . .
        . . #! . .
        + . + . +
        + . . . +
        + + B + +
        . . m . .
    """),
    ("desert", "pyramid", (7, 8), 0.0, "a pyramid of stone with a screen breaker at its heart", """
        . . P . .
        . . S . .
        . S A S .
        S + + + S
        + + + + +
    """),
    # ---- ice: sliding blocks (fast, announced by warnings) and shattering rows ----
    ("ice", "flurry", (1, 2), 0.0, "snowflakes, one of them quick", """
        . . . . .
        . # . . .
        . . . #! .
        . . . . .
        # . f . .
        . . . . #?
    """),
    ("ice", "icicles", (1, 2), 0.0, "icicles hanging from a ledge; the tip ones slide fast", """
        . . s . .
        # # . # #?
        # . . . #
        #! . . . #!
    """),
    ("ice", "shatter", (3, 4), 0.0, "frozen rows with a line breaker in each: shatter them", """
        . . c . .
        # # H # #
        . . . . .
        # H # # #?
        . . . . .
        # # # H #
    """),
    ("ice", "slide", (3, 4), 0.0, "a slope of fast blocks sliding in from the left", """
        . . . . p
        . . . . .
        #! . . . .
        + #! . . .
        # + #! . .
        . . . . #?
    """),
    ("ice", "glacier", (5, 6), 0.0, "a glacier front: two thick walls, a crevasse down the middle", """
        . . h . .
        + + . + +
        # # . # #
        + + . + +
        #! . . . #!
        # # . # #
    """),
    ("ice", "avalanche", (5, 6), 0.05, "everything comes fast; the column breakers cut escape lanes", """
        . . m . .
        #! V! . #! #!
        . . . . .
        #! #! . V! #!
        . . . . .
    """),
    ("ice", "blizzard", (7, 8), 0.05, "white-out: fast blocks in every lane between heavy rows", """
        . . f . .
        + + H + +
        #! . #! . #!
        + + + H +
        . #! . #! .
        + H + + +
    """),
    ("ice", "frozenlake", (7, 8), 0.0, "a frozen lake of stone over a screen breaker; crack the ice", """
        . . C . .
        S S S S S
        S + A + S
        S + + + S
        S S S S S
    """),
    # ---- fire: dense walls, high lives, screen breakers ----
    ("fire", "embers", (1, 2), 0.0, "a column of hot coals in the middle, then glowing embers in a loose line", """
        . . f . .
        . # . # .
        # . # . #
        . . 4 . .
        . . 4 . .
        . #? 4 #? .
    """),
    ("fire", "sparks", (1, 2), 0.0, "a spark pair that jumps from side to side, lit from a heavy middle", """
        . . c . .
        # # . . .
        . . 4 . .
        . . 4 # #
        # #? 4 . .
    """),
    ("fire", "flames", (3, 4), 0.0, "tongues of flame of rising height; the gaps are the cool spots", """
        . . p . .
        . + . + .
        # + . + #
        # # . # #
        # # # # #?
    """),
    ("fire", "firewall", (3, 4), 0.0, "a full firewall with a line breaker to douse it", """
        . . f . .
        + + + + +
        # # H # #
        . . . . .
        + . . . +?
    """),
    ("fire", "inferno", (5, 6), 0.0, "three hot walls, one screen breaker buried in the middle", """
        . . P . .
        + + + + +
        # # A # #
        + + + + +
        . . . . .
        # # # # #?
    """),
    ("fire", "lava", (5, 6), 0.0, "lava flows with bombs floating on them; the left shore stays dry", """
        . . f . .
        # # # B #
        . . . . .
        + + B + +
        . . . . .
        # # # B #
    """),
    ("fire", "eruption", (7, 8), 0.05, "an eruption: fast rocks and bombs burst out of a stone cone", """
        #! . #! . #!
        . #! . #! .
        . S B S .
        S + + + S
        + + + + +
        . . m . .
    """),
    ("fire", "hellgate", (7, 8), 0.1, "the gate: four walls thick, breakers for those who aim", """
        . . C . .
        + + + + +
        + + A + +
        + + + + +
        + H + + +
        + + + + +
    """),
    # ---- a third design per map and level pair ----
    ("sea", "buoys", (1, 2), 0.0, "buoys bobbing in alternate lanes round a moored heavy chain; steer between them", """
        . . c . .
        # . . . #
        . . 4 . .
        # . 4 . #
        . . 4 . .
    """),
    ("sea", "lighthouse", (3, 4), 0.0, "a tall tower in the middle lane; its column breaker at the foot brings it down", """
        . . P . .
        . . + . .
        c . + . c
        . . # . .
        #? . # . #?
        . . V . .
    """),
    ("sea", "harbor", (5, 6), 0.0, "two piers and a channel; the line breaker at the harbour mouth opens both", """
        . . c . .
        + + . + +
        # # . # #
        # # . # #
        # # H # #
    """),
    ("sea", "maelstrom", (7, 8), 0.05, "a whirl of fast blocks around a screen breaker", """
        . . C . .
        #! + + + .
        + . . . +
        + . A . #!
        + . . . +
        . + + + +
    """),
    ("forest", "mushrooms", (1, 2), 0.0, "mushroom caps in pairs, a power up under the last", """
        . . . . .
        # # . . .
        . . . . .
        . . . # #
        . . . p .
        . # #? . .
    """),
    ("forest", "hedgemaze", (3, 4), 0.0, "a hedge maze: the opening swaps sides every other row", """
        . . . . s
        # # # # .
        . . . . .
        . # # # #
        . . . . .
        # # # + .
        #? . . . .
    """),
    ("forest", "woodcutter", (5, 6), 0.0, "three tall trees, each felled by the column breaker at its foot", """
        . c . c .
        + . + . +
        + . + . +
        # . # . #
        V . V . V
    """),
    ("forest", "overgrowth", (7, 8), 0.0, "stone roots under thick growth; the line breakers clear whole rows", """
        . . P . .
        + + + + +
        S S H S S
        + + + + +
        S H S S S
    """),
    ("desert", "cactus", (1, 2), 0.0, "cacti standing in their own lanes", """
        . . c . .
        # . . . #
        # . . . #
        . . # . .
        . . #? . .
    """),
    ("desert", "quicksand", (3, 4), 0.0, "walls with one gap each and a mine in the wall two lanes away", """
        . . . p .
        # B # . #
        . . . . .
        # . # B #
        . . . . .
        # # # . #?
    """),
    ("desert", "canyon", (5, 6), 0.0, "stone canyon walls with fast rocks sliding down the floor", """
        . . h . .
        S . #! . S
        S . . . S
        S . #! . S
        S + + + S
    """),
    ("desert", "sphinx", (7, 8), 0.05, "a great stone head with a screen breaker for an eye", """
        . . C . .
        . S S S .
        S A + S S
        S + + + S
        + + B + +
    """),
    ("ice", "snowman", (1, 2), 0.0, "a snowman in the middle lane; go round either side", """
        . . c . .
        . . # . .
        . . # . .
        . # + # .
        . . . . .
    """),
    ("ice", "crevasse", (3, 4), 0.0, "two cracks that run together into one", """
        . . h . .
        # # . # #
        # . # . #
        . # # # .
        # # # # #?
    """),
    ("ice", "icefall", (5, 6), 0.0, "an icefall: fast blocks stepping across the lanes one after another", """
        . . . . m
        . . . . #!
        . . . #! .
        . . #! . .
        . #! . . .
        #! . . . .
        + + . + +
    """),
    ("ice", "permafrost", (7, 8), 0.0, "frozen stone in every row, line breakers to crack each", """
        . . f . .
        S S S H S
        + + + + +
        H S S S S
        + + + + +
        S S H S S
    """),
    ("fire", "campfire", (1, 2), 0.0, "a small campfire: logs under a tall flame", """
        . . c . .
        . . 4 . .
        . # 4 # .
        #? . 4 . #?
    """),
    ("fire", "fireworks", (3, 4), 0.0, "fireworks: quick sparks shooting up between the coins", """
        c . c . c
        . #! . #! .
        . . . . .
        #! . #! . #!
        . . . . .
    """),
    ("fire", "magmachamber", (5, 6), 0.0, "a chamber with a bomb for a lid: blast the heart for the prize, or slip round", """
        . . P . .
        . # B # .
        . # A # .
        . # # # .
        . + . + .
    """),
    ("fire", "phoenix", (7, 8), 0.1, "a phoenix: fast wing tips, a screen breaker at its heart, double power for the brave", """
        . . P . .
        #! . + . #!
        + #! A #! +
        . + + + .
        . . + . .
    """),
]

# Fever: the plane cannot crash and the blocks rush (items still fall at the stage's speed),
# so these are long, full fields to plough through, with coins riding along.
FEVER = [
    ("wall_of_gold", "full walls to smash straight through, gold on top", """
        . . C . .
        # # # # #
        # # # # #
        # # # # #
        # # # # #
        # # # # #
        # # # # #
        # # # # #
        # # # # #
        + + + + +
        + + + + +
        + + + + +
        + + + + +
    """),
    ("checkerboard", "a checkerboard of blocks to weave through at full speed", """
        . . c . .
        # . # . #
        . # . # .
        # . # . #
        . # . # .
        # . # . #
        . # . # .
        # . # . #
        . # . # .
        # . # . #
        . # . # .
        # . # . #
        . # . # .
    """),
    ("spiral", "a spiral of blocks around a coin hoard", """
        # # # # #
        . . . . #
        # # # . #
        # c . . #
        # . c # #
        # . . . .
        # # # # #
        . . . . #
        # # # . #
        # . . . #
        # # # # #
    """),
    ("breaker_rain", "breakers everywhere: every touch sets off a chain", """
        . . c . .
        H # # # H
        # V # V #
        # # A # #
        H # # # H
        # V # V #
        # # # # #
        H # # # H
        # V # V #
        # # # # #
    """),
    ("bomb_party", "bombs to crush for their score, with coins between", """
        B . B . B
        # # # # #
        . B c B .
        # # # # #
        B . B . B
        # # # # #
        . B c B .
        # # # # #
    """),
    ("stone_river", "a river of heavy stone blocks down the middle lanes", """
        . . c . .
        . S S S .
        . S S S .
        . S S S .
        . S S S .
        . S S S .
        . S S S .
        . S S S .
        . S S S .
        c . . . .
    """),
    ("arrows", "arrowheads pointing up the screen, one after another", """
        . . # . .
        . # # # .
        # # c # #
        . . # . .
        . # # # .
        # # # # #
        . . # . .
        . # # # .
        # # c # #
        . . # . .
        . # # # .
        # # # # #
    """),
    ("rainbow", "rows of rising life: every colour of burst in turn", """
        . . c . .
        4 4 4 4 4
        4 4 4 4 4
        3 3 3 3 3
        3 3 3 3 3
        2 2 2 2 2
        2 2 2 2 2
        1 1 1 1 1
        1 1 1 1 1
    """),
    ("twin_towers", "two towers on the outer lanes, coins in the middle", """
        # # . # #
        # # c # #
        # # . # #
        # # . # #
        # # . # #
        # # . # #
        # # . # #
        # # . # #
        # # . # #
        # # c # #
    """),
    ("sea_of_blocks", "every slot filled, rows and rows of them", """
        . c . c .
        # + # + #
        + # + # +
        # + # + #
        + # + # +
        # + # + #
        + # + # +
        # + # + #
        + # + # +
        # + # + #
        + # + # +
        # + # + #
        + # + # +
        # + # + #
        + # + # +
    """),
]


# Fever fields take the lives of level 5 ('#' life level 3, '+' 4): the plane is invincible and smashes what
# it touches, so thicker blocks cost nothing and make a fever the run's score burst.
FEVER_LIFE_FROM = 5


def parse_cell(token, level, harder):
    """The block statement of one cell, or None for an empty cell."""
    optional = token.endswith("?")
    token = token.rstrip("?")
    fast = token.endswith("!")
    token = token.rstrip("!")
    if token == "." or (optional and not harder):
        return None
    base = BASE_LIFE[level]
    speed = FAST_SPEED[level] if fast else 0
    if token in ITEM_IDS:
        return (1, ITEM_IDS[token], 1, speed)
    if token.isdigit():
        return (0, 1, int(token), speed)
    if token not in BLOCK_IDS:
        raise ValueError("unknown cell " + token)
    life = base
    if token == "+" or token == "S":
        life = base + 1
    elif token == "-" and not harder:
        life = base - 1
    life = max(1, min(4, life))
    if token == "B":
        life = 1
    return (0, BLOCK_IDS[token], life, speed)


MARKER = "-- written by tools/make_patterns.py; edit the drawing there"


def fmt_float(v):
    return ("%.2f" % v).rstrip("0").rstrip(".") if v else "0"


def render(title, description, life_from, time_scale, maps, drawing, harder, level=None):
    """life_from: the level whose base life the cells take; level: the file's level (default life_from)."""
    if level is None:
        level = life_from
    rows = [r.split() for r in drawing.strip().splitlines()]
    for r in rows:
        if len(r) != 5:
            raise ValueError(title + ": a row needs five cells: " + " ".join(r))
    out = ["-- " + title + ": " + description, "-- as seen on screen (the bottom row arrives first):"]
    for r in rows:
        shown = [c.rstrip("?") if (harder or not c.endswith("?")) else "." for c in r]
        out.append("--   " + " ".join(s.ljust(2) for s in shown).rstrip())
    out.append(MARKER)
    out.append("Level = %d" % level)
    out.append("TimeScale = %s" % fmt_float(time_scale))
    out.append("TargetMapId = { " + ", ".join(str(m) for m in maps) + ", }")
    for r in reversed(rows):
        out.append("Line = {")
        for slot, token in enumerate(r, start=1):
            cell = parse_cell(token, life_from, harder)
            if cell is None:
                continue
            kind, ident, life, speed = cell
            out.append("    Block = { Type = %d, Slot = %d, Id = %d, LifeLevel = %d, MovementSpeed = %s, },"
                       % (kind, slot, ident, life, fmt_float(speed)))
        out.append("},")
    text = "\n".join(out) + "\n"
    # The row count is the number of times the word appears anywhere, comments included.
    assert text.count("Line") == len(rows), title
    return text


def main():
    os.makedirs(OUT, exist_ok=True)
    # Replace what an earlier run wrote; hand-written files (without the marker) stay.
    for old in os.listdir(OUT):
        path = os.path.join(OUT, old)
        if old.endswith(".txt"):
            with open(path, encoding="utf-8", errors="replace") as f:
                if MARKER in f.read():
                    os.remove(path)
    written = 0
    for home, name, levels, offset, description, drawing in DESIGNS:
        for harder, level in enumerate(levels):
            maps = [MAPS[home], MAPS[BORROWER[home]]]
            title = "%s_l%d_%s" % (home, level, name)
            text = render(title, description, level, TIME_SCALE[level] + offset, maps, drawing, bool(harder))
            with open(os.path.join(OUT, title + ".txt"), "w", newline="\n") as f:
                f.write(text)
            written += 1
    for name, description, drawing in FEVER:
        title = "fever_" + name
        text = render(title, description, FEVER_LIFE_FROM, 1.0, [200], drawing, True, level=1)
        with open(os.path.join(OUT, title + ".txt"), "w", newline="\n") as f:
            f.write(text)
        written += 1
    print("wrote %d pattern files to %s" % (written, os.path.normpath(OUT)), file=sys.stderr)


if __name__ == "__main__":
    main()
