#!/usr/bin/python3
# Regenerates the game's pictures, atlases and fonts into assets/ from the sources in
# assets-src/pictures (SVG drawn by Python) and Debian's fonts, and the desktop icons into
# packaging/icons/. Run with Debian's python3:
#   tools/pictures/make_pictures.py            everything
#   tools/pictures/make_pictures.py back.png   just the named pictures (or atlases, "fonts", "icons")
import argparse
import os
import shutil
import struct
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SRC = os.path.join(ROOT, "assets-src", "pictures")
ASSETS = os.path.join(ROOT, "assets")
ICONS = os.path.join(ROOT, "packaging", "icons", "hicolor")
APP_ID = "org.pianogame.PianoGame"
# The usual sizes of the hicolor icon theme, besides the scalable SVG.
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]
RSVG = "/usr/bin/rsvg-convert"

sys.path.insert(0, SRC)
import pictures  # noqa: E402  (the picture sources, found through the path above)

WQY = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
COMIC_NEUE_BOLD = "/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf"


def png_size(path_):
    with open(path_, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise SystemExit(f"{path_}: not a PNG")
    return struct.unpack(">II", head[16:24])


def rasterise(svg_text, w, h, out_png, svg_dir, stem):
    svg_path = os.path.join(svg_dir, stem + ".svg")
    with open(svg_path, "w", encoding="utf-8") as f:
        f.write(svg_text)
    tmp = out_png + ".tmp"
    subprocess.run([RSVG, "--width", str(w), "--height", str(h), "--format", "png", "-o", tmp, svg_path],
                   check=True)
    if png_size(tmp) != (w, h):
        os.unlink(tmp)
        raise SystemExit(f"{out_png}: rsvg-convert gave {png_size(tmp)}, wanted {w} x {h}")
    os.replace(tmp, out_png)


def make_picture(name, svg_dir):
    w, h, fn = pictures.PICTURES[name]
    rasterise(fn().text(), w, h, os.path.join(ASSETS, name), svg_dir, os.path.splitext(name)[0])


def make_icons(svg_dir):
    """The program's icon for the desktop's menus: the SVG itself as the scalable icon, and a PNG
    rasterised at each usual size."""
    svg = pictures.app_icon().text()
    scalable = os.path.join(ICONS, "scalable", "apps")
    os.makedirs(scalable, exist_ok=True)
    with open(os.path.join(scalable, APP_ID + ".svg"), "w", encoding="utf-8") as f:
        f.write(svg)
    for size in ICON_SIZES:
        folder = os.path.join(ICONS, f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        rasterise(svg, size, size, os.path.join(folder, APP_ID + ".png"), svg_dir, "app_icon")


def plist_for(atlas_png, frames):
    """A sprite-frame property list: every frame upright, untrimmed, at its atlas rectangle."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0">', "<dict>", "    <key>frames</key>", "    <dict>"]
    for name, x, y, w, h in frames:
        out += [f"        <key>{name}</key>", "        <dict>",
                "            <key>frame</key>", f"            <string>{{{{{x},{y}}},{{{w},{h}}}}}</string>",
                "            <key>offset</key>", "            <string>{0,0}</string>",
                "            <key>rotated</key>", "            <false/>",
                "            <key>sourceColorRect</key>", f"            <string>{{{{0,0}},{{{w},{h}}}}}</string>",
                "            <key>sourceSize</key>", f"            <string>{{{w},{h}}}</string>",
                "        </dict>"]
    aw = max(x + w for _, x, _, w, _ in frames)
    ah = max(y + h for _, _, y, _, h in frames)
    out += ["    </dict>", "    <key>metadata</key>", "    <dict>",
            "        <key>format</key>", "        <integer>2</integer>",
            "        <key>realTextureFileName</key>", f"        <string>{atlas_png}</string>",
            "        <key>size</key>", f"        <string>{{{aw},{ah}}}</string>",
            "        <key>textureFileName</key>", f"        <string>{atlas_png}</string>",
            "    </dict>", "</dict>", "</plist>", ""]
    return "\n".join(out)


def make_atlas(name, svg_dir):
    """Draws the frames side by side in one picture and writes the plist naming them."""
    frame_w, frame_h, frames = pictures.ATLASES[name]
    atlas_png = os.path.splitext(name)[0] + ".png"
    w, h = frame_w * len(frames), frame_h
    doc = pictures.Svg(w, h)
    placed = []
    for i, (frame_name, fn) in enumerate(frames):
        doc.add(f'<g transform="translate({i * frame_w} 0)">')
        fn(doc)
        doc.add("</g>")
        placed.append((frame_name, i * frame_w, 0, frame_w, frame_h))
    rasterise(doc.text(), w, h, os.path.join(ASSETS, atlas_png), svg_dir, os.path.splitext(name)[0])
    with open(os.path.join(ASSETS, name), "w", encoding="utf-8") as f:
        f.write(plist_for(atlas_png, placed))


def make_fonts():
    """The default font (WenQuanYi Micro Hei, face 0 of Debian's collection, as a plain TrueType
    file) and the note-label font (Comic Neue Bold, converted from Debian's CFF outlines to
    TrueType quadratics) under the two names the screens use."""
    from fontTools.ttLib import TTCollection, TTFont
    from fontTools.pens.cu2quPen import Cu2QuPen
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    from fontTools.ttLib.tables._g_l_y_f import table__g_l_y_f
    from fontTools.ttLib.tables._l_o_c_a import table__l_o_c_a
    from fontTools.ttLib import newTable

    os.makedirs(os.path.join(ASSETS, "fonts"), exist_ok=True)
    face = TTCollection(WQY, lazy=True).fonts[0]
    face.recalcTimestamp = False
    face.save(os.path.join(ASSETS, "fonts", "default.ttf"))

    font = TTFont(COMIC_NEUE_BOLD, recalcTimestamp=False)
    glyph_set = font.getGlyphSet()
    glyf = table__g_l_y_f()
    glyf.glyphOrder = font.getGlyphOrder()
    glyf.glyphs = {}
    for gname in glyf.glyphOrder:
        pen = TTGlyphPen(glyph_set)
        glyph_set[gname].draw(Cu2QuPen(pen, max_err=1.0, reverse_direction=True))
        glyf.glyphs[gname] = pen.glyph()
    font["glyf"] = glyf
    font["loca"] = table__l_o_c_a()
    del font["CFF "]
    if "VORG" in font:
        del font["VORG"]
    maxp = font["maxp"]
    maxp.tableVersion = 0x00010000
    for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
                  "maxStackElements", "maxSizeOfInstructions", "maxComponentElements"):
        setattr(maxp, field, 0)
    maxp.maxZones = 1
    font["head"].glyphDataFormat = 0
    font["post"].formatType = 2.0
    font["post"].extraNames = []
    font["post"].mapping = {}
    font["post"].glyphOrder = None
    font.sfntVersion = "\x00\x01\x00\x00"
    if "gasp" not in font:
        gasp = newTable("gasp")
        gasp.gaspRange = {0xFFFF: 0x000F}
        font["gasp"] = gasp
    out = os.path.join(ASSETS, "Marker Felt.ttf")
    font.save(out)
    shutil.copyfile(out, os.path.join(ASSETS, "fonts", "Marker Felt.ttf"))
    write_font_licences()


def _debian_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True,
                          check=True).stdout.strip()


def _ofl_text():
    """The SIL Open Font License as Debian's copyright file of Comic Neue carries it."""
    lines = open("/usr/share/doc/fonts-comic-neue/copyright", encoding="utf-8").read().splitlines()
    start = next(i for i, l in enumerate(lines) if "SIL OPEN FONT LICENSE" in l) - 1
    end = next(i for i, l in enumerate(lines) if i > start and l.startswith("Files:"))
    body = [l[2:] if l.startswith("  ") else l.strip() for l in lines[start:end]]
    return "\n".join("" if l.strip() == "." else l for l in body).strip() + "\n"


def write_font_licences():
    wqy = _debian_version("fonts-wqy-microhei")
    comic = _debian_version("fonts-comic-neue")
    apache = open("/usr/share/common-licenses/Apache-2.0", encoding="utf-8").read()
    text = f"""Fonts in this package
=====================

fonts/default.ttf
    WenQuanYi Micro Hei (face 0 of wqy-microhei.ttc), version 0.2.0-beta, unmodified outlines.
    Copyright (C) 2008-2009 The WenQuanYi Project Board of Trustees, Qianqian Fang and mozbug;
    based on the Droid Sans Fallback, Droid Sans and Droid Sans Mono fonts,
    Copyright (C) 2006-2008 Google Corporation and Steve Matteson, Ascender Corp.;
    some CJK punctuation from Ume-Font, Copyright (C) 2003-2004 Electronic Font Open Laboratory
    and (C) 1990-2003 Wada Laboratory, the University of Tokyo.
    Licence: Apache License 2.0 (chosen from its "Apache-2.0 or GPL-3+ with font exception"),
    full text below.
    Source: Debian 12 package fonts-wqy-microhei {wqy}, file
    /usr/share/fonts/truetype/wqy/wqy-microhei.ttc; the face was taken out of the collection by
    tools/pictures/make_pictures.py.

Marker Felt.ttf, fonts/Marker Felt.ttf (the same file under the two names the screens use)
    Comic Neue Bold, version 2.51. The file name is only the name the game asks for; the font
    inside is Comic Neue and names itself so.
    Copyright (C) 2014-2016 Craig Rozynski, (C) 2014 Hrant Papazian, (C) 2016 Brandon Schoech.
    Licence: SIL Open Font License 1.1 (no Reserved Font Name), full text below.
    Source: Debian 12 package fonts-comic-neue {comic}, file
    /usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf; its cubic outlines were converted to
    TrueType quadratic outlines by tools/pictures/make_pictures.py (fontTools cu2qu), which makes
    this a Modified Version under the licence below.


SIL Open Font License 1.1 (Comic Neue)
======================================

Copyright (C) 2014-2016 Craig Rozynski, (C) 2014 Hrant Papazian, (C) 2016 Brandon Schoech.

{_ofl_text()}

Apache License 2.0 (WenQuanYi Micro Hei)
========================================

{apache}"""
    with open(os.path.join(ASSETS, "LICENSE-fonts.txt"), "w", encoding="utf-8") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("names", nargs="*", help="pictures, atlases or 'fonts' to make (default: all)")
    ap.add_argument("--svg-dir", default=os.path.join(ROOT, "build", "pictures-svg"),
                    help="where the intermediate SVG files go (default build/pictures-svg)")
    ap.add_argument("--list", action="store_true", help="list what can be made")
    args = ap.parse_args()
    everything = sorted(pictures.PICTURES) + sorted(pictures.ATLASES) + ["fonts", "icons"]
    if args.list:
        print("\n".join(everything))
        return
    names = args.names or everything
    unknown = [n for n in names if n not in everything]
    if unknown:
        raise SystemExit("unknown: " + ", ".join(unknown))
    if not os.path.exists(RSVG):
        raise SystemExit(f"{RSVG} is missing: apt-get install librsvg2-bin")
    os.makedirs(args.svg_dir, exist_ok=True)
    os.makedirs(ASSETS, exist_ok=True)
    for name in names:
        if name == "fonts":
            make_fonts()
        elif name == "icons":
            make_icons(args.svg_dir)
        elif name in pictures.ATLASES:
            make_atlas(name, args.svg_dir)
        else:
            make_picture(name, args.svg_dir)
        print("made", name)


if __name__ == "__main__":
    main()
