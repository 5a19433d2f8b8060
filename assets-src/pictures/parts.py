# Shared parts of the game's pictures: palette, gradients, shadows, text, rounded shapes and icons.
# Every function returns an SVG fragment (a string); pictures.py puts them together, and
# tools/pictures/make_pictures.py turns the result into PNGs with rsvg-convert.
import math

# --- palette ------------------------------------------------------------------------------------
# One candy palette for every screen. Each colour has a light and a dark partner for gradients.
INK = "#3b2778"  # outlines and dark text: a deep violet reads softer than black
INK_SOFT = "#5a43a8"
WHITE = "#ffffff"
SHADOW = "#2a1a5e"

COLOURS = {
    # name: (light, base, dark)
    "red": ("#ff8a8a", "#ff5a5f", "#d8343e"),
    "orange": ("#ffc27a", "#ff9a3c", "#e36a12"),
    "yellow": ("#fff09a", "#ffd23f", "#e8a514"),
    "green": ("#9df59b", "#4cd964", "#24a84a"),
    "teal": ("#8ff0e4", "#2fd3c0", "#14a08f"),
    "cyan": ("#9fe9ff", "#3cc7f5", "#1597cf"),
    "blue": ("#9cc4ff", "#4d8dff", "#2a5fd8"),
    "purple": ("#d2b0ff", "#a46bff", "#7441e0"),
    "pink": ("#ffb0d8", "#ff6fb1", "#e0418c"),
    "grey": ("#e4e1ee", "#a9a3bf", "#77708f"),
}

# The notes c d e f g a b in rainbow order (falling notes, keyboard marks, tutorial art).
NOTE_COLOURS = ["red", "orange", "yellow", "green", "cyan", "blue", "purple"]

CN_FONT = "WenQuanYi Micro Hei"
LATIN_FONT = "Comic Neue"


def light(name):
    return COLOURS[name][0]


def base(name):
    return COLOURS[name][1]


def dark(name):
    return COLOURS[name][2]


# --- document -----------------------------------------------------------------------------------
class Svg:
    """One picture: a canvas of w x h pixels, a defs section and a body, ids made unique."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs = []
        self.body = []
        self._ids = 0

    def uid(self, stem):
        self._ids += 1
        return f"{stem}{self._ids}"

    def add(self, *fragments):
        self.body.extend(fragments)
        return self

    def text(self):
        return (
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.w}" height="{self.h}" '
            f'viewBox="0 0 {self.w} {self.h}">\n<defs>\n' + "\n".join(self.defs) + "\n</defs>\n"
            + "\n".join(self.body) + "\n</svg>\n"
        )

    # --- paint servers and filters ---------------------------------------------------------------
    def linear(self, stops, x1=0, y1=0, x2=0, y2=1, units=None):
        """A linear gradient; stops are (offset, colour) or (offset, colour, opacity)."""
        gid = self.uid("lg")
        u = f' gradientUnits="{units}"' if units else ""
        self.defs.append(
            f'<linearGradient id="{gid}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}"{u}>'
            + _stops(stops) + "</linearGradient>")
        return f"url(#{gid})"

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, units=None):
        gid = self.uid("rg")
        f = f' fx="{fx}" fy="{fy}"' if fx is not None else ""
        u = f' gradientUnits="{units}"' if units else ""
        self.defs.append(
            f'<radialGradient id="{gid}" cx="{cx}" cy="{cy}" r="{r}"{f}{u}>'
            + _stops(stops) + "</radialGradient>")
        return f"url(#{gid})"

    def shadow(self, dy=4, blur=4, opacity=0.35, colour=SHADOW, dx=0):
        """A drop shadow under the filtered shape (rsvg has no feDropShadow, so it is spelled out)."""
        fid = self.uid("sh")
        self.defs.append(
            f'<filter id="{fid}" x="-30%" y="-30%" width="160%" height="170%">'
            f'<feGaussianBlur in="SourceAlpha" stdDeviation="{blur}"/>'
            f'<feOffset dx="{dx}" dy="{dy}" result="b"/>'
            f'<feFlood flood-color="{colour}" flood-opacity="{opacity}"/>'
            f'<feComposite in2="b" operator="in"/>'
            f'<feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter>')
        return f"url(#{fid})"

    def blur(self, amount):
        fid = self.uid("bl")
        self.defs.append(
            f'<filter id="{fid}" x="-50%" y="-50%" width="200%" height="200%">'
            f'<feGaussianBlur stdDeviation="{amount}"/></filter>')
        return f"url(#{fid})"

    def clip(self, fragment):
        cid = self.uid("cp")
        self.defs.append(f'<clipPath id="{cid}">{fragment}</clipPath>')
        return f"url(#{cid})"


def _stops(stops):
    out = []
    for s in stops:
        off, col = s[0], s[1]
        op = f' stop-opacity="{s[2]}"' if len(s) > 2 else ""
        out.append(f'<stop offset="{off}" stop-color="{col}"{op}/>')
    return "".join(out)


def g(content, transform=None, **attrs):
    t = f' transform="{transform}"' if transform else ""
    return f"<g{t}{_attrs(attrs)}>" + "".join(content if isinstance(content, list) else [content]) + "</g>"


def _attrs(attrs):
    out = []
    for k, v in attrs.items():
        if v is None:
            continue
        out.append(f' {k.rstrip("_").replace("_", "-")}="{v}"')
    return "".join(out)


def rect(x, y, w, h, r=0, ry=None, **attrs):
    ry = r if ry is None else ry
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" ry="{ry}"{_attrs(attrs)}/>'


def circle(cx, cy, r, **attrs):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}"{_attrs(attrs)}/>'


def ellipse(cx, cy, rx, ry, **attrs):
    return f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}"{_attrs(attrs)}/>'


def path(d, **attrs):
    return f'<path d="{d}"{_attrs(attrs)}/>'


def line(x1, y1, x2, y2, **attrs):
    return f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}"{_attrs(attrs)}/>'


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


# --- text ---------------------------------------------------------------------------------------
def text(x, y, s, size, fill=WHITE, font=CN_FONT, anchor="middle", weight="normal", **attrs):
    """Plain text; y is the baseline."""
    return (f'<text x="{x}" y="{y}" font-family="{font}" font-size="{size}" font-weight="{weight}" '
            f'text-anchor="{anchor}" fill="{fill}"{_attrs(attrs)}>{esc(s)}</text>')


def title_text(doc, x, y, s, size, fill, outline=INK, outline_w=None, halo=WHITE, halo_w=None,
               font=CN_FONT, weight="normal", anchor="middle", shadow=True, embolden=None):
    """Game-title lettering: a white halo, a dark outline, a filled face made bolder by a stroke of
    its own paint, and a soft shadow. WenQuanYi has no bold face, hence the emboldening stroke."""
    outline_w = size * 0.16 if outline_w is None else outline_w
    halo_w = outline_w + size * 0.12 if halo_w is None else halo_w
    embolden = size * 0.045 if embolden is None else embolden
    common = dict(font=font, anchor=anchor, weight=weight)
    parts = []
    if halo:
        parts.append(text(x, y, s, size, fill=halo, stroke=halo, stroke_width=f"{halo_w:.1f}",
                          stroke_linejoin="round", **common))
    parts.append(text(x, y, s, size, fill=outline, stroke=outline, stroke_width=f"{outline_w:.1f}",
                      stroke_linejoin="round", **common))
    parts.append(text(x, y, s, size, fill=fill, stroke=fill, stroke_width=f"{embolden:.1f}",
                      stroke_linejoin="round", **common))
    return g(parts, filter=doc.shadow(dy=size * 0.06, blur=size * 0.05, opacity=0.35) if shadow else None)


def label_text(doc, x, y, s, size, colour, fill=WHITE, font=CN_FONT, anchor="middle", weight="normal"):
    """A button label: white face, an outline in the button's dark colour."""
    return g([
        text(x, y, s, size, fill=colour, stroke=colour, stroke_width=f"{size * 0.2:.1f}",
             stroke_linejoin="round", font=font, anchor=anchor, weight=weight),
        text(x, y, s, size, fill=fill, stroke=fill, stroke_width=f"{size * 0.04:.1f}",
             stroke_linejoin="round", font=font, anchor=anchor, weight=weight),
    ])


# --- shapes -------------------------------------------------------------------------------------
def candy_panel(doc, x, y, w, h, colour, r=None, lip=None, shadow=True, gloss=True, border=True):
    """The game's button body: a rounded slab in `colour` with a darker lip under it, a glossy
    top and a thin light rim. Everything stays inside (x, y, w, h), shadow included."""
    r = min(w, h) * 0.18 if r is None else r
    lip = max(3, round(min(w, h) * 0.05)) if lip is None else lip
    lt, bs, dk = COLOURS[colour] if isinstance(colour, str) else colour
    body_h = h - lip
    parts = []
    shadow_f = doc.shadow(dy=lip * 0.5, blur=lip * 0.8, opacity=0.35) if shadow else None
    parts.append(g([rect(x, y + lip, w, body_h, r, fill=dk)], filter=shadow_f))
    face = doc.linear([(0, lt), (0.55, bs), (1, bs)])
    parts.append(rect(x, y, w, body_h, r, fill=face))
    if gloss:
        gl = doc.linear([(0, WHITE, 0.55), (1, WHITE, 0.0)])
        parts.append(rect(x + r * 0.35, y + r * 0.2, w - r * 0.7, body_h * 0.45, r * 0.8, fill=gl))
    if border:
        parts.append(rect(x + 1.5, y + 1.5, w - 3, body_h - 3, max(r - 1.5, 0), fill="none",
                          stroke=WHITE, stroke_opacity="0.55", stroke_width="2"))
    return g(parts)


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    return "M" + " L".join(pts) + " Z"


def star(cx, cy, r, fill, inner=0.45, rot=-90, **attrs):
    return path(star_points(cx, cy, r, r * inner, 5, rot), fill=fill, stroke_linejoin="round", **attrs)


def sparkle(cx, cy, r, fill=WHITE, **attrs):
    """A four-pointed twinkle."""
    k = r * 0.22
    d = (f"M{cx},{cy - r} Q{cx + k},{cy - k} {cx + r},{cy} Q{cx + k},{cy + k} {cx},{cy + r} "
         f"Q{cx - k},{cy + k} {cx - r},{cy} Q{cx - k},{cy - k} {cx},{cy - r} Z")
    return path(d, fill=fill, **attrs)


def eighth_note(x, y, size, fill, **attrs):
    """An eighth note whose head centre is (x, y); size is the stem height."""
    s = size
    hr = s * 0.2
    stem_x = x + hr * 0.95
    d_head = ellipse(x, y, hr * 1.2, hr * 0.9, fill=fill, transform=f"rotate(-20 {x} {y})")
    d_stem = rect(stem_x - s * 0.05, y - s, s * 0.1, s, 0, fill=fill)
    d_flag = path(f"M{stem_x},{y - s} C{stem_x + s * 0.05},{y - s * 0.7} {stem_x + s * 0.5},{y - s * 0.7} "
                  f"{stem_x + s * 0.38},{y - s * 0.3} C{stem_x + s * 0.42},{y - s * 0.55} "
                  f"{stem_x + s * 0.12},{y - s * 0.62} {stem_x},{y - s * 0.72} Z", fill=fill)
    return g([d_head, d_stem, d_flag], **attrs)


def beamed_notes(x, y, size, fill, **attrs):
    """Two beamed eighth notes; (x, y) is the left head's centre, size the stem height."""
    s = size
    hr = s * 0.2
    gap = s * 0.75
    parts = []
    for dx in (0, gap):
        hx = x + dx
        parts.append(ellipse(hx, y, hr * 1.2, hr * 0.9, fill=fill, transform=f"rotate(-20 {hx} {y})"))
        parts.append(rect(hx + hr * 0.95 - s * 0.05, y - s, s * 0.1, s, 0, fill=fill))
    x1, x2 = x + hr * 0.95 - s * 0.05, x + gap + hr * 0.95 + s * 0.05
    parts.append(path(f"M{x1},{y - s} L{x2},{y - s - s * 0.12} L{x2},{y - s + s * 0.12} "
                      f"L{x1},{y - s + s * 0.24} Z", fill=fill))
    return g(parts, **attrs)


def bokeh(doc, w, h, count, seed, rmin=6, rmax=40, colour=WHITE, omin=0.06, omax=0.22, avoid=None):
    """Soft light dots scattered over (0, 0, w, h), reproducible from `seed`. `avoid` is a list of
    (cx, cy, r) circles kept free."""
    rnd = _Rand(seed)
    out = []
    tries = 0
    while len(out) < count and tries < count * 20:
        tries += 1
        cx, cy = rnd.uniform(0, w), rnd.uniform(0, h)
        r = rnd.uniform(rmin, rmax)
        if avoid and any((cx - ax) ** 2 + (cy - ay) ** 2 < (ar + r) ** 2 for ax, ay, ar in avoid):
            continue
        out.append(circle(f"{cx:.1f}", f"{cy:.1f}", f"{r:.1f}", fill=colour,
                          fill_opacity=f"{rnd.uniform(omin, omax):.2f}"))
    return g(out)


class _Rand:
    """A tiny deterministic generator, so the pictures never change between runs or machines."""

    def __init__(self, seed):
        self.s = (seed * 2654435761 + 12345) & 0xFFFFFFFF

    def next(self):
        self.s = (1103515245 * self.s + 12345) & 0x7FFFFFFF
        return self.s / 0x7FFFFFFF

    def uniform(self, a, b):
        return a + (b - a) * self.next()

    def choice(self, seq):
        return seq[int(self.next() * len(seq)) % len(seq)]


def rand(seed):
    return _Rand(seed)


# --- icons (drawn in a 100 x 100 box, placed with icon()) -------------------------------------
def icon(fragment, x, y, size):
    """Places a 100 x 100 icon with its top-left corner at (x, y), `size` pixels wide."""
    return g(fragment, transform=f"translate({x:.2f} {y:.2f}) scale({size / 100:.4f})")


def icon_trophy(fill=WHITE, accent="#ffd23f"):
    return g([
        path("M18 20 C4 20 4 46 26 50", fill="none", stroke=fill, stroke_width="7", stroke_linecap="round"),
        path("M82 20 C96 20 96 46 74 50", fill="none", stroke=fill, stroke_width="7", stroke_linecap="round"),
        path("M22 12 H78 V34 C78 56 64 66 50 66 C36 66 22 56 22 34 Z", fill=fill),
        rect(44, 64, 12, 14, 2, fill=fill),
        rect(30, 78, 40, 12, 5, fill=fill),
        star(50, 36, 14, accent),
    ])


def icon_book(fill=WHITE, ink="#2fb5a0"):
    return g([
        path("M50 24 C38 14 20 14 8 20 V82 C20 76 38 76 50 86 Z", fill=fill),
        path("M50 24 C62 14 80 14 92 20 V82 C80 76 62 76 50 86 Z", fill=fill, fill_opacity="0.92"),
        path("M18 34 C28 31 36 32 42 36 M18 46 C28 43 36 44 42 48 M18 58 C28 55 36 56 42 60",
             fill="none", stroke=ink, stroke_width="4", stroke_linecap="round"),
        path("M58 36 C64 32 72 31 82 34 M58 48 C64 44 72 43 82 46 M58 60 C64 56 72 55 82 58",
             fill="none", stroke=ink, stroke_width="4", stroke_linecap="round"),
        line(50, 26, 50, 84, stroke=ink, stroke_width="2.5", stroke_opacity="0.5"),
    ])


def icon_sheet(fill=WHITE, ink="#2a5fd8"):
    """A numbered-notation page: digits on lines, a folded corner."""
    return g([
        path("M10 4 H70 L90 24 V96 H10 Z", fill=fill, stroke_linejoin="round"),
        path("M70 4 V24 H90 Z", fill=ink, fill_opacity="0.35"),
        text(16, 44, "1 2 3", 25, fill=ink, font=LATIN_FONT, anchor="start", weight="bold"),
        text(16, 88, "5 6 5", 25, fill=ink, font=LATIN_FONT, anchor="start", weight="bold"),
        rect(16, 56, 66, 4, 2, fill=ink, fill_opacity="0.4"),
        circle(48, 22, 3, fill=ink), circle(66, 66, 3, fill=ink),
    ])


def icon_drum(fill=WHITE, ink="#7441e0"):
    return g([
        line(20, 8, 58, 40, stroke=fill, stroke_width="6", stroke_linecap="round"),
        line(80, 8, 42, 40, stroke=fill, stroke_width="6", stroke_linecap="round"),
        circle(19, 7, 6, fill=fill), circle(81, 7, 6, fill=fill),
        path("M10 48 V76 C10 92 90 92 90 76 V48 Z", fill=fill),
        ellipse(50, 48, 40, 13, fill=fill, stroke=ink, stroke_width="3", stroke_opacity="0.5"),
        path("M12 60 L26 84 L40 62 L54 88 L68 62 L82 84 L88 62", fill="none", stroke=ink,
             stroke_width="3.5", stroke_linejoin="round", stroke_opacity="0.75"),
    ])


def icon_piano(fill=WHITE, ink=INK):
    parts = [rect(2, 18, 96, 66, 10, fill=fill)]
    for i in range(1, 7):
        parts.append(line(2 + i * 96 / 7, 30, 2 + i * 96 / 7, 84, stroke=ink, stroke_width="2.2",
                          stroke_opacity="0.45"))
    for i in (1, 2, 4, 5, 6):
        cx = 2 + i * 96 / 7
        parts.append(rect(cx - 5.5, 18, 11, 38, 2.5, fill=ink))
    parts.append(rect(2, 18, 96, 12, 6, fill=ink, fill_opacity="0.0"))
    return g(parts)


def icon_share(fill=WHITE):
    return g([
        line(70, 24, 30, 50, stroke=fill, stroke_width="8"),
        line(30, 50, 70, 76, stroke=fill, stroke_width="8"),
        circle(72, 22, 15, fill=fill), circle(28, 50, 15, fill=fill), circle(72, 78, 15, fill=fill),
    ])


def icon_back_arrow(fill=WHITE):
    """A bold arrow bending back to the left."""
    return g([
        path("M40 22 L12 48 L40 74 V58 C62 56 78 62 88 80 C88 54 72 38 40 37 Z", fill=fill,
             stroke=fill, stroke_width="6", stroke_linejoin="round"),
    ])


def icon_play(fill=WHITE):
    return path("M30 18 C30 12 36 9 41 12 L82 44 C86 47 86 53 82 56 L41 88 C36 91 30 88 30 82 Z", fill=fill)


def icon_pause(fill=WHITE):
    return g([rect(24, 16, 19, 68, 8, fill=fill), rect(57, 16, 19, 68, 8, fill=fill)])


def icon_lock(body="#ff5a5f", shackle="#c9c3dc", dark_="#b3242c"):
    return g([
        path("M30 46 V32 C30 8 70 8 70 32 V46", fill="none", stroke=shackle, stroke_width="11",
             stroke_linecap="round"),
        rect(16, 42, 68, 52, 12, fill=dark_),
        rect(16, 40, 68, 48, 12, fill=body),
        rect(22, 44, 56, 14, 7, fill=WHITE, fill_opacity="0.3"),
        circle(50, 62, 7, fill=dark_),
        rect(47, 62, 6, 14, 3, fill=dark_),
    ])


def icon_list(fill=WHITE):
    parts = []
    for i, y in enumerate((24, 50, 76)):
        parts.append(circle(18, y, 8, fill=fill))
        parts.append(rect(34, y - 6, 56, 12, 6, fill=fill))
    return g(parts)


def icon_restart(fill=WHITE):
    return g([
        path("M78 50 A28 28 0 1 1 66 27", fill="none", stroke=fill, stroke_width="12", stroke_linecap="round"),
        path("M56 8 L84 22 L60 40 Z", fill=fill, stroke=fill, stroke_width="4", stroke_linejoin="round"),
    ])


def icon_next(fill=WHITE):
    return g([
        path("M14 22 C14 16 20 13 25 16 L56 44 C60 47 60 53 56 56 L25 84 C20 87 14 84 14 78 Z", fill=fill),
        path("M48 22 C48 16 54 13 59 16 L90 44 C94 47 94 53 90 56 L59 84 C54 87 48 84 48 78 Z", fill=fill),
    ])


# Category icons for the song lists.
def icon_mic(fill=WHITE, ink=INK):
    return g([
        rect(34, 6, 32, 52, 16, fill=fill),
        path("M22 40 C22 74 78 74 78 40", fill="none", stroke=fill, stroke_width="7", stroke_linecap="round"),
        rect(46, 68, 8, 18, 2, fill=fill), rect(30, 84, 40, 9, 4.5, fill=fill),
        path("M36 22 H64 M36 32 H64", stroke=ink, stroke_width="3", stroke_opacity="0.35"),
    ])


def icon_balloon(fill=WHITE):
    return g([
        ellipse(50, 38, 30, 34, fill=fill),
        path("M44 70 L56 70 L50 78 Z", fill=fill),
        path("M50 78 C40 86 60 90 50 98", fill="none", stroke=fill, stroke_width="4", stroke_linecap="round"),
        ellipse(40, 26, 7, 11, fill="#000", fill_opacity="0.12", transform="rotate(25 40 26)"),
    ])


def icon_star_face(fill=WHITE, ink=INK):
    return g([
        star(50, 52, 46, fill, inner=0.5),
        circle(41, 50, 4.5, fill=ink), circle(59, 50, 4.5, fill=ink),
        path("M41 62 C46 68 54 68 59 62", fill="none", stroke=ink, stroke_width="4", stroke_linecap="round"),
    ])


def icon_lyre(fill=WHITE, ink=INK):
    """A lyre, the old sign of classical music."""
    return g([
        path("M26 12 C8 22 10 56 30 70 L36 62 C22 50 22 30 34 20 Z", fill=fill),
        path("M74 12 C92 22 90 56 70 70 L64 62 C78 50 78 30 66 20 Z", fill=fill),
        circle(28, 12, 7, fill=fill), circle(72, 12, 7, fill=fill),
        rect(22, 20, 56, 8, 4, fill=fill),
        path("M26 66 H74 L70 82 H30 Z", fill=fill),
        rect(34, 82, 32, 10, 4, fill=fill),
    ] + [line(x, 28, x, 66, stroke=fill, stroke_width="3") for x in (42, 50, 58)])


def icon_lantern(fill=WHITE, ink=INK):
    """A round festival lantern with its tassel."""
    return g([
        rect(40, 4, 20, 10, 3, fill=fill),
        ellipse(50, 46, 38, 32, fill=fill),
        path("M50 14 C34 24 34 68 50 78 M50 14 C66 24 66 68 50 78 M50 14 V78", fill="none", stroke=ink,
             stroke_width="3", stroke_opacity="0.35"),
        rect(38, 76, 24, 9, 3, fill=fill),
        path("M44 85 H56 L58 98 H42 Z", fill=fill),
    ])
