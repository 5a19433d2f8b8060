"""The installed game. InstallTest: `cmake --install` of the test build into a temporary prefix puts
the programs, the man page, the package, the score site, the desktop entry, its icons and the
AppStream entry in their places (the entries pass desktop-file-validate and appstreamcli validate),
and the installed tree, moved elsewhere, starts from its own package (not the source tree's)
through the start-up and the menu exactly as the golden files pin them. DebianPackageTest: the
.deb that cpack makes of the same build names the packages of every library the programs load, and
unpacked into a temporary root (dpkg-deb -x) it passes appstreamcli's check of the tree and starts
the same way."""

import configparser
import glob
import gzip
import os
import re
import shutil
import subprocess
import unittest

import e2e_common as e2e
from test_headless import FLOW, GOLDEN, STEP

BUILD = None
CMAKE = None
APP_ID = "org.pianogame.PianoGame"
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]


def validate(command):
    """Runs a validator; returns (exit code, what it printed)."""
    proc = subprocess.run(command, capture_output=True, text=True, timeout=60)
    return proc.returncode, proc.stdout + proc.stderr


def start_and_menu(test, program, data, name):
    """Runs `program` without --assets through the start-up and the menu (the golden run) in a
    fresh work folder `name`: it must end cleanly, serve the score site found in `data`, and match
    the golden files."""
    folder = e2e.fresh_dir(name)
    e2e.write(os.path.join(folder, "flow.txt"), FLOW)
    proc = subprocess.run([program, "--headless", "--fixed-dt", STEP, "--script", "flow.txt", "--writable",
                           os.path.join(folder, "writable"), "--audio-log", "audio.jsonl", "--log", "debug.log"],
                          cwd=folder, env=e2e.base_env(), capture_output=True, text=True, timeout=240)
    test.assertEqual(proc.returncode, 0, proc.stderr)
    with open(os.path.join(folder, "debug.log"), encoding="utf-8") as f:
        test.assertIn("score site %s served at" % os.path.join(data, "scores"), f.read())
    reports = e2e.golden_differences(folder, GOLDEN)
    if reports:
        test.fail("\n" + "\n".join(reports))


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(pianogame VERSION (\S+)", f.read()).group(1)


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        installed = os.path.join(e2e.ARGS.work, "prefix")
        cls.prefix = os.path.join(e2e.ARGS.work, "moved")
        for folder in [installed, cls.prefix]:
            shutil.rmtree(folder, ignore_errors=True)
        proc = subprocess.run([CMAKE, "--install", BUILD, "--prefix", installed], capture_output=True, text=True,
                              timeout=300)
        if proc.returncode != 0:
            raise AssertionError("cmake --install failed:\n" + proc.stdout + proc.stderr)
        os.rename(installed, cls.prefix)  # a moved tree must still find its data

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_files_are_in_their_places(self):
        for name in ["bin/pianogame", "bin/scoreserver"]:
            self.assertTrue(os.access(self.path(name), os.X_OK), name)
        for name in ["share/pianogame/assets/splash.png", "share/pianogame/assets/fonts/default.ttf",
                     "share/pianogame/scores/site.json", "share/pianogame/scores/korvel/image1.php"]:
            self.assertTrue(os.path.isfile(self.path(name)), name)
        with gzip.open(self.path("share/man/man6/pianogame.6.gz"), "rt", encoding="utf-8") as f:
            man = f.read()
        for option in ["headless", "fixed\\-dt", "version"]:
            self.assertIn(option, man)

    def test_the_desktop_entry_names_the_program_and_its_icon(self):
        desktop = self.path("share", "applications", APP_ID + ".desktop")
        rc, said = validate(["desktop-file-validate", desktop])
        self.assertEqual(rc, 0, said)
        self.assertNotIn("error:", said)
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(desktop, encoding="utf-8")
        entry = entry["Desktop Entry"]
        self.assertEqual(entry["Categories"], "Game;Education;Music;")
        self.assertTrue(os.access(self.path("bin", entry["Exec"]), os.X_OK), entry["Exec"])
        self.assertEqual(entry["Icon"], APP_ID)
        icons = self.path("share", "icons", "hicolor")
        for size in ICON_SIZES:
            png = os.path.join(icons, "%dx%d" % (size, size), "apps", APP_ID + ".png")
            self.assertEqual(e2e.png_size(png), (size, size), png)
        with open(os.path.join(icons, "scalable", "apps", APP_ID + ".svg"), encoding="utf-8") as f:
            self.assertIn("<svg", f.read())

    def test_the_appstream_entry_is_valid_and_shows_the_readmes_screenshots(self):
        metainfo = self.path("share", "metainfo", APP_ID + ".metainfo.xml")
        rc, said = validate(["appstreamcli", "validate", "--no-net", metainfo])
        self.assertEqual(rc, 0, said)
        with open(metainfo, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("<launchable type=\"desktop-id\">%s.desktop</launchable>" % APP_ID, text)
        self.assertNotIn("@", text)  # every setting filled in
        self.assertIn("<release version=\"%s\"" % project_version(), text)
        shots = re.findall(r"<image>([^<]+)</image>", text)
        self.assertGreaterEqual(len(shots), 3)
        for url in shots:  # each one a picture of the README's, to be published with it
            self.assertTrue(os.path.isfile(os.path.join(SOURCE, "docs", "screens", os.path.basename(url))), url)

    def test_the_moved_program_starts_from_its_own_package(self):
        start_and_menu(self, self.path("bin", "pianogame"), self.path("share", "pianogame"), "installed_run")

    def test_the_moved_score_server_serves_its_own_site(self):
        proc = subprocess.run([self.path("bin", "scoreserver"), "--help"], capture_output=True, text=True, timeout=30,
                              env=e2e.base_env())
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn("(default: %s)" % self.path("share", "pianogame", "scores"), proc.stdout)


def package_of(library):
    """The Debian package that holds a shared library file (its path as ldd gives it, with or
    without the /usr of a merged /usr), or None."""
    real = os.path.realpath(library)
    for path in {library, real, real[4:] if real.startswith("/usr/") else "/usr" + real}:
        proc = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        if proc.returncode == 0:
            return proc.stdout.split(":", 1)[0]
    return None


class DebianPackageTest(unittest.TestCase):
    """`cpack -G DEB` of the test build, unpacked with dpkg-deb -x into a temporary root."""

    @classmethod
    def setUpClass(cls):
        out = os.path.join(e2e.ARGS.work, "deb")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        cpack = os.path.join(os.path.dirname(CMAKE), "cpack")
        proc = subprocess.run([cpack, "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out],
                              cwd=out, capture_output=True, text=True, timeout=600)
        if proc.returncode != 0:
            raise AssertionError("cpack failed:\n" + proc.stdout + proc.stderr)
        cls.deb, = glob.glob(os.path.join(out, "pianogame_*.deb"))
        cls.root = os.path.join(out, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True, timeout=120)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True, text=True,
                              check=True).stdout.strip()

    def test_the_package_names_itself_and_every_library_the_programs_need(self):
        self.assertEqual(self.field("Package"), "pianogame")
        self.assertEqual(self.field("Version"), project_version())
        self.assertEqual(self.field("Section"), "games")
        depends = {d.strip().split(" ")[0] for d in self.field("Depends").split(",")}
        for program in ["pianogame", "scoreserver"]:
            path = os.path.join(self.root, "usr", "bin", program)
            # The libraries the program names itself (theirs come with their own packages), found
            # where the loader finds them.
            dynamic = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
            needed = re.findall(r"\(NEEDED\).*\[(.+)\]", dynamic)
            ldd = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
            found = dict(re.findall(r"^\s*(\S+) => (/\S+)", ldd, re.M))
            self.assertGreater(len(needed), 5, dynamic)
            for name in needed:
                library = found.get(name)
                self.assertIsNotNone(library, name + " not found by ldd")
                package = package_of(library)
                self.assertIsNotNone(package, library)
                with self.subTest(program=program, library=library):
                    # The C library's own pieces come with libc6; every other library's package is named.
                    self.assertTrue(package in depends or package == "libc6" and "libc6" in depends,
                                    "%s (%s) is not in Depends: %s" % (library, package, sorted(depends)))

    def test_the_unpacked_tree_passes_the_appstream_check(self):
        rc, said = validate(["appstreamcli", "validate-tree", "--no-net", self.root])
        self.assertEqual(rc, 0, said)
        for name in ["usr/share/applications/%s.desktop" % APP_ID, "usr/share/metainfo/%s.metainfo.xml" % APP_ID,
                     "usr/share/icons/hicolor/scalable/apps/%s.svg" % APP_ID, "usr/share/man/man6/pianogame.6.gz",
                     "usr/share/pianogame/assets/splash.png", "usr/share/pianogame/scores/site.json"]:
            self.assertTrue(os.path.isfile(os.path.join(self.root, name)), name)

    def test_the_unpacked_program_starts_from_its_own_package(self):
        start_and_menu(self, os.path.join(self.root, "usr", "bin", "pianogame"),
                       os.path.join(self.root, "usr", "share", "pianogame"), "deb_run")


if __name__ == "__main__":
    # --build DIR and --cmake PROGRAM are this test's own; the rest is the common set.
    BUILD, CMAKE = e2e.take_args("--build", "--cmake")
    e2e.main()
