#!/usr/bin/env python3
"""Draws the program's images (pure Python, no third-party modules) into this folder.

The pictures are simple geometric drawings of our own; only their sizes and the three-state
strip layout (normal, hover, pressed, left to right) matter to the program. Run it again after
changing a drawing; the PNG files are committed.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


class Canvas:
    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [[bg for _ in range(w)] for _ in range(h)]

    def blend(self, x, y, color, cover=1.0):
        if not (0 <= x < self.w and 0 <= y < self.h) or cover <= 0:
            return
        r, g, b, a = color
        a = a / 255.0 * min(cover, 1.0)
        R, G, B, A = self.px[y][x]
        A /= 255.0
        out_a = a + A * (1 - a)
        if out_a == 0:
            return
        mix = lambda c, C: (c * a + C * A * (1 - a)) / out_a
        self.px[y][x] = (int(mix(r, R) + .5), int(mix(g, G) + .5), int(mix(b, B) + .5), int(out_a * 255 + .5))

    def rect(self, x0, y0, x1, y1, color):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.blend(x, y, color)

    def round_rect(self, x0, y0, x1, y1, radius, color):
        for y in range(y0, y1):
            for x in range(x0, x1):
                cx = min(max(x + .5, x0 + radius), x1 - radius)
                cy = min(max(y + .5, y0 + radius), y1 - radius)
                d = math.hypot(x + .5 - cx, y + .5 - cy)
                self.blend(x, y, color, radius - d + .5)

    def line(self, x0, y0, x1, y1, width, color):
        """Anti-aliased thick segment."""
        minx, maxx = int(min(x0, x1) - width - 1), int(max(x0, x1) + width + 1)
        miny, maxy = int(min(y0, y1) - width - 1), int(max(y0, y1) + width + 1)
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1e-9
        for y in range(miny, maxy + 1):
            for x in range(minx, maxx + 1):
                px, py = x + .5, y + .5
                t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
                d = math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))
                self.blend(x, y, color, width / 2 - d + .5)

    def circle(self, cx, cy, radius, color, ring=None):
        for y in range(int(cy - radius - 1), int(cy + radius + 2)):
            for x in range(int(cx - radius - 1), int(cx + radius + 2)):
                d = math.hypot(x + .5 - cx, y + .5 - cy)
                cover = radius - d + .5
                if ring is not None:
                    cover = min(cover, d - (radius - ring) + .5)
                self.blend(x, y, color, cover)

    def save(self, name):
        raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in self.px)
        chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(png)
        return png


WHITE = (255, 255, 255, 255)
BLUE = (38, 104, 170, 255)
DARK = (37, 38, 42, 255)
STATES = [(0, 0, 0, 0), (255, 255, 255, 70), (0, 0, 0, 60)]  # normal, hover, pressed backgrounds


def strip(name, state_w, h, glyph, hover_bg=None):
    c = Canvas(state_w * 3, h)
    for i, bg in enumerate(STATES):
        if i == 1 and hover_bg:
            bg = hover_bg
        c.rect(i * state_w, 0, (i + 1) * state_w, h, bg)
        glyph(c, i * state_w, state_w, h, i)
    c.save(name)


def g_close(c, x, w, h, state):
    m = 8
    c.line(x + m + 1, m - 1, x + w - m - 1, h - m + 1, 1.8, WHITE)
    c.line(x + w - m - 1, m - 1, x + m + 1, h - m + 1, 1.8, WHITE)


def g_min(c, x, w, h, state):
    c.line(x + 9, h / 2 + 4, x + w - 9, h / 2 + 4, 1.8, WHITE)


def g_max(c, x, w, h, state):
    x0, y0, x1, y1 = x + 9, 7, x + w - 9, h - 7
    for a, b, cc, d in ((x0, y0, x1, y0), (x1, y0, x1, y1), (x1, y1, x0, y1), (x0, y1, x0, y0)):
        c.line(a, b, cc, d, 1.5, WHITE)
    c.line(x0, y0 + 1, x1, y0 + 1, 1.5, WHITE)


def g_restore(c, x, w, h, state):
    def box(x0, y0, x1, y1):
        for a, b, cc, d in ((x0, y0, x1, y0), (x1, y0, x1, y1), (x1, y1, x0, y1), (x0, y1, x0, y0)):
            c.line(a, b, cc, d, 1.4, WHITE)
    box(x + 12, 6, x + w - 8, h - 11)
    c.rect(int(x + 8), 10, int(x + w - 11), h - 6, (92, 172, 238, 255) if state == 0 else (0, 0, 0, 0))
    box(x + 8, 10, x + w - 12, h - 6)


def g_help(c, x, w, h, state):
    cx, cy = x + w / 2, h / 2
    c.circle(cx, cy, 8.5, WHITE, ring=1.6)
    # a small "i": dot and stem
    c.circle(cx, cy - 4, 1.4, WHITE)
    c.line(cx, cy - 1, cx, cy + 4.5, 1.8, WHITE)


def logo():
    c = Canvas(64, 64)
    c.round_rect(2, 2, 62, 62, 14, BLUE)
    # an access point: a mast with three arcs
    cx, cy = 32, 42
    for r in (10, 17, 24):
        for k in range(0, 181):
            ang = math.radians(225 + k / 180 * 90)
            c.blend(int(cx + r * math.cos(ang)), int(cy + r * math.sin(ang)), WHITE, 1)
        for k in range(0, 361):
            ang = math.radians(225 + k / 360 * 90)
            c.circle(cx + r * math.cos(ang), cy + r * math.sin(ang), 1.6, WHITE)
    c.circle(cx, cy, 4, WHITE)
    c.line(cx, cy, cx, 56, 3, WHITE)
    return c.save("logo.png")


APP_ID = "org.norvex.Tavrinel"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def app_icon(size):
    """The logo at any size, for the desktop's icon theme (icons/hicolor/<n>x<n>/apps)."""
    k = size / 64
    c = Canvas(size, size)
    c.round_rect(int(2 * k), int(2 * k), size - int(2 * k), size - int(2 * k), 14 * k, BLUE)
    cx, cy = 32 * k, 42 * k
    dot = max(1.6 * k, 0.9)
    for r in (10, 17, 24):
        steps = max(90, int(360 * k))
        for i in range(0, steps + 1):
            ang = math.radians(225 + i / steps * 90)
            c.circle(cx + r * k * math.cos(ang), cy + r * k * math.sin(ang), dot, WHITE)
    c.circle(cx, cy, 4 * k, WHITE)
    c.line(cx, cy, cx, 56 * k, max(3 * k, 1.2), WHITE)
    folder = os.path.join("icons", "hicolor", "%dx%d" % (size, size), "apps")
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    c.save(os.path.join(folder, APP_ID + ".png"))


def app_icon_svg():
    """The same drawing as a scalable icon."""
    arcs = []
    for r in (10, 17, 24):
        a0, a1 = math.radians(225), math.radians(315)
        x0, y0 = 32 + r * math.cos(a0), 42 + r * math.sin(a0)
        x1, y1 = 32 + r * math.cos(a1), 42 + r * math.sin(a1)
        arcs.append('<path d="M %.2f %.2f A %d %d 0 0 1 %.2f %.2f"/>' % (x0, y0, r, r, x1, y1))
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">\n'
           '  <rect x="2" y="2" width="60" height="60" rx="14" fill="#%02x%02x%02x"/>\n'
           '  <g fill="none" stroke="#ffffff" stroke-width="3.2" stroke-linecap="round">\n    %s\n'
           '    <path d="M 32 42 L 32 56" stroke-width="6"/>\n  </g>\n'
           '  <circle cx="32" cy="42" r="4" fill="#ffffff"/>\n</svg>\n') % (BLUE[:3] + ("\n    ".join(arcs),))
    folder = os.path.join(HERE, "icons", "hicolor", "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, APP_ID + ".svg"), "w") as f:
        f.write(svg)


def brand():
    c = Canvas(291, 90)
    c.round_rect(0, 0, 291, 90, 10, (236, 244, 252, 255))
    c.round_rect(12, 13, 76, 77, 14, BLUE)
    cx, cy = 44, 56
    for r in (10, 17, 24):
        for k in range(0, 361):
            ang = math.radians(225 + k / 360 * 90)
            c.circle(cx + r * math.cos(ang), cy + r * math.sin(ang), 1.6, WHITE)
    c.circle(cx, cy, 4, WHITE)
    # a row of stylised device blocks and a signal line
    for i in range(5):
        x0 = 96 + i * 38
        c.round_rect(x0, 52, x0 + 30, 70, 4, (92, 172, 238, 255))
        c.circle(x0 + 23, 61, 2.2, WHITE)
        c.line(x0 + 15, 52, x0 + 15, 40, 2, (92, 172, 238, 255))
    c.line(96, 30, 280, 30, 3, BLUE)
    for i in range(6):
        c.circle(96 + i * 36.8, 30, 4, BLUE)
    return c.save("Mirelo.png")


def arrow(name, w, h, direction, color=(102, 102, 102, 255)):
    c = Canvas(w, h)
    cx, cy, s = w / 2, h / 2, min(w, h) / 4
    pts = {"down": ((cx - s, cy - s / 2), (cx, cy + s / 2), (cx + s, cy - s / 2)),
           "up": ((cx - s, cy + s / 2), (cx, cy - s / 2), (cx + s, cy + s / 2)),
           "left": ((cx + s / 2, cy - s), (cx - s / 2, cy), (cx + s / 2, cy + s)),
           "right": ((cx - s / 2, cy - s), (cx + s / 2, cy), (cx - s / 2, cy + s))}[direction]
    c.line(*pts[0], *pts[1], 1.8, color)
    c.line(*pts[1], *pts[2], 1.8, color)
    c.save(name)


def checkbox(name, kind):
    c = Canvas(13, 13)
    border = (150, 150, 150, 255)
    fill = {"check": WHITE, "uncheck": WHITE, "indeterminate": WHITE, "disable": (225, 225, 225, 255)}[kind]
    c.rect(0, 0, 13, 13, border)
    c.rect(1, 1, 12, 12, fill)
    if kind == "check":
        c.rect(1, 1, 12, 12, (92, 172, 238, 255))
        c.line(3, 6.5, 5.5, 9, 1.6, WHITE)
        c.line(5.5, 9, 10, 3.5, 1.6, WHITE)
    elif kind == "indeterminate":
        c.rect(3, 3, 10, 10, (92, 172, 238, 255))
    c.save(name)


def ico(png_bytes, name):
    """An .ico holding one 64 x 64 PNG image."""
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 64, 64, 0, 0, 1, 32, len(png_bytes), 6 + 16)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + entry + png_bytes)


if __name__ == "__main__":
    strip("close.png", 29, 25, g_close, hover_bg=(224, 67, 54, 255))
    strip("minmize.png", 29, 25, g_min)
    strip("maxmize.png", 29, 25, g_max)
    strip("restore.png", 29, 25, g_restore)
    strip("help.png", 34, 22, g_help)
    ico(logo(), "register.ico")
    for size in ICON_SIZES:
        app_icon(size)
    app_icon_svg()
    brand()
    arrow("arrow_down.png", 24, 24, "down")
    arrow("up.png", 18, 16, "up")
    arrow("down.png", 18, 16, "down")
    arrow("left.png", 13, 15, "left")
    arrow("right.png", 13, 15, "right")
    for k in ("check", "uncheck", "indeterminate", "disable"):
        checkbox(k + ".png", k)
