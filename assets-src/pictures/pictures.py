# Every picture of the game, one function each, built from the shared parts in parts.py.
# PICTURES maps a package file name to (width, height, function returning an Svg); the atlas
# frames of ATLASES are drawn the same way and packed by tools/pictures/make_pictures.py.
# Sizes follow from the scales the screens apply; see tools/pictures/README.md.
import math

from parts import (COLOURS, INK, INK_SOFT, LATIN_FONT, NOTE_COLOURS, WHITE, Svg, base, beamed_notes,
                   bokeh, candy_panel, circle, dark, eighth_note, ellipse, g, glass_panel, icon,
                   icon_back_arrow, icon_balloon, icon_book, icon_drum, icon_flute, icon_list, icon_lock,
                   icon_mic, icon_next, icon_piano, icon_play, icon_restart, icon_share, icon_sheet,
                   icon_star_face, icon_trophy, icon_violin, label_text, light, line, path, rand, rect,
                   sparkle, star, text, title_text)

PICTURES = {}
ATLASES = {}


def picture(name, w, h):
    def register(fn):
        PICTURES[name] = (w, h, fn)
        return fn
    return register


# --- backgrounds shared by several screens ------------------------------------------------------
def sky(doc, w, h):
    """The bright menu sky: blue at the top, violet, a pink glow at the bottom."""
    fill = doc.linear([(0, "#6fd0ff"), (0.5, "#8f8cff"), (1, "#ff9fd2")])
    return rect(0, 0, w, h, fill=fill)


def soft_waves(doc, w, h, top, colours, seed=0):
    """Layered rolling hills along the bottom edge, from y = top down."""
    parts = []
    layers = len(colours)
    for i, (col, op) in enumerate(colours):
        y0 = top + (h - top) * i / (layers + 0.5)
        amp = (h - top) * 0.18
        ph = seed + i * 1.7
        pts = [f"M0,{h}"]
        steps = 24
        for k in range(steps + 1):
            x = w * k / steps
            y = y0 + amp * math.sin(ph + k * 0.55) * 0.6 + amp * 0.4 * math.sin(ph * 0.7 + k * 0.23)
            pts.append(f"L{x:.1f},{y:.1f}")
        pts.append(f"L{w},{h} Z")
        parts.append(path(" ".join(pts), fill=col, fill_opacity=op))
    return g(parts)


def staff_ribbon(doc, points, width, opacity=0.35, lines=5, colour=WHITE):
    """Five staff lines flowing along a smooth curve through `points`."""
    parts = []
    for k in range(lines):
        off = (k - (lines - 1) / 2) * width / (lines - 1)
        d = f"M{points[0][0]},{points[0][1] + off}"
        for (x1, y1), (x2, y2), (x3, y3) in zip(points[1::3], points[2::3], points[3::3]):
            d += f" C{x1},{y1 + off} {x2},{y2 + off} {x3},{y3 + off}"
        parts.append(path(d, fill="none", stroke=colour, stroke_width="2.2", stroke_opacity=opacity,
                          stroke_linecap="round"))
    return g(parts)


def note_confetti(doc, spots, seed, size=(18, 34), opacity=1.0):
    """Music notes in the note colours at the given spots."""
    rnd = rand(seed)
    out = []
    for i, (x, y) in enumerate(spots):
        col = base(NOTE_COLOURS[i % len(NOTE_COLOURS)])
        s = rnd.uniform(*size)
        rot = rnd.uniform(-22, 22)
        shape = (eighth_note if i % 3 else beamed_notes)(0, 0, s, col)
        out.append(g([g(shape, stroke=WHITE, stroke_width="0")], transform=f"translate({x} {y}) rotate({rot:.1f})",
                     opacity=opacity))
    return g(out, filter=doc.shadow(dy=2, blur=2, opacity=0.25))


def keyboard_band(doc, x, y, w, h, key_w, start_k=0):
    """A row of piano keys (white keys key_w wide) across (x, y, w, h)."""
    parts = [rect(x, y, w, h, fill="#fdfdff")]
    n = int(math.ceil(w / key_w)) + 1
    wk = doc.linear([(0, "#ffffff"), (0.85, "#f2f1fa"), (1, "#d9d6ea")])
    bk = doc.linear([(0, "#4b4466"), (1, "#2a2540")], 0, 0, 1, 0)
    for i in range(n):
        kx = x + i * key_w
        parts.append(rect(kx + 1, y, key_w - 2, h, 4, fill=wk))
    for i in range(n):
        k = (start_k + i) % 7
        if k in (1, 2, 4, 5, 6):
            kx = x + i * key_w
            parts.append(rect(kx - key_w * 0.3, y - 2, key_w * 0.6, h * 0.6, 4, fill=bk))
    parts.append(rect(x, y - 6, w, 10, fill="#3b2778", fill_opacity="0.85"))
    return g(parts, clip_path=doc.clip(rect(x, y - 6, w, h + 6)))


# --- splash -------------------------------------------------------------------------------------
@picture("splash.png", 1280, 720)
def splash():
    d = Svg(1280, 720)
    d.add(sky(d, 1280, 720))
    # Sun-burst rays behind the title.
    rays = []
    for i in range(16):
        a0 = math.radians(i * 22.5)
        a1 = math.radians(i * 22.5 + 9)
        r = 900
        rays.append(path(f"M640,250 L{640 + r * math.cos(a0):.1f},{250 + r * math.sin(a0):.1f} "
                         f"L{640 + r * math.cos(a1):.1f},{250 + r * math.sin(a1):.1f} Z", fill=WHITE,
                         fill_opacity="0.08"))
    d.add(g(rays))
    glow = d.radial([(0, WHITE, 0.55), (1, WHITE, 0)])
    d.add(ellipse(640, 250, 520, 210, fill=glow))
    # The spinner turns at (640, 504): keep a quiet disc there.
    d.add(bokeh(d, 1280, 600, 46, seed=3, avoid=[(640, 504, 120), (640, 250, 200)]))
    d.add(soft_waves(d, 1280, 720, 560, [("#ffffff", 0.25), ("#ffd6ec", 0.35)], seed=1))
    d.add(staff_ribbon(d, [(-20, 470), (200, 380), (300, 560), (470, 420)], 60, opacity=0.45))
    d.add(staff_ribbon(d, [(810, 420), (980, 560), (1080, 380), (1300, 470)], 60, opacity=0.45))
    d.add(note_confetti(d, [(70, 430), (150, 360), (235, 455), (330, 400), (420, 470),
                            (860, 470), (950, 400), (1045, 455), (1130, 360), (1210, 430)], seed=5,
                        size=(30, 50)))
    for x, y, r in [(300, 150, 16), (980, 140, 20), (1040, 290, 12), (240, 300, 12), (460, 120, 10),
                    (820, 110, 12)]:
        d.add(sparkle(x, y, r, fill=WHITE, fill_opacity="0.9"))
    # Title and subtitle.
    title_fill = d.linear([(0, "#fff7a8"), (0.5, "#ffd23f"), (1, "#ff8a3c")])
    d.add(title_text(d, 640, 300, "快乐钢琴", 150, title_fill, outline_w=24, halo_w=44))
    d.add(g([rect(470, 330, 340, 54, 27, fill=INK_SOFT), rect(470, 330, 340, 50, 25, fill="#7b5cd6")],
            filter=d.shadow(dy=3, blur=3, opacity=0.3)))
    d.add(text(640, 368, "Happy Piano", 36, fill=WHITE, font=LATIN_FONT, weight="bold"))
    # Keyboard along the bottom edge.
    d.add(g(keyboard_band(d, 0, 640, 1280, 80, 58, start_k=0), filter=d.shadow(dy=-3, blur=4, opacity=0.3)))
    d.add(text(640, 598, "正在加载…", 26, fill=WHITE, stroke=INK_SOFT, stroke_width="5",
               stroke_linejoin="round", paint_order="stroke"))
    return d


@picture("xuanzhuan1.png", 90, 90)
def spinner():
    """A ring with a comet arc: the bright head leads clockwise (the engine turns it clockwise)."""
    d = Svg(90, 90)
    cx = cy = 45
    r = 33
    parts = [circle(cx, cy, r, fill="none", stroke=INK, stroke_opacity="0.28", stroke_width="13"),
             circle(cx, cy, r, fill="none", stroke=WHITE, stroke_opacity="0.55", stroke_width="7")]
    # The arc is drawn as short overlapping segments whose colour and opacity grow towards the head.
    n = 40
    head = -90 + 300  # degrees, clockwise from the top
    cols = [(0x1f, 0xb8, 0xf0), (0x8a, 0x4d, 0xff), (0xff, 0x3f, 0x9a)]
    for i in range(n):
        t = i / (n - 1)
        a0 = math.radians(-90 + 300 * i / n)
        a1 = math.radians(-90 + 300 * (i + 1) / n + 1.2)
        if t < 0.5:
            c0, c1, u = cols[0], cols[1], t * 2
        else:
            c0, c1, u = cols[1], cols[2], (t - 0.5) * 2
        col = "#%02x%02x%02x" % tuple(round(c0[k] + (c1[k] - c0[k]) * u) for k in range(3))
        parts.append(path(f"M{cx + r * math.cos(a0):.2f},{cy + r * math.sin(a0):.2f} "
                          f"A{r},{r} 0 0 1 {cx + r * math.cos(a1):.2f},{cy + r * math.sin(a1):.2f}",
                          fill="none", stroke=col, stroke_width="11", stroke_opacity=f"{min(1.0, 0.05 + 1.3 * t):.2f}"))
    ha = math.radians(head)
    hx, hy = cx + r * math.cos(ha), cy + r * math.sin(ha)
    parts.append(circle(hx, hy, 10, fill="#ff3f9a"))
    parts.append(circle(hx, hy, 6.5, fill=WHITE))
    d.add(g(parts, filter=d.shadow(dy=1.5, blur=1.5, opacity=0.3)))
    return d


# --- main menu ----------------------------------------------------------------------------------
@picture("back_ground.png", 800, 480)
def menu_background():
    # Drawn 800 x 480 and shown stretched 1.6 x 1.5 onto the canvas (x / 1.6, (720 - y) / 1.5).
    # The drum kit shows this picture too, so the title sits in the band its top bar covers.
    d = Svg(800, 480)
    d.add(sky(d, 800, 480))
    glow = d.radial([(0, WHITE, 0.5), (1, WHITE, 0)])
    d.add(ellipse(150, 200, 190, 170, fill=glow))
    d.add(bokeh(d, 800, 420, 40, seed=11, rmin=4, rmax=26))
    d.add(soft_waves(d, 800, 480, 400, [("#ffffff", 0.3), ("#ffc7e6", 0.45), ("#ff9fd2", 0.5)], seed=2))
    d.add(staff_ribbon(d, [(-10, 330), (90, 250), (170, 380), (300, 270), (420, 170), (600, 240),
                           (810, 120)], 34, opacity=0.4))
    d.add(note_confetti(d, [(40, 300), (95, 245), (155, 330), (215, 280), (265, 240), (30, 160),
                            (120, 140), (205, 175), (715, 70), (770, 130), (690, 420)], seed=7,
                        size=(18, 30)))
    # A big friendly note inside the glow, left of the tiles.
    big = d.linear([(0, "#ffe27a"), (1, "#ff9a3c")])
    d.add(g([g(beamed_notes(0, 0, 120, WHITE), stroke=WHITE, stroke_width="8", stroke_linejoin="round"),
             beamed_notes(0, 0, 120, big),
             ellipse(-8, -6, 9, 4, fill=WHITE, fill_opacity="0.7", transform="rotate(-25 -8 -6)"),
             ellipse(82, -16, 9, 4, fill=WHITE, fill_opacity="0.7", transform="rotate(-25 82 -16)")],
            transform="translate(95 330) rotate(-8)", filter=d.shadow(dy=4, blur=4, opacity=0.3)))
    for x, y, r in [(40, 110, 8), (255, 120, 10), (230, 390, 7), (720, 200, 8), (770, 300, 6)]:
        d.add(sparkle(x, y, r, fill=WHITE, fill_opacity="0.9"))
    # Title, squeezed by 1 / 1.6 and 1 / 1.5 so that it shows upright on the canvas.
    title_fill = d.linear([(0, "#fff7a8"), (0.5, "#ffd23f"), (1, "#ff8a3c")])
    d.add(g([title_text(d, 0, 0, "快乐钢琴", 78, title_fill, outline_w=13, halo_w=23)],
            transform=f"translate(148 56) scale({1 / 1.6:.4f} {1 / 1.5:.4f})"))
    d.add(g([g([rect(-92, -27, 184, 38, 19, fill=INK_SOFT), rect(-92, -27, 184, 35, 17.5, fill="#7b5cd6")],
               filter=d.shadow(dy=2, blur=2, opacity=0.3)),
             text(0, 0, "Happy Piano", 25, fill=WHITE, font=LATIN_FONT, weight="bold")],
            transform=f"translate(148 88) scale({1 / 1.6:.4f} {1 / 1.5:.4f})"))
    return d


def menu_tile(w, h, colour, label, icon_fn, layout="column", label_size=None, icon_size=None):
    """A menu tile: candy slab, white icon, Chinese label. The slab keeps 4 px clear on each side
    for its shadow, so neighbouring tiles never touch."""
    d = Svg(w, h)
    m = 4
    d.add(candy_panel(d, m, m, w - 2 * m, h - 2 * m, colour, r=min(w, h) * 0.2))
    # Soft decorative rings in the corner.
    body_h = h - 2 * m - max(3, round(min(w, h) * 0.05))
    body = d.clip(rect(m, m, w - 2 * m, body_h, min(w, h) * 0.2))
    d.add(g([circle(w - m - 10, m + 8, min(w, h) * 0.26, fill=WHITE, fill_opacity="0.13"),
             circle(m + 6, m + body_h - 4, min(w, h) * 0.16, fill=WHITE, fill_opacity="0.08")], clip_path=body))
    ink = dark(colour)
    if layout == "column":
        isz = icon_size or min(w, h) * 0.46
        lsz = label_size or round(min(w, h) * 0.2)
        ix, iy = (w - isz) / 2, m + body_h * 0.12
        d.add(g([icon(icon_fn(), ix, iy, isz)], filter=d.shadow(dy=3, blur=2, opacity=0.3, colour=ink)))
        d.add(label_text(d, w / 2, m + body_h * 0.86, label, lsz, ink))
    else:
        isz = icon_size or body_h * 0.56
        lsz = label_size or round(body_h * 0.27)
        ix = m + w * 0.09
        iy = m + (body_h - isz) / 2
        d.add(g([icon(icon_fn(), ix, iy, isz)], filter=d.shadow(dy=3, blur=2, opacity=0.3, colour=ink)))
        tx = ix + isz + (w - m - (ix + isz)) / 2
        d.add(label_text(d, tx, m + body_h / 2 + lsz * 0.36, label, lsz, ink))
    return d


@picture("chaungguanmodel.png", 250, 250)
def tile_challenge():
    d = menu_tile(250, 250, "orange", "闯关模式", lambda: icon_trophy(accent="#ff5a5f"), label_size=38,
                  icon_size=118)
    d.add(star(48, 52, 11, WHITE, fill_opacity="0.8"), star(205, 150, 8, WHITE, fill_opacity="0.7"),
          sparkle(200, 62, 9, fill=WHITE, fill_opacity="0.85"))
    return d


@picture("jiaocheng.png", 135, 135)
def tile_tutorial():
    return menu_tile(135, 135, "teal", "教程", lambda: icon_book(ink=dark("teal")), label_size=27, icon_size=64)


@picture("jianpumodel.png", 135, 135)
def tile_notation():
    return menu_tile(135, 135, "blue", "简谱", lambda: icon_sheet(ink=dark("blue")), label_size=27, icon_size=62)


@picture("studymodel.png", 135, 135)
def tile_drums():
    return menu_tile(135, 135, "purple", "架子鼓", lambda: icon_drum(ink=dark("purple")), label_size=25,
                     icon_size=62)


@picture("tanzoumodel.png", 280, 135)
def tile_free_play():
    d = menu_tile(280, 135, "pink", "弹奏模式", lambda: icon_piano(ink=dark("pink")), layout="row",
                  label_size=32, icon_size=80)
    return d


@picture("sharemodel.png", 250, 135)
def tile_share():
    return menu_tile(250, 135, "yellow", "分享", icon_share, layout="row", label_size=36, icon_size=66)


def round_button(size, colour, icon_fn, icon_scale=0.5, pressed=False):
    d = Svg(size, size)
    c = size / 2
    r = size / 2 - 4
    lt, bs, dk = COLOURS[colour]
    lip = 0 if pressed else size * 0.05
    d.add(g([circle(c, c + lip * 0.6, r - lip * 0.4, fill=dk)],
            filter=d.shadow(dy=size * 0.03, blur=size * 0.03, opacity=0.35)))
    face = d.linear([(0, lt if not pressed else bs), (0.6, bs), (1, dk if pressed else bs)])
    d.add(circle(c, c - lip * 0.4, r - lip * 0.4, fill=face))
    d.add(circle(c, c - lip * 0.4, r - lip * 0.4 - 2.5, fill="none", stroke=WHITE, stroke_width="3",
                 stroke_opacity="0.8"))
    gl = d.linear([(0, WHITE, 0.6), (1, WHITE, 0)])
    d.add(ellipse(c, c - r * 0.42, r * 0.62, r * 0.34, fill=gl))
    isz = size * icon_scale
    d.add(g([icon(icon_fn(), c - isz / 2, c - isz / 2 - lip * 0.4, isz)],
            filter=d.shadow(dy=1.5, blur=1.2, opacity=0.35, colour=dk)))
    return d


@picture("back.png", 80, 80)
def back_button():
    return round_button(80, "red", icon_back_arrow, icon_scale=0.5)


# --- tutorial -----------------------------------------------------------------------------------
def tutorial_card(d, x, y, w, h, colour, title, lines, art):
    lt, bs, dk = COLOURS[colour]
    parts = [rect(x, y, w, h, 22, fill=WHITE, stroke=lt, stroke_width="4")]
    parts.append(rect(x + 14, y + 14, 176, h - 28, 16, fill=lt, fill_opacity="0.35"))  # art is 176 x 209
    parts.append(g([art], transform=f"translate({x + 14} {y + 14})"))
    tx = x + 210
    parts.append(g([rect(tx, y + 20, len(title) * 30 + 34, 44, 22, fill=bs)],
                   filter=d.shadow(dy=2, blur=2, opacity=0.25)))
    parts.append(text(tx + 17 + len(title) * 15, y + 52, title, 28, fill=WHITE, stroke=WHITE, stroke_width="0.8"))
    for i, s in enumerate(lines):
        parts.append(text(tx, y + 102 + i * 34, s, 21, fill=INK, anchor="start"))
    return g(parts, filter=d.shadow(dy=4, blur=5, opacity=0.2))


def art_falling_notes(d):
    """Lanes with notes falling onto three keys and the glowing hit line."""
    parts = [rect(0, 0, 176, 209, 16, fill="#3b2a8a")]
    for i in range(3):
        parts.append(rect(12 + i * 52, 8, 48, 150, 8, fill=WHITE, fill_opacity="0.12"))
    parts.append(rect(6, 128, 164, 8, 4, fill="#9ff6ff"))
    parts.append(rect(6, 128, 164, 8, 4, fill="#9ff6ff", filter=d.blur(4)))
    for i, (col, y) in enumerate((("red", 40), ("yellow", 110), ("blue", 70))):
        parts.append(drop_gem(d, 36 + i * 52, y, 19, col, "CEA"[i], font_size=20))
    for i in range(3):
        parts.append(rect(12 + i * 52, 146, 48, 55, 6, fill=WHITE if i != 1 else "#d5dcff"))
    parts.append(path("M106 190 C112 170 122 168 126 176 L130 160 C132 152 140 154 139 162 L137 178 "
                      "C146 176 150 184 146 194 C142 204 120 208 106 190 Z", fill="#ffd6b8", stroke=INK,
                      stroke_width="2"))
    return g(parts, clip_path=d.clip(rect(0, 0, 176, 209, 16)))


def art_two_keyboards(d):
    parts = [rect(0, 0, 176, 209, 16, fill="#ffe3f1")]
    for row, y in enumerate((30, 118)):
        parts.append(rect(10, y - 16, 156, 12, 6, fill=dark("pink")))
        parts.append(path(f"M20 {y - 10} l8 -5 v10 z M156 {y - 10} l-8 -5 v10 z", fill=WHITE))
        parts.append(rect(56, y - 12, 64, 4, 2, fill=WHITE, fill_opacity="0.8"))
        parts.append(circle(80 + row * 12, y - 10, 5, fill="#ffd23f"))
        for i in range(7):
            parts.append(rect(10 + i * 22.3, y, 21, 62, 4, fill=WHITE, stroke="#d9d6ea", stroke_width="1"))
        for i in (1, 2, 4, 5, 6):
            parts.append(rect(10 + i * 22.3 - 7, y, 14, 36, 3, fill="#2f2a45"))
    parts.append(note_confetti(d, [(130, 105), (36, 200)], seed=9, size=(22, 24)))
    return g(parts)


def art_sheet(d):
    parts = [rect(0, 0, 176, 209, 16, fill="#e3edff")]
    parts.append(g([rect(22, 14, 132, 100, 8, fill=WHITE, stroke="#b9cdf7", stroke_width="2")] +
                   [text(34, 46 + r * 30, s, 20, fill=dark("blue"), font=LATIN_FONT, anchor="start",
                         weight="bold") for r, s in enumerate(("1 1 5 5 6", "5 - 4 4 3", "3 2 2 1 -"))],
                   filter=d.shadow(dy=2, blur=2, opacity=0.2)))
    parts.append(path("M10 64 l10 -8 v16 z M166 64 l-10 -8 v16 z", fill=dark("blue")))
    for i in range(7):
        parts.append(rect(12 + i * 22, 140, 21, 58, 4, fill=WHITE, stroke="#c6d3f2", stroke_width="1"))
    for i in (1, 2, 4, 5, 6):
        parts.append(rect(12 + i * 22 - 7, 140, 14, 34, 3, fill="#2f2a45"))
    parts.append(rect(10, 128, 156, 8, 4, fill=base("blue"), fill_opacity="0.6"))
    return g(parts)


def art_drums(d):
    parts = [rect(0, 0, 176, 209, 16, fill="#efe3ff")]
    cym = d.linear([(0, "#fff3b0"), (1, "#e8b830")])
    parts.append(line(40, 70, 40, 190, stroke="#8b86a0", stroke_width="4"))
    parts.append(ellipse(40, 66, 34, 9, fill=cym, stroke="#c8961c", stroke_width="1.5"))
    parts.append(g([icon(icon_drum(fill=base("purple"), ink=WHITE), 62, 84, 104)],
                   filter=d.shadow(dy=3, blur=2, opacity=0.25)))
    for x, y, r in [(150, 40, 9), (120, 28, 6), (28, 30, 6)]:
        parts.append(sparkle(x, y, r, fill=base("purple")))
    parts.append(text(120, 78, "咚!", 22, fill=dark("purple"), stroke=WHITE, stroke_width="4",
                      paint_order="stroke", transform="rotate(-12 120 78)"))
    return g(parts)


@picture("jiaocheng1.png", 1280, 720)
def tutorial_page():
    d = Svg(1280, 720)
    d.add(rect(0, 0, 1280, 720, fill="#241a55", fill_opacity="0.62"))
    # The back button sits at (1200, 40) on this picture: the panel stays left of and below it.
    panel_fill = d.linear([(0, "#fff8fd"), (1, "#f1ecff")])
    d.add(g([rect(50, 88, 1100, 612, 36, fill=panel_fill, stroke=WHITE, stroke_width="5")],
            filter=d.shadow(dy=8, blur=10, opacity=0.4)))
    d.add(candy_panel(d, 440, 58, 320, 72, "purple", r=36))
    d.add(label_text(d, 600, 108, "游戏教程", 36, dark("purple")))
    cards = [
        ("orange", "闯关模式", ["选一首歌曲开始挑战：", "彩色音符沿着轨道落下，", "落到发光的判定线时，",
                              "点击下方对应的琴键。", "得分70以上解锁下一首！"], art_falling_notes(d)),
        ("pink", "弹奏模式", ["上下两排钢琴键盘，", "想弹什么就弹什么。", "用箭头或滑块移动键盘，",
                            "手指在白键上滑动，", "可以连续弹出音阶。"], art_two_keyboards(d)),
        ("blue", "简谱", ["从曲谱库选一首简谱，", "下载后左右滑动翻页，", "一边看谱，一边在",
                        "下方的键盘上弹奏。"], art_sheet(d)),
        ("purple", "架子鼓", ["轻点鼓面和镲片，", "就能发出鼓声：底鼓、", "军鼓、通鼓、吊镲……",
                           "尽情打出你的节奏吧！"], art_drums(d)),
    ]
    for i, (col, title, lines, art) in enumerate(cards):
        cx = 78 + (i % 2) * 534
        cy = 148 + (i // 2) * 262
        d.add(tutorial_card(d, cx, cy, 510, 246, col, title, lines, art))
    d.add(text(600, 682, "点击右上角的返回按钮，回到主菜单", 20, fill=INK_SOFT))
    return d


# --- judgement pop-ups --------------------------------------------------------------------------
def judgement(word, colours, outline, size, deco=None, tilt=-4):
    d = Svg(300, 100)
    fill = d.linear([(0, colours[0]), (0.5, colours[1]), (1, colours[2])])
    parts = []
    if deco:
        parts.append(deco(d))
    parts.append(g([title_text(d, 150, 50 + size * 0.36, word, size, fill, outline=outline,
                               outline_w=size * 0.2, halo_w=size * 0.34, font=LATIN_FONT, weight="bold",
                               embolden=1.0)],
                   transform=f"rotate({tilt} 150 50)"))
    d.add(g(parts))
    return d


@picture("BingGo_1.png", 300, 100)
def judged_good():
    return judgement("GOOD", ("#d6ffb0", "#6fe05a", "#27b14a"), "#1d7a3a", 66,
                     deco=lambda d: g([sparkle(50, 26, 10), sparkle(252, 74, 8)], fill_opacity="0.9"))


@picture("BingGo_2.png", 300, 100)
def judged_early():
    return judgement("EARLY", ("#d4f6ff", "#5cc9ff", "#2f7fe8"), "#1f4aa8", 62, tilt=4)


@picture("BingGo_3.png", 300, 100)
def judged_perfect():
    def deco(d):
        glow = d.radial([(0, "#fff6b0", 0.9), (1, "#fff6b0", 0)])
        return g([ellipse(150, 50, 148, 48, fill=glow), star(22, 26, 13, "#ffd23f", stroke=WHITE,
                  stroke_width="2.5"), star(280, 72, 11, "#ff6fb1", stroke=WHITE, stroke_width="2.5"),
                  sparkle(268, 20, 9, fill=WHITE), sparkle(36, 80, 7, fill=WHITE)])
    return judgement("PERFECT", ("#fff7a8", "#ffc93c", "#ff7a3c"), "#b8410f", 56, deco=deco)


@picture("BingGo_4.png", 300, 100)
def judged_miss():
    return judgement("MISS", ("#e6e2f2", "#a9a3bf", "#77708f"), "#4a4360", 66, tilt=6)


# --- falling notes ------------------------------------------------------------------------------
def drop_gem(d, cx, cy, r, colour, letter, sharp=False, font_size=None):
    """A glossy round note with its letter."""
    lt, bs, dk = COLOURS[colour]
    if sharp:  # raised notes: the same hue, deeper
        lt, bs, dk = bs, dk, _darker(dk, 0.7)
    face = d.radial([(0, lt), (0.6, bs), (1, dk)], cx=0.4, cy=0.32, r=0.75)
    parts = [circle(cx, cy, r, fill=face, stroke=WHITE, stroke_width=f"{r * 0.12:.1f}")]
    gl = d.linear([(0, WHITE, 0.75), (1, WHITE, 0)])
    parts.append(ellipse(cx - r * 0.1, cy - r * 0.48, r * 0.58, r * 0.3, fill=gl))
    fs = font_size or r * 1.15
    outline = _darker(dk, 0.75)
    if sharp:
        parts.append(g([
            text(cx - r * 0.16, cy + fs * 0.36, letter, fs, fill=WHITE, font=LATIN_FONT, weight="bold",
                 stroke=outline, stroke_width=f"{fs * 0.16:.1f}", stroke_linejoin="round", paint_order="stroke"),
            text(cx + r * 0.5, cy - r * 0.05, "#", fs * 0.62, fill=WHITE, font=LATIN_FONT, weight="bold",
                 stroke=outline, stroke_width=f"{fs * 0.12:.1f}", stroke_linejoin="round", paint_order="stroke"),
        ]))
    else:
        parts.append(text(cx, cy + fs * 0.36, letter, fs, fill=WHITE, font=LATIN_FONT, weight="bold",
                          stroke=outline, stroke_width=f"{fs * 0.16:.1f}", stroke_linejoin="round",
                          paint_order="stroke"))
    return g(parts)


def _darker(hexcol, k):
    v = [int(hexcol[i:i + 2], 16) for i in (1, 3, 5)]
    return "#%02x%02x%02x" % tuple(round(c * k) for c in v)


def _drop(colour, letter, size, sharp):
    d = Svg(size, size)
    c = size / 2
    r = size / 2 - 5
    d.add(g([drop_gem(d, c, c - 1, r, colour, letter, sharp)], filter=d.shadow(dy=2, blur=2, opacity=0.35)))
    return d


for _i, (_letter, _col) in enumerate(zip("CDEFGAB", NOTE_COLOURS)):
    picture(f"drop{_i + 1}.png", 70, 70)(lambda col=_col, let=_letter: _drop(col, let, 70, False))
    if _letter in "CDFGA":
        picture(f"drop{_i + 1}b.png", 62, 62)(lambda col=_col, let=_letter: _drop(col, let, 62, True))


@picture("drop.png", 70, 70)
def drop_orb():
    """A glowing light orb (a decoration that rides with the notes)."""
    d = Svg(70, 70)
    halo = d.radial([(0, WHITE, 0.9), (0.35, "#bff3ff", 0.7), (1, "#7fdcff", 0)])
    d.add(circle(35, 35, 34, fill=halo))
    d.add(path("M35 10 C42 24 50 32 50 42 C50 51 43 58 35 58 C27 58 20 51 20 42 C20 32 28 24 35 10 Z",
               fill=d.linear([(0, WHITE), (1, "#9fe9ff")]), stroke=WHITE, stroke_width="2"))
    d.add(ellipse(30, 40, 4, 7, fill=WHITE, fill_opacity="0.8"))
    return d


@picture("drop_note_b.png", 70, 70)
def drop_note_bubble():
    """A soap bubble holding a music note."""
    d = Svg(70, 70)
    fill = d.radial([(0, WHITE, 0.15), (0.8, "#ffd0ea", 0.35), (1, "#ff9fd2", 0.8)], cx=0.45, cy=0.4)
    d.add(circle(35, 35, 30, fill=fill, stroke=WHITE, stroke_width="2.5"))
    d.add(ellipse(25, 22, 9, 5, fill=WHITE, fill_opacity="0.8", transform="rotate(-30 25 22)"))
    d.add(g([eighth_note(30, 46, 26, base("pink"))], filter=d.shadow(dy=1, blur=1, opacity=0.3)))
    return d


@picture("chushigood.png", 4, 4)
def feedback_placeholder():
    # Deliberately tiny: the drum kit scales it by 20 as the ride's bell zone (80 x 80 points), and
    # it stands in, hidden, for the judgement picture and a row's lock until they get theirs.
    d = Svg(4, 4)
    d.add(circle(2, 2, 2, fill=d.radial([(0, WHITE, 0.28), (1, WHITE, 0)])))
    return d


# --- keys and lanes -----------------------------------------------------------------------------
@picture("white_up.png", 58, 230)
def white_up():
    # Shown 2.2 x 1.0 (keyboard panel) and 2.55 x 1.17 (play scene): corner radii are elliptical so
    # they look round after the stretch.
    d = Svg(58, 230)
    face = d.linear([(0, "#f3f2fa"), (0.08, "#ffffff"), (0.9, "#fbfbff"), (1, "#eceaf6")])
    d.add(rect(0, -10, 58, 240, 3.5, 8, fill="#c9c5dc"))
    d.add(rect(1, -10, 56, 238, 3, 7, fill=face))
    d.add(rect(1, 210, 56, 18, 3, 7, fill="#e3e0f0"))
    d.add(rect(2, 212, 54, 5, 2, fill=WHITE, fill_opacity="0.9"))
    d.add(rect(1, 0, 56, 8, 0, fill=d.linear([(0, "#000000", 0.12), (1, "#000000", 0)])))
    return d


@picture("white_down.png", 58, 230)
def white_down():
    d = Svg(58, 230)
    face = d.linear([(0, "#b9c6ff"), (0.12, "#dbe3ff"), (0.85, "#e8edff"), (1, "#d2dbff")])
    d.add(rect(0, -10, 58, 240, 3.5, 8, fill="#9aa6d8"))
    d.add(rect(1, -10, 56, 238, 3, 7, fill=face))
    d.add(rect(1, 0, 56, 26, 0, fill=d.linear([(0, "#2a1a5e", 0.3), (1, "#2a1a5e", 0)])))
    d.add(rect(1, 220, 56, 8, 3, 5, fill="#c4cdf5"))
    glow = d.radial([(0, "#ffffff", 0.7), (1, "#ffffff", 0)])
    d.add(ellipse(29, 175, 24, 40, fill=glow))
    return d


def black_key(pressed):
    # The key is 62 wide, centred at x 55 of a 110-wide picture; it is squashed to 0.3 - 0.44 of its
    # height, so its bevels are tall and its corners elliptical.
    d = Svg(110, 337)
    x0, w = 24, 62
    side = d.linear([(0, "#1c1828"), (0.5, "#2e2942"), (1, "#1c1828")], 0, 0, 1, 0)
    top = d.linear([(0, "#2c283e" if not pressed else "#4a3f78"), (0.5, "#403a58" if not pressed else "#5e52a0"),
                    (1, "#2c283e" if not pressed else "#4a3f78")], 0, 0, 1, 0)
    d.add(rect(x0, -20, w, 357, 7, 24, fill=side))
    lip = 44 if not pressed else 22
    d.add(rect(x0 + 5, -20, w - 10, 337 - lip + 20 - 6, 5, 18, fill=top))
    d.add(rect(x0 + 5, 0, w - 10, 60, 0, fill=d.linear([(0, "#000", 0.35), (1, "#000", 0)])))
    shine = d.linear([(0, WHITE, 0), (0.5, WHITE, 0.28 if not pressed else 0.18), (1, WHITE, 0)])
    d.add(rect(x0 + 12, 40, 9, 337 - lip - 70, 4.5, fill=shine))
    lip_fill = d.linear([(0, "#57506f" if not pressed else "#7a6ec4"), (1, "#3a344f" if not pressed else "#5b4fa6")])
    d.add(rect(x0 + 5, 337 - lip - 10, w - 10, lip, 5, 14, fill=lip_fill))
    return d


@picture("black_up.png", 110, 337)
def black_up():
    return black_key(False)


@picture("black_down.png", 110, 337)
def black_down():
    return black_key(True)


@picture("WhiteDropBg.png", 74, 684)
def lane_strip():
    d = Svg(74, 684)
    fill = d.linear([(0, WHITE, 0.0), (0.45, WHITE, 0.08), (1, WHITE, 0.22)])
    d.add(rect(0, 0, 74, 684, fill=fill))
    edge = d.linear([(0, WHITE, 0.0), (1, WHITE, 0.45)])
    d.add(rect(0, 0, 1.5, 684, fill=edge))
    d.add(rect(72.5, 0, 1.5, 684, fill=edge))
    return d


def start_button(pressed):
    d = Svg(80, 50)
    if not pressed:
        d.add(candy_panel(d, 3, 3, 74, 44, "green", r=20, lip=4))
        dy = 0
    else:
        d.add(candy_panel(d, 3, 6, 74, 41, ("#4cd964", "#2fb54e", "#1d8a3a"), r=20, lip=1, gloss=False))
        dy = 3
    d.add(g([icon(icon_play(), 10, 12 + dy, 22)], filter=d.shadow(dy=1, blur=0.8, opacity=0.4, colour="#1d7a3a")))
    d.add(label_text(d, 51, 32 + dy, "开始", 18, "#1d7a3a"))
    return d


@picture("start.png", 80, 50)
def start_normal():
    return start_button(False)


@picture("start1.png", 80, 50)
def start_pressed():
    return start_button(True)
