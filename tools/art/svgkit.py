"""Small helpers for writing SVG art that the game's rasteriser (nanosvg) draws faithfully.

Only what it supports: paths, basic shapes, linear and radial gradients (coordinates in percentages or user
space), opacity. No filters, text, masks or clip paths.
"""
import math
import os

OUTLINE = "#22304f"   # the one outline colour of every sprite: deep navy, never pure black
WHITE = "#ffffff"


def hexrgb(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))


def rgbhex(r, g, b):
    clamp = lambda v: max(0, min(255, int(round(v))))
    return "#%02x%02x%02x" % (clamp(r), clamp(g), clamp(b))


def mix(a, b, t):
    ra, ga, ba = hexrgb(a)
    rb, gb, bb = hexrgb(b)
    return rgbhex(ra + (rb - ra) * t, ga + (gb - ga) * t, ba + (bb - ba) * t)


def light(c, t):
    return mix(c, "#ffffff", t)


def dark(c, t):
    return mix(c, "#101830", t)


def num(v):
    s = ("%.1f" % v).rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        k = k.rstrip("_").replace("_", "-")
        if isinstance(v, float):
            v = num(v)
        out.append('%s="%s"' % (k, v))
    return " ".join(out)


def pts(points):
    return " ".join("%s,%s" % (num(x), num(y)) for x, y in points)


def poly_d(points, close=True):
    d = "M" + " L".join("%s %s" % (num(x), num(y)) for x, y in points)
    return d + (" Z" if close else "")


def smooth_d(points, close=True, tension=1.0):
    """A path through the points with Catmull-Rom curves (rounded, friendly outlines)."""
    n = len(points)
    if n < 3:
        return poly_d(points, close)
    d = "M%s %s" % (num(points[0][0]), num(points[0][1]))
    segs = n if close else n - 1
    for i in range(segs):
        p0 = points[(i - 1) % n] if (close or i > 0) else points[0]
        p1 = points[i]
        p2 = points[(i + 1) % n]
        p3 = points[(i + 2) % n] if (close or i + 2 < n) else p2
        k = tension / 6.0
        c1 = (p1[0] + (p2[0] - p0[0]) * k, p1[1] + (p2[1] - p0[1]) * k)
        c2 = (p2[0] - (p3[0] - p1[0]) * k, p2[1] - (p3[1] - p1[1]) * k)
        d += " C%s %s %s %s %s %s" % (num(c1[0]), num(c1[1]), num(c2[0]), num(c2[1]), num(p2[0]), num(p2[1]))
    return d + (" Z" if close else "")


def mirror(right, cx):
    """Right half of a symmetric outline (top to bottom) → the whole outline, clockwise."""
    left = [(2 * cx - x, y) for x, y in reversed(right)]
    if left and abs(left[0][0] - right[-1][0]) < 1e-6:
        left = left[1:]
    if left and abs(left[-1][0] - right[0][0]) < 1e-6:
        left = left[:-1]
    return right + left


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    out = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180.0 / n)
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def ring_d(cx, cy, r_out, r_in):
    """An annulus as one path (even-odd)."""
    def circle(r, sweep):
        return "M%s %s A%s %s 0 1 %d %s %s A%s %s 0 1 %d %s %s Z" % (
            num(cx - r), num(cy), num(r), num(r), sweep, num(cx + r), num(cy),
            num(r), num(r), sweep, num(cx - r), num(cy))
    return circle(r_out, 1) + " " + circle(r_in, 0)


class Doc:
    """One SVG picture: gradients in <defs>, shapes in drawing order."""

    def __init__(self, w, h, prefix="g"):
        self.w, self.h = w, h
        self.prefix = prefix  # gradient ids; pictures pasted into others need their own
        self.defs = []
        self.body = []
        self._n = 0

    def _id(self):
        self._n += 1
        return "%s%d" % (self.prefix, self._n)

    @staticmethod
    def _stops(stops):
        out = []
        for s in stops:
            off, col = s[0], s[1]
            op = s[2] if len(s) > 2 else 1
            extra = ' stop-opacity="%s"' % num(op) if op != 1 else ""
            out.append('<stop offset="%s%%" stop-color="%s"%s/>' % (num(off), col, extra))
        return "".join(out)

    def lin(self, stops, x1=0, y1=0, x2=0, y2=100, user=False):
        """Linear gradient; coordinates in percent of the shape's box, or user units when user=True."""
        gid = self._id()
        if user:
            co = 'gradientUnits="userSpaceOnUse" x1="%s" y1="%s" x2="%s" y2="%s"' % tuple(map(num, (x1, y1, x2, y2)))
        else:
            co = 'x1="%s%%" y1="%s%%" x2="%s%%" y2="%s%%"' % tuple(map(num, (x1, y1, x2, y2)))
        self.defs.append('<linearGradient id="%s" %s>%s</linearGradient>' % (gid, co, self._stops(stops)))
        return "url(#%s)" % gid

    def rad(self, stops, cx=50, cy=50, r=50, fx=None, fy=None, user=False):
        gid = self._id()
        fx = cx if fx is None else fx
        fy = cy if fy is None else fy
        if user:
            co = 'gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s" fx="%s" fy="%s"' % tuple(
                map(num, (cx, cy, r, fx, fy)))
        else:
            co = 'cx="%s%%" cy="%s%%" r="%s%%" fx="%s%%" fy="%s%%"' % tuple(map(num, (cx, cy, r, fx, fy)))
        self.defs.append('<radialGradient id="%s" %s>%s</radialGradient>' % (gid, co, self._stops(stops)))
        return "url(#%s)" % gid

    def add(self, element):
        self.body.append(element)

    def group(self, inner, transform=None, opacity=None):
        self.body.append("<g %s>%s</g>" % (attrs(transform=transform, opacity=opacity), "".join(inner)))

    def path(self, d, fill="none", stroke=None, sw=None, opacity=None, **kw):
        self.add(shape_path(d, fill, stroke, sw, opacity, **kw))

    def rect(self, x, y, w, h, rx=0, fill="none", stroke=None, sw=None, opacity=None):
        self.add("<rect %s/>" % attrs(x=float(x), y=float(y), width=float(w), height=float(h),
                                      rx=float(rx) if rx else None, fill=fill, stroke=stroke,
                                      stroke_width=float(sw) if sw else None, opacity=opacity))

    def circle(self, cx, cy, r, fill="none", stroke=None, sw=None, opacity=None):
        self.add("<circle %s/>" % attrs(cx=float(cx), cy=float(cy), r=float(r), fill=fill, stroke=stroke,
                                        stroke_width=float(sw) if sw else None, opacity=opacity))

    def ellipse(self, cx, cy, rx, ry, fill="none", stroke=None, sw=None, opacity=None, transform=None):
        self.add("<ellipse %s/>" % attrs(cx=float(cx), cy=float(cy), rx=float(rx), ry=float(ry), fill=fill,
                                         stroke=stroke, stroke_width=float(sw) if sw else None,
                                         opacity=opacity, transform=transform))

    def line(self, x1, y1, x2, y2, stroke, sw, opacity=None, cap="round"):
        self.add("<line %s/>" % attrs(x1=float(x1), y1=float(y1), x2=float(x2), y2=float(y2), stroke=stroke,
                                      stroke_width=float(sw), stroke_linecap=cap, opacity=opacity))

    def text(self):
        head = '<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">' % (
            num(self.w), num(self.h), num(self.w), num(self.h))
        defs = "<defs>\n" + "\n".join(self.defs) + "\n</defs>\n" if self.defs else ""
        return head + "\n" + defs + "\n".join(self.body) + "\n</svg>\n"

    def save(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(self.text())


def shape_path(d, fill="none", stroke=None, sw=None, opacity=None, join="round", rule=None, transform=None,
               cap=None):
    return "<path %s/>" % attrs(d=d, fill=fill, stroke=stroke, stroke_width=float(sw) if sw else None,
                                stroke_linejoin=join if stroke else None, stroke_linecap=cap,
                                fill_rule=rule, opacity=opacity, transform=transform)
