"""The player's own songs in the browser: a MIDI file dropped on the page or chosen through the
page's file chooser (opened by a touch on the song list's notice) joins 我的乐曲, is still there after a
reload (IndexedDB) and starts; a file that is no MIDI is refused with the game's reason and changes
nothing; and the page asks the browser to keep its storage once there is something to keep."""

import base64
import os

import e2e_common as e2e
import web_page
from test_scorec_import import midi_file, notes
from web_page import WebPage

NAME_TAG = 11111
TEMPORARY = "/tmp/pianogame-import.mid"
MY_SONGS = "/home/web_user/.local/share/pianogame/mysongs"
CONDUCTOR = [(0, b"\xff\x51\x03\x07\xa1\x20"), (0, b"\xff\x58\x04\x04\x02\x18\x08")]

# Before the page's scripts: navigator.storage.persist and the file input's click() counted (the
# chooser itself would be a window of the browser's), each click with whether the page had the
# player's gesture then, without which a browser opens no chooser.
STAND_INS = """
window.pianoPersistAsked = 0;
if (navigator.storage) navigator.storage.persist = function () {
    window.pianoPersistAsked++;
    return Promise.resolve(true);
};
window.pianoChooserOpened = [];
const plainClick = HTMLInputElement.prototype.click;
HTMLInputElement.prototype.click = function () {
    if (this.type !== 'file') return plainClick.call(this);
    window.pianoChooserOpened.push(navigator.userActivation ? navigator.userActivation.isActive : true);
};
"""

# A file dropped on the canvas as a browser drops one: dragover (which the page must take), then drop.
DROP = """
const bytes = Uint8Array.from(atob(arguments[1]), c => c.charCodeAt(0));
const transfer = new DataTransfer();
transfer.items.add(new File([bytes], arguments[0], {type: 'audio/midi'}));
const canvas = document.getElementById('canvas');
const over = new DragEvent('dragover', {dataTransfer: transfer, bubbles: true, cancelable: true});
canvas.dispatchEvent(over);
canvas.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
return over.defaultPrevented;
"""


def row_names(tree):
    return [n["text"] for n in e2e.walk(tree["nodes"]) if n.get("tag") == NAME_TAG and n["kind"] == "Label"]


class WebMySongsTest(WebPage):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": STAND_INS})
        cls.ode = midi_file(1, [CONDUCTOR, notes([64, 64, 65, 67, 67, 65, 64, 62, 60, 60, 62, 64, 64, 62, 62])])
        cls.scale = os.path.join(web_page.WORK, "scale.mid")
        with open(cls.scale, "wb") as out:
            out.write(midi_file(0, [CONDUCTOR + notes([60, 62, 64, 65, 67, 69, 71, 72])]))

    def my_songs(self):
        """A fresh page, the splash skipped, the song list opened on the player's songs."""
        self.open_song_list()
        self.tap_node(self.node("我的乐曲"))
        self.wait_for(lambda: self.node("importNotice")["text"], 10)
        return self.tree()

    def notice(self):
        return self.node("importNotice")["text"]

    def drop(self, name, data):
        return self.browser.execute_script(DROP, name, base64.b64encode(data).decode())

    def stored_files(self):
        return self.browser.execute_script(
            "try { return FS.readdir(arguments[0]).filter(n => n[0] !== '.').sort(); } catch (e) { return []; }",
            MY_SONGS)

    def wait_for_rows(self, names):
        rows = self.wait_for(lambda: row_names(self.tree()) == names and names, 15)
        self.assertEqual(row_names(self.tree()), names, "the notice says: " + self.notice())

    def saves(self):
        return self.browser.execute_script("return Module.pianoSaves || 0")

    def test_songs_dropped_or_chosen_join_my_songs_last_through_a_reload_and_start(self):
        empty = self.my_songs()
        self.assertEqual(row_names(empty), [])
        web_page.write_png(os.path.join(web_page.WORK, "empty.png"), self.canvas_rows())
        # The browser's words: what works on a page, not the desktop's command line.
        self.assertIn("页面", self.notice())
        self.assertNotIn("--import", self.notice())
        self.assertEqual(self.browser.execute_script("return window.pianoPersistAsked"), 0)

        saves = self.saves()
        self.assertTrue(self.drop("Ode To Joy.mid", self.ode), "the page does not take the dragged file")
        self.wait_for_rows(["Ode To Joy"])
        self.assertIn("Ode To Joy", self.notice())
        web_page.write_png(os.path.join(web_page.WORK, "dropped.png"), self.canvas_rows())
        # Our own temporary copy is gone; the song's files are named after it, not after the drop.
        self.assertFalse(self.browser.execute_script("return FS.analyzePath(arguments[0]).exists", TEMPORARY))
        self.assertIn("pianogame_import.xml", self.stored_files())
        self.assertTrue(self.wait_for(lambda: self.saves() > saves, 10), "the import is not saved to IndexedDB")
        self.assertEqual(self.browser.execute_script("return window.pianoPersistAsked"), 1)

        # On a phone: a touch on the notice opens the chooser, and the chosen file is imported.
        self.tap_node(self.node("chooseSongFile"))
        self.assertEqual(self.wait_for(lambda: self.browser.execute_script("return window.pianoChooserOpened"), 5),
                         [True])
        saves = self.saves()
        self.browser.find_element("id", "songFile").send_keys(self.scale)
        self.wait_for_rows(["Ode To Joy", "scale"])
        self.assertTrue(self.wait_for(lambda: self.saves() > saves, 10))
        # Asked once a page.
        self.assertEqual(self.browser.execute_script("return window.pianoPersistAsked"), 1)
        stored = self.stored_files()

        # Not a MIDI file: refused with the game's reason, nothing written.
        self.drop("notes.mid", b"these are not notes\n")
        self.assertTrue(self.wait_for(lambda: self.notice().startswith("不能导入 notes.mid："), 10), self.notice())
        self.assertGreater(len(self.notice()), len("不能导入 notes.mid："))
        self.assertEqual(row_names(self.tree()), ["Ode To Joy", "scale"])
        self.assertEqual(self.stored_files(), stored)

        # After a reload both are there, read back from IndexedDB, and the first one starts.
        reloaded = self.my_songs()
        self.assertEqual(row_names(reloaded), ["Ode To Joy", "scale"])
        self.assertEqual(self.stored_files(), stored)
        starts = [n for n in e2e.walk(reloaded["nodes"]) if n.get("name") == "1212"]
        self.tap_node(starts[0])
        self.wait_for_scene("GameScene", 10)


if __name__ == "__main__":
    web_page.main()
