# Every picture of the game, one function each, built from the shared parts in parts.py.
# PICTURES maps a package file name to (width, height, function returning an Svg); the atlas
# frames of ATLASES are drawn the same way and packed by tools/pictures/make_pictures.py.
# Sizes follow from the scales the screens apply; see tools/pictures/README.md.
import math

from parts import (COLOURS, INK, INK_SOFT, LATIN_FONT, NOTE_COLOURS, WHITE, Svg, base, beamed_notes,
                   bokeh, candy_panel, circle, dark, eighth_note, ellipse, g, icon,
                   icon_back_arrow, icon_balloon, icon_book, icon_drum, icon_lantern, icon_list, icon_lock, icon_lyre,
                   icon_mic, icon_next, icon_pause, icon_piano, icon_play, icon_restart, icon_share, icon_sheet,
                   icon_star_face, icon_trophy, label_text, light, line, path, rand, rect,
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
    d.add(g([title_text(d, 0, 0, "快乐钢琴", 62, title_fill, outline_w=11, halo_w=19)],
            transform=f"translate(148 45) scale({1 / 1.6:.4f} {1 / 1.5:.4f})"))
    # The subtitle ends above canvas y 608, where the drum kit's top bar stops covering it.
    d.add(g([text(0, 0, "Happy Piano", 22, fill=WHITE, font=LATIN_FONT, weight="bold", stroke=INK_SOFT,
                  stroke_width="6", stroke_linejoin="round", paint_order="stroke")],
            transform=f"translate(148 71) scale({1 / 1.6:.4f} {1 / 1.5:.4f})"))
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
    parts.append(rect(x + 14, y + 14, 176, h - 28, 16, fill=lt, fill_opacity="0.35"))
    art_scale = (h - 28) / 209  # the art is drawn 176 x 209
    parts.append(g([art], transform=f"translate({x + 14 + 88 * (1 - art_scale):.1f} {y + 14}) scale({art_scale:.4f})"))
    tx = x + 210
    parts.append(g([rect(tx, y + 16, len(title) * 30 + 34, 44, 22, fill=bs)],
                   filter=d.shadow(dy=2, blur=2, opacity=0.25)))
    parts.append(text(tx + 17 + len(title) * 15, y + 48, title, 28, fill=WHITE, stroke=WHITE, stroke_width="0.8"))
    for i, s in enumerate(lines):
        parts.append(text(tx, y + 92 + i * 30, s, 21, fill=INK, anchor="start"))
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
    d.add(g([rect(50, 88, 1100, 624, 36, fill=panel_fill, stroke=WHITE, stroke_width="5")],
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
        cy = 142 + (i // 2) * 230
        d.add(tutorial_card(d, cx, cy, 510, 220, col, title, lines, art))
    d.add(computer_keys_strip(d, 78, 602, 1044, 76))
    d.add(text(600, 702, "点击右上角的返回按钮，回到主菜单", 18, fill=INK_SOFT))
    return d


def key_cap(x, y, w, h, label, dark_cap=False, size=18):
    """A computer keyboard key with its label: light for white piano keys, dark for black ones."""
    face, ink = ("#3b2a8a", WHITE) if dark_cap else (WHITE, INK)
    return g([rect(x, y + 3, w, h, 7, fill="#b9b0dc"),
              rect(x, y, w, h, 7, fill=face, stroke="#b9b0dc", stroke_width="1.5"),
              text(x + w / 2, y + h / 2 + size * 0.36, label, size, fill=ink, font=LATIN_FONT, weight="bold")])


def computer_keys_strip(d, x, y, w, h):
    """The computer-keyboard layout: the letter of each key of an octave over its note, the octave
    and upper-keyboard keys, the bass drum's key and the back key."""
    lt, bs, dk = COLOURS["purple"]
    parts = [rect(x, y, w, h, 20, fill=WHITE, stroke=lt, stroke_width="4")]
    parts.append(g([rect(x + 14, y + 18, 122, 40, 20, fill=bs)], filter=d.shadow(dy=2, blur=2, opacity=0.25)))
    parts.append(text(x + 75, y + 46, "电脑键盘", 22, fill=WHITE, stroke=WHITE, stroke_width="0.6"))
    notes = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "C"]
    for i, (letter, note) in enumerate(zip("AWSEDFTGYHUJK", notes)):
        kx = x + 150 + i * 36
        parts.append(key_cap(kx, y + 8, 32, 32, letter, dark_cap="#" in note))
        parts.append(text(kx + 16, y + 64, note, 15, fill=INK_SOFT, font=LATIN_FONT, weight="bold"))
    col1, col2 = x + 640, x + 838
    for row, ((caps1, words1), (caps2, words2)) in enumerate(
            (((["Z", "X"], "换八度"), (["Shift"], "上排键盘")), ((["空格"], "底鼓"), (["Esc"], "返回")))):
        ky = y + 8 + row * 32
        for col, caps, words in ((col1, caps1, words1), (col2, caps2, words2)):
            cx = col
            for cap in caps:
                cw = 30 if len(cap) == 1 else 62
                parts.append(key_cap(cx, ky, cw, 26, cap, size=15))
                cx += cw + 6
            parts.append(text(col + 78, ky + 20, words, 18, fill=INK, anchor="start"))
    return g(parts, filter=d.shadow(dy=4, blur=5, opacity=0.2))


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
def judged_late():
    return judgement("LATE", ("#ffe0d6", "#ff8a6b", "#e0344a"), "#8a1c2c", 66, tilt=6)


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
    # The play scene centres the strip at y 310, 1.2 tall: row r lies at y = 310 + (342 - r) x 1.2.
    # The lane glows up from the keys (y 271, row 375) and fades out by y 520 (row 167); the rows
    # above and below are fully clear, and the renderer does not blend clear rows.
    d = Svg(74, 684)
    top, bottom = 167, 375
    fill = d.linear([(0, WHITE, 0.0), (0.5, WHITE, 0.1), (1, WHITE, 0.32)])
    d.add(rect(0, top, 74, bottom - top, fill=fill))
    edge = d.linear([(0, WHITE, 0.0), (1, WHITE, 0.75)])
    d.add(rect(0, top, 1.5, bottom - top, fill=edge))
    d.add(rect(72.5, top, 1.5, bottom - top, fill=edge))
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


@picture("start_locked.png", 80, 50)
def start_locked():
    """The start button of a locked row: greyed, flat, a lock where the play arrow is."""
    d = Svg(80, 50)
    d.add(candy_panel(d, 3, 3, 74, 44, "grey", r=20, lip=4, gloss=False))
    d.add(icon(icon_lock(body="#8e88a6", shackle="#d6d2e4", dark_="#5e5878"), 9, 11, 24))
    d.add(label_text(d, 51, 32, "开始", 18, "#6a6484", fill="#eceaf3"))
    return d


# --- song list (challenge mode) -----------------------------------------------------------------
@picture("wutai.png", 1280, 720)
def stage():
    """A stage: curtains at the sides, spotlights from above, a wooden floor."""
    d = Svg(1280, 720)
    d.add(rect(0, 0, 1280, 720, fill=d.linear([(0, "#2b1f6e"), (0.6, "#4b2f98"), (1, "#6a3fae")])))
    beams = []
    for x0, x1, x2 in [(260, 120, 560), (640, 440, 840), (1020, 720, 1160)]:
        beams.append(path(f"M{x0 - 20},0 L{x0 + 20},0 L{x2},720 L{x1},720 Z",
                          fill=d.linear([(0, "#fff6c8", 0.32), (1, "#fff6c8", 0.0)])))
    d.add(g(beams))
    d.add(bokeh(d, 1280, 560, 36, seed=21, rmin=3, rmax=16, omax=0.25))
    floor = d.linear([(0, "#b0672f"), (1, "#7a3f1c")])
    d.add(rect(0, 610, 1280, 110, fill=floor))
    d.add(rect(0, 606, 1280, 8, fill="#ffcc73"))
    for k in range(1, 9):
        x = k * 160
        d.add(line(640 + (x - 640) * 0.75, 614, x + (x - 640) * 0.25, 720, stroke="#5e2f14", stroke_width="2",
                   stroke_opacity="0.6"))
    d.add(ellipse(640, 660, 420, 40, fill=d.radial([(0, "#fff2b0", 0.35), (1, "#fff2b0", 0)])))
    for side in (0, 1):
        parts = []
        for k in range(5):
            x = 24 * k
            parts.append(path(f"M{x},0 C{x + 30},200 {x - 10},420 {x + 20 + k * 6},720 L{x + 48 + k * 6},720 "
                              f"C{x + 20},420 {x + 60},200 {x + 30},0 Z",
                              fill=d.linear([(0, "#ff5a7a"), (0.5, "#d8304f"), (1, "#a01c3a")], 0, 0, 1, 0)))
        parts.append(rect(0, 0, 150, 720, fill="none"))
        tr = "" if side == 0 else "translate(1280 0) scale(-1 1)"
        d.add(g(parts, transform=tr or None, filter=d.shadow(dx=4, dy=0, blur=6, opacity=0.4)))
    valance = []
    for k in range(17):
        valance.append(path(f"M{k * 80},0 H{k * 80 + 80} V40 C{k * 80 + 60},70 {k * 80 + 20},70 {k * 80},40 Z",
                            fill=d.linear([(0, "#ff6a88"), (1, "#c42446")])))
    d.add(g(valance, filter=d.shadow(dy=4, blur=4, opacity=0.35)))
    d.add(rect(0, 0, 1280, 8, fill="#ffcc73"))
    return d


@picture("toulan.png", 1280, 100)
def top_bar():
    """The top bar of the song list, the result screen and the drum kit (shown up to 1.6 tall)."""
    d = Svg(1280, 100)
    d.add(rect(0, 0, 1280, 92, fill=d.linear([(0, "#8a63ff"), (1, "#5b3fd0")])))
    d.add(rect(0, 0, 1280, 46, fill=d.linear([(0, WHITE, 0.28), (1, WHITE, 0.0)])))
    d.add(g([path("M0,88 H1280 V100 H0 Z", fill="#2a1a5e", fill_opacity="0.35")], filter=d.blur(2)))
    d.add(rect(0, 86, 1280, 6, fill="#ffd23f"))
    d.add(rect(0, 86, 1280, 2, fill=WHITE, fill_opacity="0.6"))
    d.add(bokeh(d, 1280, 80, 18, seed=31, rmin=2, rmax=10, omax=0.25))
    for x, y, r in [(240, 30, 7), (420, 62, 5), (880, 26, 6), (1040, 60, 5)]:
        d.add(sparkle(x, y, r, fill=WHITE, fill_opacity="0.7"))
    return d


@picture("musicnamebg.png", 380, 76)
def song_list_title():
    d = Svg(380, 76)
    d.add(candy_panel(d, 4, 4, 372, 68, "pink", r=32))
    d.add(g([eighth_note(48, 50, 30, WHITE), eighth_note(332, 50, 30, WHITE)], opacity=0.9))
    d.add(label_text(d, 190, 50, "选择歌曲", 34, dark("pink")))
    return d


def pill_button(w, h, colour, label, icon_fn=None, pressed=False, label_size=None, icon_size=None):
    d = Svg(w, h)
    m = 3
    lt, bs, dk = COLOURS[colour]
    lip = 0 if pressed else max(3, round(h * 0.07))
    top = m + (max(3, round(h * 0.07)) - lip)
    face = (bs, dk, _darker(dk, 0.85)) if pressed else (lt, bs, dk)
    d.add(candy_panel(d, m, top, w - 2 * m, h - 2 * m - (top - m), face, r=(h - 2 * m) / 2, lip=lip,
                      gloss=not pressed))
    body_h = h - 2 * m - max(3, round(h * 0.07))
    cy = top + body_h / 2
    lsz = label_size or round(body_h * 0.48)
    if icon_fn:
        isz = icon_size or body_h * 0.66
        ix = m + h * 0.32
        d.add(g([icon(icon_fn(), ix, cy - isz / 2, isz)], filter=d.shadow(dy=1.5, blur=1, opacity=0.35, colour=dk)))
        tx = ix + isz + (w - m - h * 0.25 - (ix + isz)) / 2
    else:
        tx = w / 2
    d.add(label_text(d, tx, cy + lsz * 0.36, label, lsz, dk))
    return d


@picture("back2.png", 140, 64)
def back_pill():
    return pill_button(140, 64, "red", "返回", icon_back_arrow, label_size=26, icon_size=34)


@picture("back22.png", 140, 64)
def back_pill_pressed():
    return pill_button(140, 64, "red", "返回", icon_back_arrow, pressed=True, label_size=26, icon_size=34)


@picture("MusicListBg.png", 640, 520)
def song_list_panel():
    # Shown 1.2 wide: the corners are drawn narrower so they look round.
    d = Svg(640, 520)
    d.add(rect(4, 4, 632, 508, 22 / 1.2, 22, fill="#1d1246", fill_opacity="0.55", stroke=WHITE,
               stroke_width="3", stroke_opacity="0.85"))
    d.add(rect(12, 12, 616, 492, 16 / 1.2, 16, fill="none", stroke="#ffd23f", stroke_width="2", stroke_opacity="0.7"))
    return d


@picture("BtnPanelBg.png", 270, 525)
def category_panel():
    # Shown 1.1 x 1.05 behind the six category buttons; its header band says what they are.
    d = Svg(270, 525)
    d.add(rect(4, 4, 262, 515, 22 / 1.1, 22 / 1.05, fill="#1d1246", fill_opacity="0.55", stroke=WHITE,
               stroke_width="3", stroke_opacity="0.85"))
    d.add(g([rect(34, 12, 202, 46, 23 / 1.1, 23 / 1.05, fill=base("yellow"))], filter=d.shadow(dy=2, blur=2)))
    d.add(g([text(0, 0, "歌曲分类", 26, fill=INK, stroke=INK, stroke_width="0.6")],
            transform=f"translate(135 45) scale({1 / 1.1:.4f} {1 / 1.05:.4f})"))
    return d


CATEGORIES = [("fenleibtn1.png", "pink", "流行音乐", icon_mic), ("fenleibtn2.png", "orange", "儿时回忆", icon_balloon),
              ("fenleibtn3.png", "blue", "古典音乐", icon_lyre), ("fenleibtn4.png", "teal", "动漫音乐", icon_star_face),
              ("fenleibtn5.png", "green", "民乐", icon_lantern), ("fenleibtn6.png", "purple", "我的乐曲", icon_piano)]
for _name, _col, _label, _icon in CATEGORIES:
    picture(_name, 190, 56)(lambda col=_col, label=_label, ic=_icon:
                            pill_button(190, 56, col, label, ic, label_size=23, icon_size=34))


@picture("fenleixuanzhong.png", 214, 80)
def category_chosen():
    """Drawn over the chosen category's button (shown 1.3 times as large, as the buttons are): a
    golden ring round the pill and a pointer to the list on its right."""
    d = Svg(214, 80)
    ring = [rect(5, 9, 192, 62, 31, fill="none", stroke="#ffd23f", stroke_width="5"),
            rect(5, 9, 192, 62, 31, fill="none", stroke=WHITE, stroke_width="1.5", stroke_opacity="0.9")]
    d.add(g(ring, filter=d.shadow(dy=0, blur=3, opacity=0.8, colour="#ffd23f")))
    d.add(path("M200,28 L212,40 L200,52 Z", fill="#ffd23f", stroke=WHITE, stroke_width="1.5",
               stroke_linejoin="round"))
    return d


@picture("cell.png", 1200, 54)
def list_row():
    # One row of both lists: the song list shows it 0.51 x 1.5 under white, green and yellow text,
    # the score list 1 x 1 under a white title; hence dark glass and elliptical corners.
    d = Svg(1200, 54)
    d.add(rect(2, 2, 1196, 50, 20, 13, fill=d.linear([(0, "#4a3596"), (1, "#2f2070")]), fill_opacity="0.92",
               stroke=WHITE, stroke_width="2", stroke_opacity="0.55"))
    d.add(rect(8, 5, 1184, 16, 14, 7, fill=WHITE, fill_opacity="0.10"))
    return d


@picture("lock_red.png", 40, 46)
def lock():
    d = Svg(40, 46)
    d.add(g([icon(icon_lock(), -3, 1, 46)], filter=d.shadow(dy=1.5, blur=1.2, opacity=0.4)))
    return d


# --- play scene, free play and score viewer -----------------------------------------------------
# "back_ground_b.png" is centred 136 (play scene) or 100 (keyboards, score viewer) above the canvas
# middle and drawn over "start_top.png", which sits 200 above it. At 1280 x 1000 it reaches the
# bottom edge in every scene; its top 352 rows are clear so the top bar shows through above it.
BG_B_TOP = 352


@picture("back_ground_b.png", 1280, 1000)
def play_background():
    d = Svg(1280, 1000)
    top = BG_B_TOP
    d.add(rect(0, top, 1280, 1000 - top, fill=d.linear([(0, "#24196a"), (0.45, "#3e2a94"), (1, "#6a3fb8")])))
    beams = []
    for x0, spread in [(240, 260), (640, 320), (1040, 260)]:
        beams.append(path(f"M{x0 - 30},{top} L{x0 + 30},{top} L{x0 + spread},1000 L{x0 - spread},1000 Z",
                          fill=d.linear([(0, "#b9a8ff", 0.22), (1, "#b9a8ff", 0.0)])))
    d.add(g(beams))
    d.add(g([g([bokeh(d, 1280, 620, 50, seed=41, rmin=3, rmax=22, omax=0.2)], transform=f"translate(0 {top})")],
            clip_path=d.clip(rect(0, top, 1280, 1000 - top))))
    stars = rand(43)
    for _ in range(40):
        x, y = stars.uniform(0, 1280), stars.uniform(top + 10, 900)
        d.add(circle(f"{x:.0f}", f"{y:.0f}", f"{stars.uniform(0.8, 2.2):.1f}", fill=WHITE,
                     fill_opacity=f"{stars.uniform(0.4, 0.9):.2f}"))
    d.add(ellipse(640, 730, 700, 110, fill=d.radial([(0, "#ff9fd2", 0.35), (1, "#ff9fd2", 0)])))
    # The top bar's shadow falls on this picture, which lies over it.
    d.add(rect(0, top, 1280, 22, fill=d.linear([(0, "#120a36", 0.6), (1, "#120a36", 0)])))
    return d


@picture("start_top.png", 800, 120)
def play_top_bar():
    # Shown 1.6 wide; rows 0..112 show (the play scene's canvas cuts rows 0..36 off).
    d = Svg(800, 120)
    d.add(rect(0, 0, 800, 120, fill=d.linear([(0, "#8a63ff"), (1, "#5b3fd0")])))
    d.add(rect(0, 0, 800, 60, fill=d.linear([(0, WHITE, 0.2), (1, WHITE, 0.0)])))
    d.add(rect(0, 104, 800, 6, fill="#ffd23f"))
    d.add(rect(0, 104, 800, 2, fill=WHITE, fill_opacity="0.6"))
    d.add(bokeh(d, 800, 100, 14, seed=51, rmin=2, rmax=8, omax=0.25))
    title_fill = d.linear([(0, "#fff7a8"), (0.5, "#ffd23f"), (1, "#ff8a3c")])
    d.add(g([title_text(d, 0, 0, "快乐钢琴", 44, title_fill, outline_w=8, halo_w=14)],
            transform=f"translate(90 90) scale({1 / 1.6:.4f} 1)"))
    d.add(g([g([eighth_note(0, 0, 30, base(c))], transform=f"translate({180 + k * 22} {88 - (k % 2) * 10}) "
               f"scale({1 / 1.6:.4f} 1)") for k, c in enumerate(("pink", "yellow", "cyan"))]))
    return d


@picture("Keytiao.png", 860, 16)
def hit_bar():
    # Shown 1.5 x 2.0 across the lanes, just above the keys: the line a note's foot meets.
    d = Svg(860, 16)
    d.add(rect(0, 2, 860, 12, 6, fill=d.linear([(0, "#ff6fb1", 0), (0.5, "#ff6fb1", 0.55), (1, "#ff6fb1", 0)])))
    d.add(rect(0, 5, 860, 6, 3, fill=d.linear([(0, "#9ff6ff", 0.3), (0.15, "#9ff6ff"), (0.85, "#9ff6ff"),
                                                (1, "#9ff6ff", 0.3)], 0, 0, 1, 0)))
    d.add(rect(0, 7, 860, 2, 1, fill=WHITE))
    return d


# --- play scene: pause and the running display -------------------------------------------------
@picture("pause.png", 80, 80)
def pause_button():
    # Beside the back button in the top bar.
    return round_button(80, "blue", icon_pause, icon_scale=0.46)


@picture("resume.png", 230, 84)
def pause_resume():
    return pill_button(230, 84, "green", "继续", icon_play, label_size=30, icon_size=40)


@picture("pause_shade.png", 1280, 720)
def pause_shade():
    # Lies over the whole paused run; the pause panel and its buttons lie on it.
    d = Svg(1280, 720)
    d.add(rect(0, 0, 1280, 720, fill="#120a36", fill_opacity="0.62"))
    return d


@picture("pause_panel.png", 420, 440)
def pause_panel():
    # Centred on the canvas; its three buttons lie at 120, 0 and -120 from its centre, the ribbon
    # with the word sits on its top edge.
    d = Svg(420, 440)
    d.add(g([rect(10, 40, 400, 390, 36, fill=d.linear([(0, "#4a3596"), (1, "#2a1d6e")]), fill_opacity="0.97",
                  stroke=WHITE, stroke_width="5")], filter=d.shadow(dy=8, blur=10, opacity=0.45)))
    d.add(rect(22, 52, 376, 366, 26, fill="none", stroke="#ffd23f", stroke_width="2.5", stroke_opacity="0.7"))
    d.add(g([path("M120,14 H300 L330,46 L300,78 H120 L90,46 Z", fill=dark("blue")),
             path("M130,8 H290 L314,42 L290,76 H130 L106,42 Z", fill=d.linear([(0, light("blue")), (1, base("blue"))]))],
            filter=d.shadow(dy=3, blur=3, opacity=0.35)))
    d.add(label_text(d, 210, 56, "暂停", 36, dark("blue")))
    for x, y, r in [(80, 40, 14), (340, 40, 14)]:
        d.add(star(x, y, r, "#ffd23f", stroke=WHITE, stroke_width="2"))
    return d


@picture("progress_track.png", 420, 16)
def progress_track():
    # In the top bar under the song's name: the way from the first bar to the result.
    d = Svg(420, 16)
    d.add(rect(1, 1, 418, 14, 7, fill="#1a0f44", fill_opacity="0.6", stroke=WHITE, stroke_opacity="0.45",
               stroke_width="1.5"))
    return d


@picture("progress_fill.png", 420, 16)
def progress_fill():
    # Drawn from its left end over the track, stretched across by the share of the song played.
    d = Svg(420, 16)
    d.add(rect(2, 2, 416, 12, 6, fill=d.linear([(0, "#ff6fb1"), (0.5, "#ffb04a"), (1, "#ffd23f")], 0, 0, 1, 0)))
    d.add(rect(4, 3, 412, 4, 2, fill=WHITE, fill_opacity="0.45"))
    return d


@picture("progress_head.png", 28, 28)
def progress_head():
    # Rides on the end of the fill.
    d = Svg(28, 28)
    d.add(circle(14, 14, 13, fill=d.radial([(0, "#fff6b0", 0.9), (1, "#fff6b0", 0)])))
    d.add(star(14, 14, 9, "#ffd23f", stroke=WHITE, stroke_width="1.8"))
    return d


@picture("miss_mark.png", 64, 64)
def miss_mark():
    # Pops up where a lead note leaves the field untouched.
    d = Svg(64, 64)
    d.add(circle(32, 32, 30, fill=d.radial([(0, "#ff5a5f", 0.5), (1, "#ff5a5f", 0)])))
    cross = "M18,18 L46,46 M46,18 L18,46"
    d.add(g([path(cross, fill="none", stroke=WHITE, stroke_width="15", stroke_linecap="round"),
             path(cross, fill="none", stroke="#e0344a", stroke_width="9", stroke_linecap="round")],
            filter=d.shadow(dy=2, blur=2, opacity=0.35)))
    return d


@picture("key_flash.png", 58, 230)
def key_flash_white():
    # Laid over a white key (same size and stretch) for a moment when it is pressed with no note
    # to judge.
    d = Svg(58, 230)
    d.add(rect(1, -10, 56, 238, 3, 7, fill=d.linear([(0, "#ff5a5f", 0.15), (1, "#ff5a5f", 0.55)])))
    d.add(rect(3, 4, 52, 222, 3, 7, fill="none", stroke="#ff5a5f", stroke_width="3", stroke_opacity="0.8"))
    return d


@picture("key_flash_black.png", 110, 337)
def key_flash_black():
    # The same over a black key: only over the key itself, inside the picture's clear margins.
    d = Svg(110, 337)
    d.add(rect(24, -20, 62, 357, 7, 24, fill=d.linear([(0, "#ff6f8a", 0.2), (1, "#ff6f8a", 0.65)])))
    return d


@picture("key_badge.png", 40, 40)
def key_badge():
    # The computer key's cap beside a falling note while a computer keyboard plays; the letter is a
    # label on it.
    d = Svg(40, 40)
    d.add(g([rect(3, 5, 34, 32, 8, fill="#b9b0dc"), rect(3, 2, 34, 32, 8, fill=WHITE, stroke="#b9b0dc",
                                                            stroke_width="1.5")],
            filter=d.shadow(dy=1.5, blur=1.5, opacity=0.4)))
    return d


def count_in_word(word, size, colours, outline, w=300, h=200):
    d = Svg(w, h)
    fill = d.linear([(0, colours[0]), (0.5, colours[1]), (1, colours[2])])
    # Digits in the Latin lettering of the judgement words, words in the Chinese one.
    font = dict(font=LATIN_FONT, weight="bold") if word.isdigit() else {}
    d.add(title_text(d, w / 2, h / 2 + size * 0.36, word, size, fill, outline=outline, outline_w=size * 0.14,
                     halo_w=size * 0.26, embolden=size * 0.03, **font))
    return d


COUNT_IN_COLOURS = (("#fff7a8", "#ffc93c", "#ff7a3c"), "#b8410f")


@picture("count_ready.png", 300, 200)
def count_ready():
    return count_in_word("准备", 86, ("#d4f6ff", "#5cc9ff", "#2f7fe8"), "#1f4aa8")


@picture("count_3.png", 300, 200)
def count_3():
    return count_in_word("3", 150, *COUNT_IN_COLOURS)


@picture("count_2.png", 300, 200)
def count_2():
    return count_in_word("2", 150, *COUNT_IN_COLOURS)


@picture("count_1.png", 300, 200)
def count_1():
    return count_in_word("1", 150, *COUNT_IN_COLOURS)


@picture("count_go.png", 300, 200)
def count_go():
    return count_in_word("开始", 86, ("#d6ffb0", "#6fe05a", "#27b14a"), "#1d7a3a")


def burst_frame(d, t):
    """One frame of the hit burst, t from 0 (impact) to 1 (gone), in a 128 x 128 box."""
    c = 64
    fade = 1 - t
    parts = []
    if t < 0.5:
        parts.append(circle(c, c, 34 * (1 - t * 1.6) + 6, fill=d.radial([(0, WHITE), (0.6, "#fff6b0", 0.9),
                                                                      (1, "#ffd23f", 0)])))
    r = 16 + 44 * t
    parts.append(circle(c, c, r, fill="none", stroke="#ffd23f", stroke_width=f"{10 * fade + 1.5:.1f}",
                        stroke_opacity=f"{0.35 + 0.65 * fade:.2f}"))
    parts.append(circle(c, c, r * 0.8, fill="none", stroke=WHITE, stroke_width=f"{4 * fade + 0.5:.1f}",
                        stroke_opacity=f"{0.8 * fade:.2f}"))
    for k in range(8):
        a = math.radians(k * 45 + 22.5 * t)
        rr = 18 + 40 * t
        x, y = c + rr * math.cos(a), c + rr * math.sin(a)
        col = base(NOTE_COLOURS[k % 7])
        size = 9 * (1 - 0.7 * t)
        parts.append(star(round(x, 1), round(y, 1), size, col, stroke=WHITE, stroke_width="1.5",
                          opacity=f"{min(1, 1.4 * fade):.2f}"))
    for k in range(4):
        a = math.radians(k * 90 + 45)
        rr = 10 + 30 * t
        parts.append(sparkle(round(c + rr * math.cos(a), 1), round(c + rr * math.sin(a), 1), round(7 * fade + 2, 1),
                             fill=WHITE, fill_opacity=f"{fade:.2f}"))
    d.add(g(parts))


ATLASES["boom.plist"] = (128, 128, [(f"0{k + 1}.png", lambda d, t=k / 5: burst_frame(d, t)) for k in range(6)])


# --- keyboard panel ---------------------------------------------------------------------------------
@picture("qintiao.png", 1, 1)
def key_strip():
    # The strip's picture is centred on the strip's position and its lower-left corner is the origin
    # of the keys, so anything bigger than a point would shift every key by half its size.
    d = Svg(1, 1)
    return d


# Octave marks behind the note labels, named after their colours.
OCTAVE_MARKS = [("lan.png", "blue"), ("danzi.png", "purple"), ("hong.png", "red"), ("huang.png", "yellow"),
                ("hui.png", "grey"), ("qing.png", "cyan"), ("lv.png", "green")]


def octave_mark(colour):
    # Pale enough for the black label (size 40) drawn over it.
    d = Svg(84, 52)
    lt, bs, dk = COLOURS[colour]
    d.add(g([rect(3, 3, 78, 44, 22, fill=d.linear([(0, WHITE), (1, lt)]), stroke=bs, stroke_width="3.5")],
            filter=d.shadow(dy=1.5, blur=1.5, opacity=0.25)))
    d.add(rect(10, 6, 64, 12, 6, fill=WHITE, fill_opacity="0.8"))
    return d


for _name, _col in OCTAVE_MARKS:
    picture(_name, 84, 52)(lambda col=_col: octave_mark(col))


@picture("navigator_bg.png", 854, 60)
def navigation_bar():
    # Shown 1.5 wide: a full-width row for the arrows and the slider.
    d = Svg(854, 60)
    d.add(rect(0, 0, 854, 60, fill=d.linear([(0, "#5b3fd0"), (1, "#3b2778")])))
    d.add(rect(0, 0, 854, 3, fill=WHITE, fill_opacity="0.45"))
    d.add(rect(0, 57, 854, 3, fill="#1a0f44", fill_opacity="0.6"))
    return d


@picture("scrollbar.png", 880, 40)
def slider_track():
    # Shown 0.8 x 0.5 (704 x 20). Seven notches mark the octaves under the thumb's path.
    d = Svg(880, 40)
    d.add(rect(2, 4, 876, 32, 16 / 0.8 * 0.5, 16, fill="#1a0f44", fill_opacity="0.75", stroke=WHITE,
               stroke_width="3", stroke_opacity="0.7"))
    d.add(rect(14, 16, 852, 8, 4, fill=d.linear([(0, base("cyan")), (0.5, base("purple")), (1, base("pink"))],
                                                 0, 0, 1, 0), fill_opacity="0.8"))
    for k in range(1, 7):
        x = 14 + 852 * k / 7
        d.add(rect(x - 2, 10, 4, 20, 2, fill=WHITE, fill_opacity="0.6"))
    return d


@picture("sliderPoint.png", 56, 90)
def slider_thumb():
    # Drawn tall: the slider is scaled 0.8 x 0.5, which makes the thumb a 45-point circle.
    d = Svg(56, 90)
    face = d.radial([(0, WHITE), (0.6, "#ffd0ea"), (1, base("pink"))], cx=0.42, cy=0.35, r=0.7)
    d.add(g([ellipse(28, 45, 25, 41, fill=face, stroke=WHITE, stroke_width="4")],
            filter=d.shadow(dy=3, blur=2, opacity=0.35)))
    d.add(ellipse(28, 45, 9, 15, fill=base("pink")))
    return d


def arrow_button(kind, pressed):
    """The keyboard's navigation arrows: single (step) or double (page), pointing left or right."""
    d = Svg(76, 56)
    col = "cyan" if kind in ("<", ">") else "blue"
    lt, bs, dk = COLOURS[col]
    if pressed:
        d.add(candy_panel(d, 3, 6, 70, 47, (bs, dk, _darker(dk, 0.8)), r=16, lip=1, gloss=False))
        dy = 3
    else:
        d.add(candy_panel(d, 3, 3, 70, 50, col, r=16, lip=4))
        dy = 0
    tri = "M0,-13 L-16,0 L0,13 Z" if kind in ("<", "<<") else "M0,-13 L16,0 L0,13 Z"
    xs = [38] if len(kind) == 1 else ([30, 46] if kind == "<<" else [30, 46])
    shift = 8 if kind in ("<", "<<") else -8
    parts = [path(tri, fill=WHITE, stroke=WHITE, stroke_width="4", stroke_linejoin="round",
                  transform=f"translate({x + shift} {26 + dy})") for x in xs]
    d.add(g(parts, filter=d.shadow(dy=1.5, blur=1, opacity=0.4, colour=dk)))
    return d


for _name, _kind, _pressed in [("left_arrow_up.png", "<<", False), ("left_arrow.png", "<<", True),
                               ("r_arrow_up.png", "<", False), ("r_arrow_down.png", "<", True),
                               ("f_arrow_up.png", ">", False), ("f_arrow_down.png", ">", True),
                               ("ff_arrow_up.png", ">>", False), ("ff_arrow_down.png", ">>", True)]:
    picture(_name, 76, 56)(lambda kind=_kind, pressed=_pressed: arrow_button(kind, pressed))


# --- result screen ------------------------------------------------------------------------------
@picture("pop_background.png", 1280, 720)
def result_background():
    d = Svg(1280, 720)
    d.add(rect(0, 0, 1280, 720, fill=d.radial([(0, "#7a4fd0"), (0.7, "#3e2a94"), (1, "#24196a")], r=0.75)))
    rays = []
    for i in range(20):
        a0, a1 = math.radians(i * 18), math.radians(i * 18 + 8)
        rays.append(path(f"M640,360 L{640 + 1000 * math.cos(a0):.1f},{360 + 1000 * math.sin(a0):.1f} "
                         f"L{640 + 1000 * math.cos(a1):.1f},{360 + 1000 * math.sin(a1):.1f} Z", fill=WHITE,
                         fill_opacity="0.06"))
    d.add(g(rays))
    d.add(bokeh(d, 1280, 720, 40, seed=61, rmin=3, rmax=20, omax=0.18))
    conf = rand(67)
    for k in range(60):
        x, y = conf.uniform(0, 1280), conf.uniform(0, 720)
        if 130 < x < 1150 and 80 < y < 640:
            continue
        col = base(NOTE_COLOURS[k % 7])
        d.add(rect(f"{x:.0f}", f"{y:.0f}", 10, 18, 2, fill=col, transform=f"rotate({conf.uniform(0, 180):.0f} {x:.0f} {y:.0f})",
                   fill_opacity="0.85"))
    return d


@picture("nice.png", 1060, 580)
def result_card():
    # Shown 0.9 at the canvas centre (163..1117 x 99..621); the screen's white texts, the name plate,
    # the counts, the rating and the three buttons all lie on this card.
    d = Svg(1060, 580)
    d.add(g([rect(10, 40, 1040, 530, 40, fill=d.linear([(0, "#4a3596"), (1, "#2a1d6e")]), fill_opacity="0.95",
                  stroke=WHITE, stroke_width="5")], filter=d.shadow(dy=8, blur=10, opacity=0.45)))
    d.add(rect(24, 54, 1012, 502, 30, fill="none", stroke="#ffd23f", stroke_width="2.5", stroke_opacity="0.7"))
    # The ribbon across the top.
    d.add(g([path("M300,18 H760 L800,52 L760,86 H300 L260,52 Z", fill=dark("pink")),
             path("M320,10 H740 L770,48 L740,86 H320 L290,48 Z", fill=d.linear([(0, light("pink")), (1, base("pink"))]))],
            filter=d.shadow(dy=3, blur=3, opacity=0.35)))
    d.add(label_text(d, 530, 62, "挑战完成", 38, dark("pink")))
    for x, y, r, col in [(250, 40, 20, "#ffd23f"), (810, 40, 20, "#ffd23f"), (215, 70, 11, WHITE), (845, 70, 11, WHITE)]:
        d.add(star(x, y, r, col, stroke=WHITE if col != WHITE else None, stroke_width="2"))
    return d


@picture("pop_ge_ming.png", 320, 56)
def result_song_plate():
    d = Svg(320, 56)
    d.add(rect(3, 3, 314, 50, 25, fill="#1a0f44", fill_opacity="0.7", stroke=base("yellow"), stroke_width="3"))
    d.add(g([eighth_note(26, 38, 24, base("yellow")), eighth_note(294, 38, 24, base("yellow"))]))
    return d


def count_badge(word, colours, outline, w):
    d = Svg(w, 56)
    fill = d.linear([(0, colours[0]), (0.5, colours[1]), (1, colours[2])])
    d.add(title_text(d, w / 2, 40, word, 34, fill, outline=outline, outline_w=7, halo_w=12, font=LATIN_FONT,
                     weight="bold", embolden=0.8))
    return d


@picture("perfect.png", 170, 56)
def result_perfect():
    return count_badge("PERFECT", ("#fff7a8", "#ffc93c", "#ff7a3c"), "#b8410f", 170)


@picture("miss.png", 110, 56)
def result_miss():
    return count_badge("MISS", ("#e6e2f2", "#a9a3bf", "#77708f"), "#4a4360", 110)


@picture("good.png", 130, 56)
def result_good():
    return count_badge("GOOD", ("#d4ffc8", "#6fe07a", "#22a84a"), "#0f6a2c", 130)


@picture("early.png", 140, 56)
def result_early():
    return count_badge("EARLY", ("#d8f2ff", "#66c6ff", "#2a86e0"), "#174f99", 140)


def rating(stars_lit, word, colour):
    """The rating medallion: a ring, up to three stars and a word."""
    d = Svg(240, 240)
    lt, bs, dk = COLOURS[colour]
    d.add(g([circle(120, 124, 104, fill=dk)], filter=d.shadow(dy=5, blur=6, opacity=0.4)))
    d.add(circle(120, 118, 104, fill=d.radial([(0, lt), (0.7, bs), (1, dk)], cx=0.45, cy=0.35)))
    d.add(circle(120, 118, 92, fill="none", stroke=WHITE, stroke_width="4", stroke_opacity="0.8"))
    d.add(ellipse(120, 70, 70, 34, fill=d.linear([(0, WHITE, 0.5), (1, WHITE, 0)])))
    for k, (x, y, r) in enumerate([(70, 96, 24), (120, 80, 32), (170, 96, 24)]):
        lit = k < stars_lit
        d.add(star(x, y, r, "#ffd23f" if lit else "#000000", stroke=WHITE, stroke_width="3.5",
                   fill_opacity="1" if lit else "0.2", stroke_opacity="1" if lit else "0.5"))
    if word:
        d.add(label_text(d, 120, 170, word, 44, dk))
    return d


@picture("c.png", 240, 240)
def rating_blank():
    # Stands in until the result screen puts the score's rating in its place.
    return rating(0, "", "grey")


@picture("Ratings_4.png", 240, 240)
def rating_excellent():
    return rating(3, "优秀", "orange")


@picture("Ratings_5.png", 240, 240)
def rating_good():
    return rating(2, "良好", "green")


@picture("Ratings_6.png", 240, 240)
def rating_pass():
    return rating(1, "及格", "blue")


@picture("Ratings_7.png", 240, 240)
def rating_try_again():
    return rating(0, "加油", "grey")


@picture("restart.png", 230, 84)
def result_replay():
    return pill_button(230, 84, "orange", "再来一次", icon_restart, label_size=30, icon_size=44)


@picture("xuanyao.png", 230, 84)
def result_next():
    return pill_button(230, 84, "green", "下一首", icon_next, label_size=30, icon_size=44)


@picture("rexuan.png", 230, 84)
def result_song_list():
    return pill_button(230, 84, "blue", "歌曲列表", icon_list, label_size=30, icon_size=40)


# --- score library ------------------------------------------------------------------------------
@picture("bg1.png", 1280, 720)
def score_list_background():
    # The list covers y 30..660 of the canvas (rows 60..690 here); the title sits in the band above.
    d = Svg(1280, 720)
    d.add(rect(0, 0, 1280, 720, fill=d.linear([(0, "#5aa8ff"), (0.5, "#4a6fe8"), (1, "#6a4fd0")])))
    digits = rand(71)
    for k in range(70):
        x, y = digits.uniform(0, 1280), digits.uniform(80, 720)
        d.add(text(f"{x:.0f}", f"{y:.0f}", str(1 + k % 7), f"{digits.uniform(22, 46):.0f}", fill=WHITE,
                   font=LATIN_FONT, weight="bold", fill_opacity=f"{digits.uniform(0.05, 0.14):.2f}"))
    d.add(rect(0, 0, 1280, 62, fill=d.linear([(0, "#8a63ff"), (1, "#5b3fd0")])))
    d.add(rect(0, 56, 1280, 6, fill="#ffd23f"))
    d.add(g([icon(icon_sheet(ink=dark("blue")), 24, 6, 48)], filter=d.shadow(dy=2, blur=1.5, opacity=0.3)))
    title_fill = d.linear([(0, "#fff7a8"), (0.5, "#ffd23f"), (1, "#ff8a3c")])
    d.add(title_text(d, 84, 46, "简谱曲库", 36, title_fill, outline_w=7, halo_w=12, anchor="start"))
    d.add(text(260, 42, "点一首曲谱，下载后就能边看边弹", 20, fill=WHITE, fill_opacity="0.9", anchor="start"))
    return d


@picture("chakanliebiao.png", 170, 64)
def score_list_button():
    return pill_button(170, 64, "blue", "曲谱列表", icon_list, label_size=24, icon_size=30)


# --- drum kit -----------------------------------------------------------------------------------
SHELL = ("#ff8fc4", "#e0418c", "#9c1f5c")  # the kit's sparkle-pink shells
CHROME = [(0, "#f4f4fa"), (0.5, "#a7a3b8"), (1, "#e6e4ef")]


def chrome(d, vertical=False):
    return d.linear(CHROME, 0, 0, 0, 1) if vertical else d.linear(CHROME, 0, 0, 1, 0)


def cymbal(d, cx, cy, rx, ry, tilt=0, bell=True):
    face = d.radial([(0, "#fff6c4"), (0.45, "#f7cf4a"), (0.85, "#d99a1c"), (1, "#b87a12")], cx=0.45, cy=0.4, r=0.6)
    parts = [ellipse(cx, cy + ry * 0.18, rx, ry, fill="#8a5a0c", fill_opacity="0.55"),
             ellipse(cx, cy, rx, ry, fill=face, stroke="#a86d10", stroke_width="1.5")]
    for k in range(1, 5):
        parts.append(ellipse(cx, cy, rx * k / 5, ry * k / 5, fill="none", stroke="#8a5a0c", stroke_width="1",
                             stroke_opacity="0.28"))
    parts.append(path(f"M{cx - rx * 0.75},{cy - ry * 0.2} A{rx * 0.8},{ry * 0.7} 0 0 1 {cx + rx * 0.3},{cy - ry * 0.62}",
                      fill="none", stroke=WHITE, stroke_width=f"{max(2, ry * 0.12):.1f}", stroke_opacity="0.65",
                      stroke_linecap="round"))
    if bell:
        parts.append(ellipse(cx, cy - ry * 0.05, rx * 0.2, ry * 0.34, fill="#e8b030", stroke="#a86d10", stroke_width="1"))
        parts.append(ellipse(cx - rx * 0.04, cy - ry * 0.15, rx * 0.09, ry * 0.14, fill="#fff3c0"))
    parts.append(circle(cx, cy - ry * 0.08, max(2.5, ry * 0.07), fill="#6b6680"))
    return g(parts, transform=f"rotate({tilt} {cx} {cy})" if tilt else None)


def stand(d, x, y0, y1, w=7):
    return g([rect(x - w / 2, y0, w, y1 - y0, w / 2, fill=chrome(d))])


def drum(d, cx, top, w, shell_h, head_ry):
    """A drum seen from the front and a little above: head ellipse over a shell."""
    lt, bs, dk = SHELL
    x0 = cx - w / 2
    shell = d.linear([(0, dk), (0.25, bs), (0.45, lt), (0.7, bs), (1, dk)], 0, 0, 1, 0)
    parts = [
        ellipse(cx, top + shell_h, w / 2, head_ry, fill=dk),
        rect(x0, top, w, shell_h, 0, fill=shell),
    ]
    spark = rand(int(cx + top))
    for _ in range(int(w * shell_h / 220)):
        parts.append(circle(round(spark.uniform(x0 + 4, x0 + w - 4), 1), round(spark.uniform(top + 6, top + shell_h - 4), 1),
                            round(spark.uniform(0.8, 1.8), 1), fill=WHITE, fill_opacity=f"{spark.uniform(0.3, 0.8):.2f}"))
    # Lugs, then the bottom and top hoops.
    for k in range(5):
        lx = x0 + w * (0.12 + 0.19 * k)
        lug_h = min(18, shell_h * 0.28)
        parts.append(rect(lx - 4, top + shell_h * 0.55 - lug_h / 2, 8, lug_h, 4, fill=chrome(d), stroke="#77708f",
                          stroke_width="0.8"))
    parts.append(path(f"M{x0},{top + shell_h} A{w / 2},{head_ry} 0 0 0 {x0 + w},{top + shell_h}", fill="none",
                      stroke=chrome(d), stroke_width="6"))
    head = d.radial([(0, "#ffffff"), (0.7, "#f4f0fa"), (1, "#d8d2e6")], cx=0.45, cy=0.4)
    parts.append(ellipse(cx, top, w / 2, head_ry, fill=head, stroke=chrome(d), stroke_width="6"))
    parts.append(ellipse(cx - w * 0.12, top - head_ry * 0.3, w * 0.18, head_ry * 0.22, fill=WHITE, fill_opacity="0.8"))
    return g(parts)


def _pad(w, h, *build):
    d = Svg(w, h)
    parts = [b(d) for b in build]
    d.add(g(parts, filter=d.shadow(dy=4, blur=4, opacity=0.35)))
    return d


@picture("openhhl.png", 200, 170)
def hihat_open():
    return _pad(200, 170, lambda d: stand(d, 100, 40, 168), lambda d: cymbal(d, 100, 76, 90, 26, bell=True),
                lambda d: cymbal(d, 100, 38, 90, 26))


@picture("closehhl.png", 210, 130)
def hihat_closed():
    return _pad(210, 130, lambda d: stand(d, 105, 56, 128), lambda d: cymbal(d, 105, 62, 95, 27),
                lambda d: cymbal(d, 105, 50, 95, 27))


def kick(mirror):
    d = Svg(230, 230)
    lt, bs, dk = SHELL
    parts = [
        path("M38 196 L16 226 M192 196 L214 226", stroke=chrome(d), stroke_width="8", stroke_linecap="round"),
        circle(115, 112, 108, fill=d.radial([(0, bs), (0.85, bs), (1, dk)])),
        circle(115, 112, 108, fill="none", stroke=chrome(d), stroke_width="8"),
    ]
    for k in range(10):
        a = math.radians(k * 36 + 18)
        parts.append(rect(round(115 + 100 * math.cos(a) - 5, 1), round(112 + 100 * math.sin(a) - 5, 1), 10, 10, 3,
                          fill=chrome(d)))
    head = d.radial([(0, "#ffffff"), (0.75, "#f6f1fb"), (1, "#d8d2e6")], cx=0.45, cy=0.4)
    parts.append(circle(115, 112, 90, fill=head))
    parts.append(circle(115, 112, 62, fill="none", stroke=bs, stroke_width="4", stroke_opacity="0.5"))
    parts.append(star(115, 96, 34, base("yellow"), stroke=WHITE, stroke_width="4"))
    parts.append(g([text(0, 0, "Happy Piano", 20, fill=bs, font=LATIN_FONT, weight="bold")],
                   transform="translate(115 158)"))
    # The two bass drums face each other: their shine falls on opposite sides.
    hx, rot = (150, 30) if mirror else (80, -30)
    parts.append(ellipse(hx, 70, 30, 14, fill=WHITE, fill_opacity="0.6", transform=f"rotate({rot} {hx} 70)"))
    d.add(g(parts, filter=d.shadow(dy=4, blur=4, opacity=0.35)))
    return d


@picture("kick1.png", 230, 230)
def kick_left():
    return kick(False)


@picture("kick2.png", 230, 230)
def kick_right():
    return kick(True)


@picture("snare.png", 190, 150)
def snare():
    def build(d):
        return g([path("M40 110 L22 148 M150 110 L168 148 M95 118 V148", stroke=chrome(d), stroke_width="5",
                       stroke_linecap="round"),
                  drum(d, 95, 44, 176, 60, 34)])
    return _pad(190, 150, build)


def tom(w=180, h=140):
    def build(d):
        return g([rect(w / 2 - 4, 100, 8, 40, 4, fill=chrome(d)), drum(d, w / 2, 40, w - 14, 64, 32)])
    return _pad(w, h, build)


@picture("tom1.png", 180, 140)
def tom_1():
    return tom()


@picture("tom2.png", 180, 140)
def tom_2():
    return tom()


@picture("tom3.png", 180, 140)
def tom_3():
    return tom()


@picture("floorr.png", 190, 230)
def floor_tom():
    def build(d):
        return g([path("M26 180 L10 228 M164 180 L180 228 M95 200 V228", stroke=chrome(d), stroke_width="6",
                       stroke_linecap="round"),
                  drum(d, 95, 44, 176, 146, 34)])
    return _pad(190, 230, build)


@picture("crash1.png", 250, 110)
def crash_1():
    return _pad(250, 110, lambda d: stand(d, 125, 40, 110), lambda d: cymbal(d, 125, 46, 118, 34, tilt=-6))


@picture("splash1.png", 170, 80)
def splash_cymbal():
    return _pad(170, 80, lambda d: stand(d, 85, 30, 80, w=6), lambda d: cymbal(d, 85, 34, 78, 22, tilt=5))


@picture("crash2.png", 230, 105)
def crash_2():
    return _pad(230, 105, lambda d: stand(d, 115, 40, 105), lambda d: cymbal(d, 115, 44, 108, 32, tilt=6))


@picture("ride.png", 280, 120)
def ride():
    # Its bell is the 80 x 80 bell zone ("chushigood.png" x 20) at the picture's centre.
    return _pad(280, 120, lambda d: stand(d, 140, 60, 120), lambda d: cymbal(d, 140, 60, 134, 40, bell=False),
                lambda d: g([ellipse(140, 58, 34, 24, fill="#e8b030", stroke="#a86d10", stroke_width="1.5"),
                             ellipse(134, 52, 14, 8, fill="#fff3c0")]))


# --- settings: the menu's gear button and the panel it opens -------------------------------------
def icon_gear(fill=WHITE, hole="#4d8dff"):
    """Eight square teeth round a wheel with a hole."""
    teeth = [rect(43, 4, 14, 20, 3, fill=fill, transform=f"rotate({a} 50 50)") for a in range(0, 360, 45)]
    return g(teeth + [circle(50, 50, 32, fill=fill), circle(50, 50, 13, fill=hole)])


@picture("shezhi.png", 72, 72)
def settings_button():
    return round_button(72, "blue", icon_gear, icon_scale=0.56)


@picture("shezhimianban.png", 1280, 720)
def settings_panel():
    """The whole canvas dimmed, and a card in its middle with the title; the rows (their captions,
    switch, slider and values) are the screen's own widgets on it."""
    d = Svg(1280, 720)
    d.add(rect(0, 0, 1280, 720, fill=INK, fill_opacity="0.45"))
    lt, bs, dk = COLOURS["blue"]
    d.add(g([rect(260, 130, 760, 460, 28, fill=WHITE, stroke=lt, stroke_width="6")],
            filter=d.shadow(dy=6, blur=8, opacity=0.35)))
    band = d.linear([(0, lt), (1, bs)])
    d.add(path("M260 158 A28 28 0 0 1 288 130 H992 A28 28 0 0 1 1020 158 V216 H260 Z", fill=band))
    d.add(g([icon(icon_gear(WHITE, bs), 300, 146, 54)]))
    d.add(title_text(d, 640, 192, "设置", 44, WHITE, outline=dk))
    return d


def switch(on):
    d = Svg(120, 60)
    lt, bs, dk = COLOURS["green" if on else "grey"]
    d.add(g([rect(4, 6, 112, 48, 24, fill=dk)], filter=d.shadow(dy=2, blur=2, opacity=0.3)))
    d.add(rect(4, 4, 112, 48, 24, fill=d.linear([(0, lt), (1, bs)])))
    knob = 88 if on else 32
    d.add(g([circle(knob, 28, 20, fill=WHITE)], filter=d.shadow(dy=2, blur=2, opacity=0.35)))
    return d


@picture("kaiguan_kai.png", 120, 60)
def switch_on():
    return switch(True)


@picture("kaiguan_guan.png", 120, 60)
def switch_off():
    return switch(False)


def volume_bar(colour):
    d = Svg(360, 18)
    lt, bs, dk = COLOURS[colour]
    d.add(rect(1, 1, 358, 16, 8, fill=d.linear([(0, bs), (1, dk)]), stroke=dk, stroke_width="1.5"))
    return d


@picture("yinliangtiao.png", 360, 18)
def volume_bar_empty():
    return volume_bar("grey")


@picture("yinliangtiao2.png", 360, 18)
def volume_bar_full():
    return volume_bar("blue")


@picture("yinliangdian.png", 44, 44)
def volume_thumb():
    d = Svg(44, 44)
    lt, bs, dk = COLOURS["blue"]
    d.add(g([circle(22, 22, 18, fill=WHITE, stroke=bs, stroke_width="5")],
            filter=d.shadow(dy=2, blur=2, opacity=0.35)))
    return d


# --- the desktop icon (not in the package: tools/pictures/make_pictures.py icons) ------------------
def app_icon():
    """The program's icon in the menu of the desktop: the splash's sky in a rounded square, the
    menu's big golden note and a keyboard along the bottom. Drawn at 256 x 256, kept bold enough to
    read at 16 x 16."""
    s = 256
    d = Svg(s, s)
    m, r = 8, 52
    body = d.clip(rect(m, m, s - 2 * m, s - 2 * m, r))
    inside = [sky(d, s, s)]
    glow = d.radial([(0, WHITE, 0.6), (1, WHITE, 0)])
    inside.append(ellipse(128, 96, 120, 90, fill=glow))
    inside.append(g(keyboard_band(d, m, 178, s - 2 * m, s - 178, 40, start_k=0)))
    d.add(g([rect(m, m + 4, s - 2 * m, s - 2 * m, r, fill=INK_SOFT, fill_opacity="0.5")],
            filter=d.shadow(dy=3, blur=3, opacity=0.35)))
    d.add(g(inside, clip_path=body))
    d.add(rect(m + 2, m + 2, s - 2 * m - 4, s - 2 * m - 4, r - 2, fill="none", stroke=WHITE, stroke_width="4",
               stroke_opacity="0.7"))
    big = d.linear([(0, "#ffe27a"), (1, "#ff9a3c")])
    d.add(g([g(beamed_notes(0, 0, 112, WHITE), stroke=WHITE, stroke_width="12", stroke_linejoin="round"),
             g(beamed_notes(0, 0, 112, INK_SOFT), stroke=INK_SOFT, stroke_width="4", stroke_linejoin="round"),
             beamed_notes(0, 0, 112, big),
             ellipse(-8, -6, 9, 4, fill=WHITE, fill_opacity="0.7", transform="rotate(-25 -8 -6)"),
             ellipse(76, -16, 9, 4, fill=WHITE, fill_opacity="0.7", transform="rotate(-25 76 -16)")],
            transform="translate(86 156) rotate(-8)", filter=d.shadow(dy=4, blur=4, opacity=0.35)))
    return d
