#!/usr/bin/env python3
"""Writes resources/StageSpec_Data.csv: the difficulty curve of a run.

The curve is built from chapters of ten stages. Inside a chapter the speed climbs a little every
stage; the fifth and tenth stages are peaks (a narrower, harder level range, one more pattern) and
the stage after a peak eases off a step, so a run breathes instead of only tightening. See
resources/README.md for what each column does to the feel.

Run from the repository root:  python3 tools/make_stage_table.py [--out FILE]
(--out writes elsewhere, e.g. into a copy of resources/ for trying a curve with the autopilot).
"""
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "StageSpec_Data.csv")

# Per chapter (stages 10c+1 .. 10c+10):
#   speed at its first stage, speed at its last, life ratio added per stage, patterns per stage,
#   empty rows between patterns, seconds between stages,
#   level range of ordinary stages, of the x5 peak, of the x0 peak.
#   (the life ratio is the main lever: it was set with the autopilot, see "Balance" in resources/README.md;
#    power items add damage without limit, so the ratio climbs steeply from stage 51 to keep lives ahead)
CHAPTERS = [
    # stages 1-10: learn to steer and shoot; sparse rows, lots of room
    (1.15, 1.35, 0.35, 3, 4, 2.5, None, (1, 2), (2, 3)),
    # 11-20: walls with gaps, first breakers and bombs
    (1.30, 1.45, 0.60, 4, 3, 2.5, (2, 3), (3, 3), (4, 4)),
    # 21-30: full walls, fast blocks with warnings
    (1.35, 1.55, 0.70, 4, 3, 2.0, (3, 4), (4, 5), (5, 5)),
    # 31-40
    (1.50, 1.70, 0.85, 5, 3, 2.0, (4, 5), (5, 5), (5, 6)),
    # 41-50: a skilled player's first real wall
    (1.65, 1.85, 1.00, 5, 2, 2.0, (5, 6), (6, 6), (6, 6)),
    # 51-60: level 7 designs arrive: fast blocks in every lane, bombs among walls
    (1.80, 2.00, 2.50, 6, 2, 1.5, (5, 7), (6, 7), (7, 7)),
    # 61-70
    (1.95, 2.15, 4.00, 6, 2, 1.5, (6, 7), (7, 7), (7, 8)),
    # 71-80: the fortresses of level 8
    (2.10, 2.30, 6.00, 7, 1, 1.5, (6, 8), (7, 8), (8, 8)),
    # 81-90
    (2.20, 2.40, 9.00, 7, 1, 1.5, (7, 8), (8, 8), (8, 8)),
    # 91-100: and the last row goes on for ever (lives keep growing by its ratio)
    (2.30, 2.50, 13.00, 8, 1, 1.5, (7, 8), (8, 8), (8, 8)),
]

# The first chapter teaches one thing at a time instead of following the chapter rule.
OPENING = {1: (1, 1), 2: (1, 1), 3: (1, 1), 4: (1, 2), 6: (1, 2), 7: (2, 2), 8: (2, 2), 9: (2, 3)}
# The first stages are short and close together, so a new player clears one within seconds of the start
# (the first within 20 s, the third within a minute): patterns per stage, empty rows between them,
# seconds between stages.
OPENING_PACE = {1: (2, 2, 1.0), 2: (2, 2, 1.0), 3: (2, 2, 1.0)}


def main():
    rows = ["Stage,BlockLifeIncreaseRatio,PatternLevelMin,PatternLevelMax,PatternCount,PatternInterval,"
            "StageInterval,DefaultBlockSpeed"]
    for c, (v0, v1, ratio, count, gap, pause, normal, peak5, peak10) in enumerate(CHAPTERS):
        for i in range(10):
            stage = c * 10 + i + 1
            speed = v0 + (v1 - v0) * i / 9
            patterns = count
            if i == 4 or i == 9:
                levels = peak5 if i == 4 else peak10
                patterns += 1
                speed += 0.05
            elif i == 5 or (i == 0 and c > 0):
                # the breath after a peak
                levels = normal or OPENING.get(stage)
                speed -= 0.05
            else:
                levels = normal or OPENING.get(stage)
            if c == 0 and stage in OPENING:
                levels = OPENING[stage]
            stage_gap, stage_pause = gap, pause
            if stage in OPENING_PACE:
                patterns, stage_gap, stage_pause = OPENING_PACE[stage]
            # Stage 1 always uses the base lives; its ratio still counts in the running sum.
            stage_ratio = 0 if stage == 1 else ratio
            rows.append("%d,%s,%d,%d,%d,%d,%s,%s" % (stage, fmt(stage_ratio), levels[0], levels[1], patterns,
                                                     stage_gap, fmt(stage_pause), fmt(round(speed, 2))))
    out = sys.argv[sys.argv.index("--out") + 1] if "--out" in sys.argv else OUT
    with open(out, "w", newline="\n") as f:
        f.write("\n".join(rows) + "\n")


def fmt(v):
    text = ("%.2f" % v).rstrip("0").rstrip(".")
    return text if text else "0"


if __name__ == "__main__":
    main()
