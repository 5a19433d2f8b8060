#!/usr/bin/python3
"""Takes the README's screenshots: one headless run of the real program at a fixed 30 Hz step
visits every screen (menu, tutorial, song list, the play scene played by the perfect player and
paused once in its count-in, the result screen, a practice run of the same song from its sheet and
its result, free play with a chord held on computer keys, the drum kit, the score list and the
score viewer on the game's own score site) and writes docs/screens/NAME.png, scaled to 640 x 360.

usage: readme-screenshots.py PIANOGAME PERFECT_PLAYER
(SHOTS_WORK=DIR keeps the run's script, log and full-size shots in DIR.)"""
import base64
import math
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
OUT = os.path.join(ROOT, "docs", "screens")
ASSETS = os.path.join(ROOT, "assets")
RSVG = "/usr/bin/rsvg-convert"
STEP = "0.0333333333"
DT = float(STEP)
FIRST_SONG = "qiyienidian.xml"  # the first row of the song list's first category


def frame_at(seconds):
    return int(math.ceil(seconds / DT - 1e-6))


def at(frame, command):
    return (frame, "at %.10f %s" % (frame * DT, command))


def perfect_taps(perfect_player, build, *options):
    """The perfect player's down/up lines for the first song and the frame of its result screen."""
    out = subprocess.run([perfect_player, os.path.join(ASSETS, "gangxml", FIRST_SONG), "--dt", STEP,
                          "--build-time", "%.10f" % (build * DT), *options], capture_output=True, text=True,
                         check=True).stdout
    taps, result = [], None
    for line in out.splitlines():
        if line.startswith("at "):
            taps.append((round(float(line.split()[1]) / DT), line))
        elif line.startswith("# result "):
            result = round(float(line.split()[2]) / DT)
    if not taps or result is None:
        raise SystemExit("perfect_player gave no taps or no result frame")
    return taps, result


def script(perfect_player):
    lines = [at(frame_at(11.5), "shot menu.png"),
             at(frame_at(12.0), "tap 525 525"),        # the tutorial picture
             at(frame_at(12.5), "shot tutorial.png"),
             at(frame_at(13.0), "tap 1200 680"),       # its back button closes it
             at(frame_at(13.5), "tap 900 450"),        # challenge mode: the song list
             at(frame_at(15.0), "shot song_list.png")]
    build = frame_at(15.5)
    lines.append(at(build, "tap 1050 515"))            # the first song's start button
    # Paused in the count-in (Escape lands with its release) and resumed a second later: the run
    # then goes on as one built that much later, so the perfect player plans from there.
    pause, paused = build + frame_at(2.5), frame_at(1.0)
    lines += [at(pause, "key down Escape"), at(pause + 1, "key up Escape"),
              at(pause + frame_at(0.5), "shot pause.png"),
              at(pause + paused, "key down Escape"), at(pause + paused + 1, "key up Escape")]
    taps, result = perfect_taps(perfect_player, build + paused)
    lines += taps
    # Three frames after a tap that another follows quickly, the one with the most taps in the
    # next three seconds: the judgement picture showing and the next notes falling.
    downs = [frame for frame, line in taps if " down " in line and frame > build + frame_at(8.0)]
    quick = [prev for prev, d in zip(downs, downs[1:]) if d - prev <= frame_at(0.6)] or downs
    busiest = max(quick, key=lambda d: sum(1 for f in downs if d < f <= d + frame_at(3.0)))
    lines.append(at(busiest + 3, "shot play.png"))
    lines.append(at(result + 45, "shot result.png"))
    frame = result + 60
    lines.append(at(frame, "tap 940 170"))             # back to the song list
    frame += 45
    # A practice run of the same song: bars 1 to 8 at 70 %, tapped 40 ms late.
    lines.append(at(frame, "tap 1138 515"))            # the first row's practice button
    lines.append(at(frame + 10, "tap 768 490"))        # speed 70 %
    lines.append(at(frame + 20, "tap 560 350"))        # to bar 8 of 32
    lines.append(at(frame + 30, "shot practice_sheet.png"))
    lines.append(at(frame + 40, "tap 880 190"))        # start: the button's click, as the finger lifts
    build = frame + 41
    taps, result = perfect_taps(perfect_player, build, "--speed", "70", "--to", "8", "--offset", "0.04")
    lines += taps
    lines.append(at(taps[len(taps) // 2][0] - 12, "shot practice.png"))
    lines.append(at(result + 45, "shot practice_result.png"))
    frame = result + 60
    lines.append(at(frame, "tap 940 170"))             # back to the song list
    frame += 45
    lines.append(at(frame, "tap 1180 680"))            # and to the menu
    frame += 45
    lines.append(at(frame, "tap 600 225"))             # free play
    frame += 60
    lines += [at(frame, "key down A"), at(frame, "key down D"), at(frame, "key down G"),
              at(frame, "key down Left Shift"), at(frame, "key down S")]
    frame += 6
    lines.append(at(frame, "shot free_play.png"))
    lines += [at(frame + 1, "key up %s" % k) for k in ("A", "D", "G", "S", "Left Shift")]
    frame += 15
    lines += [at(frame, "key down Escape"), at(frame + 2, "key up Escape")]
    frame += 30
    lines.append(at(frame, "tap 675 375"))             # the drum kit
    frame += 45
    lines += [at(frame, "key down Space"), at(frame, "key down X")]
    lines.append(at(frame + 3, "shot drum_kit.png"))
    lines += [at(frame + 6, "key up Space"), at(frame + 6, "key up X")]
    frame += 20
    lines += [at(frame, "key down Escape"), at(frame + 2, "key up Escape")]
    frame += 30
    # The score library shows the index stored by its last visit and downloads the new one, so
    # it is opened twice. The index and the pages come over HTTP on real time, not the fixed
    # step: a few seconds of frames give the loopback server ample time.
    lines.append(at(frame, "tap 675 525"))
    frame += frame_at(8.0)
    lines += [at(frame, "key down Escape"), at(frame + 2, "key up Escape")]
    frame += 30
    lines.append(at(frame, "tap 675 525"))
    frame += frame_at(3.0)
    lines.append(at(frame, "shot score_list.png"))
    frame += 15
    lines.append(at(frame, "tap 640 570"))             # the first score
    frame += frame_at(8.0)
    lines += [at(frame, "key down D"), at(frame, "key down G")]
    lines.append(at(frame + 3, "shot score_viewer.png"))
    lines.append(at(frame + 6, "quit"))
    return [line for _, line in sorted(lines, key=lambda item: item[0])]


def scaled(src, dst, w=640, h=360):
    """dst: src drawn at w x h by rsvg-convert (an SVG around the PNG); a copy without it."""
    if not os.path.exists(RSVG):
        shutil.copyfile(src, dst)
        return
    with open(src, "rb") as f:
        data = base64.b64encode(f.read()).decode()
    svg = dst + ".svg"
    with open(svg, "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
                f'width="{w}" height="{h}" viewBox="0 0 1280 720"><image width="1280" height="720" '
                f'xlink:href="data:image/png;base64,{data}"/></svg>')
    subprocess.run([RSVG, "--width", str(w), "--height", str(h), "-o", dst, svg], check=True)
    os.unlink(svg)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    program, perfect_player = (os.path.abspath(p) for p in sys.argv[1:])
    names = ["menu", "tutorial", "song_list", "play", "pause", "result", "practice_sheet", "practice",
             "practice_result", "free_play", "drum_kit", "score_list", "score_viewer"]
    with tempfile.TemporaryDirectory() as work:
        work = os.path.abspath(os.environ.get("SHOTS_WORK", work))
        os.makedirs(work, exist_ok=True)
        with open(os.path.join(work, "run.txt"), "w") as f:
            f.write("\n".join(script(perfect_player)) + "\n")
        os.makedirs(os.path.join(work, "writable"), exist_ok=True)
        run = subprocess.run([program, "--headless", "--fixed-dt", STEP, "--script", "run.txt", "--assets",
                              ASSETS, "--writable", os.path.join(work, "writable"), "--score-site", os.path.join(ROOT, "scores"),
                              "--log", "debug.log"], cwd=work, capture_output=True, text=True)
        if run.returncode != 0:
            sys.stderr.write(run.stderr)
            raise SystemExit(f"pianogame exited with {run.returncode}")
        os.makedirs(OUT, exist_ok=True)
        for name in names:
            shot = os.path.join(work, name + ".png")
            if not os.path.exists(shot):
                raise SystemExit(f"the run took no {name}.png")
            scaled(shot, os.path.join(OUT, name + ".png"))
            print(os.path.relpath(os.path.join(OUT, name + ".png"), ROOT))


if __name__ == "__main__":
    main()
