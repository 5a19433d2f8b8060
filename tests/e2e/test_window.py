"""The real program in a real window under Xvfb: the splash, then the menu in a window resized to
other proportions than the canvas's (the canvas keeps its own, with bars above and below), where a
mouse click lands on the canvas point under it: one where a stretched canvas would have its
tutorial button does nothing, one on the button as shown lays the tutorial picture over the menu.
F11 asks for fullscreen and gives the window back, without the game seeing the key."""

import os
import signal
import subprocess
import time
import unittest

import e2e_common as e2e

# Window size after the resize: the canvas is shown at 0.75 (960 x 540) with bars 130 high above
# and below it.
WIDTH, HEIGHT = 960, 800
SCALE, BAR = 0.75, 130


def script():
    lines = ["at 1 tree splash.json", "at 1 shot splash.png"]
    # The game runs on the real clock here: dump the tree four times a second for the test to
    # follow, and a picture every second to look at afterwards.
    for quarter in range(40, 240):
        t = quarter / 4
        lines.append("at %g tree live.json" % t)
        if quarter % 4 == 0:
            lines.append("at %g shot live.png" % t)
    lines.append("at 60 quit")
    return "\n".join(lines) + "\n"


def xdotool(env, *args):
    proc = subprocess.run(["xdotool"] + list(args), env=env, capture_output=True, text=True, timeout=30)
    if proc.returncode != 0:
        raise AssertionError("xdotool %s failed: %s" % (" ".join(args), proc.stderr))
    return proc.stdout


def geometry(env, window):
    values = dict(line.split("=", 1) for line in xdotool(env, "getwindowgeometry", "--shell", window).split())
    return int(values["WIDTH"]), int(values["HEIGHT"])


def scene_with(path, scene, picture=None):
    if not os.path.exists(path):
        return None
    tree = e2e.load_tree(path)  # written whole, then renamed into place
    if tree["scene"] != scene or (picture and picture not in e2e.pictures(tree)):
        return None
    return tree


def without_leak_check(env):
    """SDL loads the X11 extension libraries at run time and unloads them when it quits, and they
    keep a few allocations of their own (a bare SDL window shows the same): with the libraries gone
    a leak report cannot even name them. Memory errors are still checked in a window run; leaks of
    the program's own code are checked by the headless runs."""
    asan = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0"
    return env


# Mesa's OpenGL libraries: the software rasteriser, LLVM behind it, the GLX client.
GL_LIBRARIES = ("_dri.so", "libLLVM", "libgallium", "libGLX_mesa")

# The top of the splash (title, sky, no spinner): the same picture however it is drawn.
SPLASH_REGION = (0, 1280, 0, 200)


class WindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        folder = e2e.fresh_dir("window_reference")
        e2e.write(os.path.join(folder, "ref.txt"), "at 1 shot ref.png\nat 1 quit\n")
        rc, out, err = e2e.run(["--headless", "--fixed-dt", "0.0166666667", "--script", "ref.txt", "--assets",
                                e2e.ARGS.assets, "--writable", os.path.join(folder, "writable")], cwd=folder)
        if rc != 0:
            raise AssertionError("headless reference run failed: " + err)
        cls.reference = e2e.png_rows(os.path.join(folder, "ref.png"), SPLASH_REGION[3])
        cls.xvfb = e2e.Xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.close()

    def assert_looks_like_the_reference(self, shot):
        rows = e2e.png_rows(shot, SPLASH_REGION[3])
        difference = e2e.mean_difference(rows, self.reference, *SPLASH_REGION)
        self.assertLess(difference, 2.0, shot + " differs from the headless splash (colours or orientation)")

    def test_splash_menu_and_a_click_on_the_tutorial_button(self):
        folder = e2e.fresh_dir("window")
        e2e.write(os.path.join(folder, "window.txt"), script())
        env = without_leak_check(self.xvfb.env())
        program = subprocess.Popen([e2e.ARGS.program, "--script", "window.txt", "--assets", e2e.ARGS.assets,
                                    "--writable", os.path.join(folder, "writable"), "--log", "debug.log"],
                                   cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            splash = e2e.wait_for(lambda: scene_with(os.path.join(folder, "splash.json"), "LoadingScene"), 30,
                                  "the splash")
            self.assertIn("splash.png", e2e.pictures(splash))
            # Xvfb has no direct rendering: the software renderer is chosen without loading OpenGL
            # first (Mesa's libraries, once loaded, stay for the life of the process).
            with open("/proc/%d/maps" % program.pid, encoding="utf-8") as f:
                loaded = {line.split()[-1] for line in f if ".so" in line}
            self.assertEqual([lib for lib in loaded if any(gl in os.path.basename(lib) for gl in GL_LIBRARIES)], [])
            # Looked up once the game draws: SDL may replace the window while it sets up OpenGL.
            window = xdotool(env, "search", "--sync", "--name", "^My Game$").split()[-1]
            xdotool(env, "windowsize", window, str(WIDTH), str(HEIGHT))
            e2e.wait_for(lambda: geometry(env, window) == (WIDTH, HEIGHT), 10, "the window to take its new size")
            live = os.path.join(folder, "live.json")
            menu = e2e.wait_for(lambda: scene_with(live, "MainScene"), 40, "the menu")
            self.assertNotIn("jiaocheng1.png", e2e.pictures(menu))

            # Where the tutorial button (525, 525) would be on a canvas stretched over the window: on
            # the canvas as shown that is 604, above the button, and the click does nothing.
            x = round(525 * SCALE)
            stretched_y = round((720 - 525) * HEIGHT / 720)
            xdotool(env, "mousemove", "--window", window, str(x), str(stretched_y), "click", "1")
            clicked = time.monotonic()
            # The tree is dumped four times a second: wait for two dumps after the click.
            e2e.wait_for(lambda: time.monotonic() > clicked + 0.6, 5, "the click to be handled")
            self.assertNotIn("jiaocheng1.png", e2e.pictures(scene_with(live, "MainScene")))

            # Canvas (525, 525), origin bottom-left, in window pixels, origin top-left, below the bar.
            y = round(BAR + (720 - 525) * SCALE)
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")
            tutorial = e2e.wait_for(lambda: scene_with(live, "MainScene", "jiaocheng1.png"), 20,
                                    "the tutorial picture")
            self.assertGreater(tutorial["time"], menu["time"])

            # F11 asks for the screen (Xvfb's 1280 x 1024) and gives the window back. Xvfb has no
            # window manager to carry the request out, so SDL's own account in the log is what
            # can be checked here.
            def log_says(text):
                with open(os.path.join(folder, "debug.log"), encoding="utf-8") as f:
                    return text in f.read()

            xdotool(env, "key", "--window", window, "F11")
            e2e.wait_for(lambda: log_says("fullscreen on (1280 x 1024)"), 10, "fullscreen")
            xdotool(env, "key", "--window", window, "F11")
            e2e.wait_for(lambda: log_says("fullscreen off"), 10, "the window back")
            # The game never saw the key: no key letters came up, the tutorial stays as it was.
            self.assertIn("jiaocheng1.png", e2e.pictures(scene_with(live, "MainScene")))

            program.send_signal(signal.SIGTERM)  # the program ends its loop and shuts down in order
            out, err = program.communicate(timeout=60)
            self.assertEqual(program.returncode, 0, err)
            self.assert_looks_like_the_reference(os.path.join(folder, "splash.png"))
        finally:
            if program.poll() is None:
                program.kill()
                program.communicate()

    def test_opengl_renderer_draws_the_same_picture(self):
        # Without a graphics card the program picks SDL's software renderer on its own; the
        # OpenGL path (what a player with a graphics card gets) is asked for by name.
        folder = e2e.fresh_dir("window_opengl")
        e2e.write(os.path.join(folder, "gl.txt"), "at 1 shot gl.png\nat 1 quit\n")
        env = without_leak_check(self.xvfb.env())
        env["SDL_RENDER_DRIVER"] = "opengl"
        rc, out, err = e2e.run(["--script", "gl.txt", "--assets", e2e.ARGS.assets, "--writable",
                                os.path.join(folder, "writable"), "--log", "debug.log"], cwd=folder, env=env)
        self.assertEqual(rc, 0, err)
        with open(os.path.join(folder, "debug.log"), encoding="utf-8") as f:
            self.assertIn("window renderer opengl", f.read())
        self.assertEqual(e2e.png_size(os.path.join(folder, "gl.png")), (1280, 720))
        self.assert_looks_like_the_reference(os.path.join(folder, "gl.png"))


if __name__ == "__main__":
    e2e.main()
