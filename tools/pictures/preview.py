#!/usr/bin/python3
# Composes mock-ups of the screens from the PNGs in assets/ (canvas 1280 x 720, origin bottom-left,
# positions are centres unless an anchor is given) and a contact sheet of every picture, so the
# pictures can be judged together before the screens exist. Needs Debian's python3-pil.
#   tools/pictures/preview.py [OUT_DIR]      (default build/pictures-preview)
import math
import os
import sys

from PIL import Image, ImageDraw

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")
W, H = 1280, 720


def load(name):
    return Image.open(os.path.join(ASSETS, name)).convert("RGBA")


def put(canvas, name, x, y, sx=1.0, sy=None, anchor=(0.5, 0.5), rotate=0.0, image=None):
    """Pastes a picture with its anchor at canvas point (x, y)."""
    sy = sx if sy is None else sy
    im = image if image is not None else load(name)
    w, h = max(1, round(im.width * sx)), max(1, round(im.height * sy))
    im = im.resize((w, h), Image.BILINEAR)
    if rotate:
        im = im.rotate(-rotate, resample=Image.BICUBIC, expand=False)
    left = x - anchor[0] * w
    top = (H - y) - (1 - anchor[1]) * h
    canvas.alpha_composite(im, (round(left), round(top)))


def new():
    return Image.new("RGBA", (W, H), (0, 0, 0, 255))


def main_menu(with_spinner=False):
    c = new()
    put(c, "back_ground.png", 640, 360, 1.6, 1.5)
    for name, x, y in [("chaungguanmodel.png", 900, 450), ("jiaocheng.png", 525, 525),
                       ("sharemodel.png", 900, 225), ("back.png", 100, 100), ("tanzoumodel.png", 600, 225),
                       ("jianpumodel.png", 675, 525), ("studymodel.png", 675, 375)]:
        put(c, name, x, y)
    if with_spinner:
        put(c, "xuanzhuan1.png", 640, 360, rotate=40)
    return c


def splash():
    c = new()
    put(c, "splash.png", 640, 360)
    put(c, "xuanzhuan1.png", 640, 216, rotate=30)
    return c


def tutorial():
    c = main_menu()
    put(c, "jiaocheng1.png", 640, 360)
    put(c, "back.png", 1200, 680)
    return c


def play_scene():
    c = new()
    put(c, "start_top.png", 640, 696, 1.6, 1.0) if exists("start_top.png") else None
    put(c, "back_ground_b.png", 640, 496) if exists("back_ground_b.png") else None
    put(c, "Keytiao.png", 640, 275, 1.5, 2.0) if exists("Keytiao.png") else None
    put(c, "back.png", 1200, 680)
    for i in range(11):
        put(c, "WhiteDropBg.png", 150 * i + 48, 310, 1.17, 1.2)
        put(c, "WhiteDropBg.png", 150 * i + 122, 310, 0.82, 1.2)
    for j in range(7):
        put(c, "white_up.png" if j != 2 else "white_down.png", 150 * j + 115, 2, 2.55, 1.17, anchor=(0, 0))
    for j in (1, 2, 4, 5, 6):
        put(c, "black_up.png" if j != 4 else "black_down.png", 150 * j + 42, 120, 1.4, 0.44, anchor=(0, 0))
    lanes = {"drop1.png": 200, "drop2.png": 350, "drop3.png": 500, "drop4.png": 650, "drop5.png": 800,
             "drop6.png": 950, "drop7.png": 1100, "drop1b.png": 280, "drop2b.png": 430, "drop4b.png": 730,
             "drop5b.png": 880, "drop6b.png": 1030}
    for k, (name, x) in enumerate(lanes.items()):
        put(c, name, x, 680 - (k * 83) % 420)
    put(c, "BingGo_3.png", 640, 460, 1.2)
    if exists("boom.png"):
        boom = load("boom.png").crop((256, 0, 384, 128))
        put(c, None, 500, 310, image=boom)
    return c


def keyboard_panel(c, strip_x, y0, first_tag_note=0):
    """The 85-key panel as the free-play scene lays it out (strip origin = its position)."""
    markers = ["lan.png", "danzi.png", "hong.png", "huang.png", "hui.png", "qing.png", "lv.png"]
    for i in range(50):
        x = strip_x + 128 * i
        if -140 < x < W:
            put(c, "white_up.png", x, y0, 2.2, 1.0, anchor=(0, 0))
            if i < 49 and exists(markers[i // 7]):
                put(c, markers[i // 7], x + 65, y0 + 40)
            draw_label(c, x + 65, y0 + 40, "CDEFGAB"[i % 7] + str(i // 7 + 1))
    for i in range(50):
        if i % 7 in (1, 2, 4, 5, 6):
            x = strip_x + 128 * i - 64
            if -140 < x < W:
                put(c, "black_up.png", x, y0 + 128, 1.1, 0.3, anchor=(0, 0))


def draw_label(c, x, y, s):
    from PIL import ImageFont
    font = ImageFont.truetype(os.path.join(ASSETS, "fonts", "Marker Felt.ttf"), 40) \
        if exists(os.path.join("fonts", "Marker Felt.ttf")) else None
    ImageDraw.Draw(c).text((x, H - y), s, fill=(0, 0, 0, 255), font=font, anchor="mm")


def free_play():
    c = new()
    for name, x, y, sx, sy in [("start_top.png", 640, 660, 1.6, 1.0), ("back_ground_b.png", 640, 460, 1, 1)]:
        if exists(name):
            put(c, name, x, y, sx, sy)
    put(c, "back.png", 1200, 680)
    for bar_y in (270, 580):
        if exists("navigator_bg.png"):
            put(c, "navigator_bg.png", 640, bar_y, 1.5, 1.0)
    if exists("scrollbar.png"):
        put(c, "scrollbar.png", 640, 270, 0.8, 0.5)
        put(c, "sliderPoint.png", 640, 270, 0.8, 0.5)
    keyboard_panel(c, -2304, 0)
    keyboard_panel(c, -3584, 310)
    for bar_y in (270, 580):
        for name, dx in [("left_arrow_up.png", -490), ("r_arrow_up.png", -400), ("f_arrow_up.png", 400),
                         ("ff_arrow_up.png", 490)]:
            if exists(name):
                put(c, name, 640 + dx, bar_y)
    return c


def text_at(c, x, y, s, size, colour, font="fonts/default.ttf", anchor="mm"):
    """Draws text with its anchor at canvas point (x, y) ("lb" = lower-left, "mm" = centre)."""
    from PIL import ImageFont
    f = ImageFont.truetype(os.path.join(ASSETS, font), size)
    ImageDraw.Draw(c).text((x, H - y), s, fill=colour, font=f, anchor=anchor)


def select_scene():
    c = new()
    put(c, "wutai.png", 0, 0, anchor=(0, 0))
    put(c, "toulan.png", 0, 620, anchor=(0, 0))
    put(c, "musicnamebg.png", 640, 680)
    put(c, "back2.png", 1180, 680)
    put(c, "MusicListBg.png", 792, 310, 1.2, 1.0)
    put(c, "BtnPanelBg.png", 250, 293, 1.1, 1.05)
    for k, y in enumerate((460, 380, 300, 220, 140, 60)):
        put(c, f"fenleibtn{k + 1}.png", 250, y, 1.3)
    cw, ch = load("cell.png").size
    songs = [("小星星", "lv 1", "85"), ("两只老虎", "lv 1", "0"), ("欢乐颂", "lv 2", ""), ("生日快乐", "lv 2", ""),
             ("茉莉花", "lv 3", ""), ("卡农", "lv 4", "")]
    for i, (name, level, score) in enumerate(songs):
        ox, oy = 420, 70 + 480 - 80 * (i + 1)
        put(c, "cell.png", ox + 60, oy, 0.51, 1.5, anchor=(0, 0))
        text_at(c, ox + 550, oy + 45, level, 30, (255, 255, 0), font="fonts/Marker Felt.ttf")
        if score:
            text_at(c, ox + 480, oy + 45, score, 30, (255, 255, 0), font="fonts/Marker Felt.ttf")
        else:
            put(c, "lock_red.png", ox + 480, oy + 45)
        put(c, "start.png", ox + 630, oy + 45, 1.4)
        text_at(c, ox + cw / 2 - 470, oy + ch / 2 - 5, name, 30, (255, 255, 255), anchor="lb")
        text_at(c, ox + cw / 2 - 520, oy + ch / 2 - 5, str(i), 30, (0, 255, 0), anchor="lb")
    return c


def result_screen():
    c = new()
    put(c, "pop_background.png", 640, 360)
    put(c, "toulan.png", 640, 682)
    put(c, "nice.png", 640, 360, 0.9)
    put(c, "pop_ge_ming.png", 440, 470)
    text_at(c, 440, 470, "小星星", 23, (255, 255, 255))
    text_at(c, 320, 400, "歌曲得分:", 25, (255, 255, 255))
    text_at(c, 440, 400, "80", 25, (255, 255, 255))
    put(c, "perfect.png", 310, 300)
    text_at(c, 440, 300, "12", 25, (255, 255, 255))
    put(c, "miss.png", 590, 300)
    text_at(c, 720, 300, "3", 25, (255, 255, 255))
    put(c, "Ratings_4.png", 890, 370)
    for name, x in [("restart.png", 340), ("xuanyao.png", 640), ("rexuan.png", 940)]:
        put(c, name, x, 170)
    return c


def drum_kit():
    c = new()
    put(c, "back_ground.png", 640, 360, 1.6, 1.5)
    put(c, "toulan.png", 640, 675, 1.0, 1.6)
    put(c, "back2.png", 1180, 680)
    for name, x, y in [("openhhl.png", 110, 121), ("closehhl.png", 148, 285), ("kick1.png", 430, 142),
                       ("kick2.png", 858, 142), ("snare.png", 635, 260), ("tom1.png", 411, 393),
                       ("tom2.png", 626, 477), ("tom3.png", 880, 393), ("floorr.png", 1180, 185),
                       ("crash1.png", 195, 470), ("splash1.png", 480, 536), ("crash2.png", 780, 533),
                       ("ride.png", 1110, 480)]:
        put(c, name, x, y)
    put(c, "chushigood.png", 1110, 480, 20)
    return c


def score_viewer():
    c = new()
    put(c, "start_top.png", 640, 660, 1.6, 1.0)
    put(c, "back_ground_b.png", 640, 460)
    page = Image.new("RGBA", (1280, 305), (255, 252, 240, 255))
    d = ImageDraw.Draw(page)
    from PIL import ImageFont
    f = ImageFont.truetype(os.path.join(ASSETS, "fonts", "default.ttf"), 40)
    d.text((640, 40), "小星星", fill=(0, 0, 0, 255), font=f, anchor="mm")
    d.text((640, 150), "1 1 5 5 | 6 6 5 - | 4 4 3 3 | 2 2 1 -", fill=(0, 0, 0, 255), font=f, anchor="mm")
    put(c, None, 0, 310, anchor=(0, 0), image=page)
    put(c, "chakanliebiao.png", 1180, 665)
    put(c, "navigator_bg.png", 640, 270, 1.5, 1.0)
    put(c, "scrollbar.png", 640, 270, 0.8, 0.5)
    put(c, "sliderPoint.png", 640, 270, 0.8, 0.5)
    keyboard_panel(c, 50 * -51.2, 0)
    for name, dx in [("left_arrow_up.png", -490), ("r_arrow_up.png", -400), ("f_arrow_down.png", 400),
                     ("ff_arrow_up.png", 490)]:
        put(c, name, 640 + dx, 270)
    return c


def score_list():
    c = new()
    put(c, "bg1.png", 0, 0, anchor=(0, 0))
    put(c, "back.png", 1200, 680)
    cw, ch = load("cell.png").size
    for i, title in enumerate(["小星星", "两只老虎", "欢乐颂", "茉莉花", "月亮代表我的心", "送别", "卡农",
                               "致爱丽丝", "铃儿响叮当", "生日快乐", "天空之城"]):
        y = 660 - 60 * (i + 1)
        put(c, "cell.png", 30, y, anchor=(0, 0))
        text_at(c, 30 + cw / 2 - 80, y + ch / 2, title, 24, (255, 255, 255))
    return c


def exists(name):
    return os.path.exists(os.path.join(ASSETS, name))


def contact_sheet():
    names = sorted(n for n in os.listdir(ASSETS) if n.endswith(".png"))
    cell = 150
    cols = 10
    rows = math.ceil(len(names) / cols)
    sheet = Image.new("RGBA", (cols * cell, rows * (cell + 16)), (120, 110, 150, 255))
    d = ImageDraw.Draw(sheet)
    for k, n in enumerate(names):
        im = load(n)
        im.thumbnail((cell - 10, cell - 10))
        x, y = (k % cols) * cell, (k // cols) * (cell + 16)
        for yy in range(y, y + cell, 10):
            for xx in range(x, x + cell, 10):
                if ((xx - x) // 10 + (yy - y) // 10) % 2:
                    d.rectangle((xx, yy, xx + 9, yy + 9), fill=(135, 125, 165, 255))
        sheet.alpha_composite(im, (x + (cell - im.width) // 2, y + (cell - im.height) // 2))
        d.text((x + 4, y + cell + 2), n[:24], fill=(255, 255, 255, 255))
    return sheet


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "pictures-preview")
    os.makedirs(out, exist_ok=True)
    shots = {"main_menu": main_menu, "main_menu_loading": lambda: main_menu(True), "splash": splash,
             "tutorial": tutorial, "select_scene": select_scene, "drum_kit": drum_kit, "score_viewer": score_viewer,
             "score_list": score_list, "result_screen": result_screen, "play_scene": play_scene, "free_play": free_play,
             "contact_sheet": contact_sheet}
    for name, fn in shots.items():
        fn().convert("RGB").save(os.path.join(out, name + ".png"))
        print("wrote", os.path.join(out, name + ".png"))


if __name__ == "__main__":
    main()
