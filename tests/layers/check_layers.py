#!/usr/bin/env python3
"""Holds every include of a project header by a file under engine/, game/ and host/
("engine/ui/button.h", <engine/ui/button.h> or "../ui/button.h") to the layer table, layers.txt at
the repository's root, which the build makes its libraries from: a file may include its own
layer's headers and those of the layers it stands on, directly or through others; only a layer
that names one of SDL's libraries includes SDL; a folder named internal/ is its own layer's alone.
Every file must be in a folder of the table, and every folder of the table must hold files.
Prints each fault with its file and line; exits 1 if there is any.

Usage: check_layers.py [SOURCE_ROOT]
       check_layers.py --self-test   (checks the checker on a small tree with known faults)"""
import pathlib
import posixpath
import re
import sys
import tempfile

CHECKED = ("engine", "game", "host")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class Table:
    """The layers of layers.txt: the folders of each, what each stands on, and who names SDL."""

    def __init__(self, text):
        self.folder_layer = {}  # "engine/ui" -> "ui"
        self.below = {}         # layer -> the layers and outside libraries its rows name
        self.faults = []
        layer = None
        for number, line in enumerate(text.splitlines(), 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            columns = line.split("|")
            if len(columns) != 4:
                self.faults.append(f"layers.txt:{number}: not four columns")
                continue
            name, _library, folders, below = (column.split() for column in columns)
            if name:
                layer = name[0]
                self.below.setdefault(layer, [])
            elif layer is None:
                self.faults.append(f"layers.txt:{number}: a continued line before the first layer")
                continue
            for folder in folders:
                self.folder_layer[folder] = layer
            self.below[layer].extend(below)
        for layer, names in self.below.items():
            for name in names:
                if "::" not in name and name not in self.below:
                    self.faults.append(f"layers.txt: {layer} stands on {name}, which is no layer")
        self.reach = {layer: self._reach(layer, []) for layer in self.below}
        self.faults = list(dict.fromkeys(self.faults))  # a cycle is met from each of its layers

    def _reach(self, layer, path):
        """The layers `layer` reaches (itself included) through what it stands on."""
        if layer in path:
            self.faults.append("layers.txt: a cycle: " + " -> ".join(path + [layer]))
            return set()
        reached = {layer}
        for name in self.below.get(layer, []):
            if name in self.below:
                reached |= self._reach(name, path + [layer])
        return reached

    def layer_of(self, path):
        """The layer of a repository-relative file path ("engine/ui/button.h"), or None."""
        return self.folder_layer.get(posixpath.dirname(path))

    def names_sdl(self, layer):
        return any(name.startswith("SDL2") for name in self.below.get(layer, []))

    def may_include(self, layer, target_layer):
        return target_layer in self.reach.get(layer, ())


def include_target(root, rel, target):
    """The repository path that `target`, included by the file `rel`, names: the file beside the
    includer when there is one (the compiler looks there first, so "../ui/picture.h" is caught),
    else the name itself, as seen from the repository root."""
    beside = posixpath.normpath(posixpath.join(posixpath.dirname(rel), target))
    if not beside.startswith("../") and (root / beside).is_file():
        return beside
    return target


def internal_folder(path):
    """The internal/ folder that holds `path` ("engine/core/internal"), or None."""
    parts = pathlib.PurePosixPath(path).parts
    if "internal" not in parts[:-1]:
        return None
    return "/".join(parts[: parts.index("internal") + 1])


def problems(root):
    table_file = root / "layers.txt"
    if not table_file.is_file():
        return [f"{table_file}: no layer table"]
    table = Table(table_file.read_text(encoding="utf-8"))
    found = list(table.faults)
    files = [path for folder in CHECKED for path in sorted((root / folder).rglob("*"))
             if path.suffix in (".h", ".cpp")]
    used_folders = {path.parent.relative_to(root).as_posix() for path in files}
    for folder in sorted(set(table.folder_layer) - used_folders):
        found.append(f"layers.txt: {folder} holds no source file")
    for path in files:
        rel = path.relative_to(root).as_posix()
        layer = table.layer_of(rel)
        if layer is None:
            found.append(f"{rel}: in no folder of layers.txt")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, target = match.groups()
            if bracket == "<" and target.split("/")[0].startswith("SDL"):
                if not table.names_sdl(layer):
                    found.append(f"{rel}:{number}: {layer} includes SDL ({target})")
                continue
            # <engine/...> reaches the project's headers through the include path as well.
            target_path = target if bracket == "<" else include_target(root, rel, target)
            if not target_path.startswith(tuple(folder + "/" for folder in CHECKED)):
                continue  # a system header, or one of another tree (tests, tools)
            target_layer = table.layer_of(target_path)
            internal = internal_folder(target_path)
            if target_layer is None:
                found.append(f"{rel}:{number}: {layer} includes a file of no layer ({target})")
            elif not table.may_include(layer, target_layer):
                found.append(f"{rel}:{number}: {layer} includes {target_layer} ({target})")
            elif internal and layer != target_layer:
                found.append(f"{rel}:{number}: {layer} includes {target_layer}'s internal {internal}/"
                             f" ({target})")
    return found


SELF_TEST_TABLE = """\
# layer     | library | folders               | stands on
core        | core    | engine/core           |
            |         | engine/core/internal  |
services    | svc     | engine/services/sound | core
context     | ctx     | engine                | services
ui          | ui      | engine/ui             | context
backend_sdl | sdl     | engine/backend/sdl    | services SDL2::SDL2
backend_mem | mem     | engine/backend/mem    | services
app         | game    | game/app              | ui
drums       | game    | game/drums            | app
menu        | game    | game/menu             | drums
host        | host    | host/desktop          | menu backend_sdl backend_mem SDL2::SDL2
            |         | host/gone             |
"""


def self_test():
    """Every fault of a small tree is reported, and nothing else."""
    tree = {
        "layers.txt": SELF_TEST_TABLE,
        "engine/core/node.h": '#include "engine/core/geometry.h"\n#include "engine/ui/picture.h"\n'
                              '#include "engine/core/internal/router.h"\n',
        "engine/core/geometry.h": "",
        "engine/core/director.cpp": '#include "engine/services/sound/mixer.h"\n'
                                    '#include "engine/backend/sdl/sdl_renderer.h"\n',
        "engine/core/internal/router.h": '#include "engine/core/node.h"\n',
        "engine/services/sound/mixer.cpp": '#include "mixer.h"\n#include "../../core/geometry.h"\n'
                                           '#include "../../ui/picture.h"\n#include <engine/ui/label.h>\n'
                                           '#include <engine/core/geometry.h>\n#include "engine/engine.h"\n',
        "engine/services/sound/mixer.h": "",
        "engine/engine.cpp": '#include "engine/services/sound/mixer.h"\n#include "engine/ui/label.h"\n',
        "engine/ui/picture.h": "",
        "engine/ui/label.cpp": '#include "engine/engine.h"\n#include "engine/backend/sdl/sdl_renderer.h"\n'
                               '#include "engine/core/internal/router.h"\n',
        "engine/backend/sdl/sdl_renderer.h": '#include <SDL.h>\n#include "engine/core/geometry.h"\n'
                                             '#include "engine/backend/mem/mem_sound.h"\n',
        "engine/backend/mem/mem_sound.h": '#include <SDL2/SDL_audio.h>\n#include "engine/engine.h"\n',
        "engine/misc/thing.h": "",
        "game/app/session.cpp": '#include "game/drums/kit.h"\n#include "engine/ui/label.h"\n'
                                '#include "engine/services/sound/mixer.h"\n',
        "game/drums/kit.h": '#include "game/app/session.h"\n#include "game/menu/menu.h"\n'
                            '#include "engine/core/internal/router.h"\n#include "engine/misc/thing.h"\n',
        "game/app/session.h": "",
        "game/menu/menu.h": '#include "host/desktop/options.h"\n#include "engine/backend/sdl/sdl_renderer.h"\n'
                            '#include <SDL.h>\n#include "game/drums/kit.h"\n',
        "host/desktop/options.h": '#include <SDL.h>\n#include "engine/backend/mem/mem_sound.h"\n'
                                  '#include "game/menu/menu.h"\n#include <engine/core/internal/router.h>\n',
    }
    expected = {
        "engine/core/node.h:2: core includes ui (engine/ui/picture.h)",
        "engine/core/director.cpp:1: core includes services (engine/services/sound/mixer.h)",
        "engine/core/director.cpp:2: core includes backend_sdl (engine/backend/sdl/sdl_renderer.h)",
        "engine/services/sound/mixer.cpp:3: services includes ui (../../ui/picture.h)",
        "engine/services/sound/mixer.cpp:4: services includes ui (engine/ui/label.h)",
        "engine/services/sound/mixer.cpp:6: services includes context (engine/engine.h)",
        "engine/engine.cpp:2: context includes ui (engine/ui/label.h)",
        "engine/ui/label.cpp:2: ui includes backend_sdl (engine/backend/sdl/sdl_renderer.h)",
        "engine/ui/label.cpp:3: ui includes core's internal engine/core/internal/ (engine/core/internal/router.h)",
        "engine/backend/sdl/sdl_renderer.h:3: backend_sdl includes backend_mem (engine/backend/mem/mem_sound.h)",
        "engine/backend/mem/mem_sound.h:1: backend_mem includes SDL (SDL2/SDL_audio.h)",
        "engine/backend/mem/mem_sound.h:2: backend_mem includes context (engine/engine.h)",
        "engine/misc/thing.h: in no folder of layers.txt",
        "game/app/session.cpp:1: app includes drums (game/drums/kit.h)",
        "game/drums/kit.h:2: drums includes menu (game/menu/menu.h)",
        "game/drums/kit.h:3: drums includes core's internal engine/core/internal/ (engine/core/internal/router.h)",
        "game/drums/kit.h:4: drums includes a file of no layer (engine/misc/thing.h)",
        "game/menu/menu.h:1: menu includes host (host/desktop/options.h)",
        "game/menu/menu.h:2: menu includes backend_sdl (engine/backend/sdl/sdl_renderer.h)",
        "game/menu/menu.h:3: menu includes SDL (SDL.h)",
        "host/desktop/options.h:4: host includes core's internal engine/core/internal/ (engine/core/internal/router.h)",
        "layers.txt: host/gone holds no source file",
    }
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in tree.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        found = set(problems(root))
        # A table with a cycle and a name that is no layer says so.
        (root / "layers.txt").write_text(SELF_TEST_TABLE.replace("| core\n", "| core ui\n")
                                         + "extra | x | tools | nothing\n")
        table_faults = {fault for fault in problems(root) if fault.startswith("layers.txt:")}
    expected_table_faults = {
        "layers.txt: extra stands on nothing, which is no layer",
        "layers.txt: a cycle: services -> ui -> context -> services",
    }
    ok = found == expected and expected_table_faults <= table_faults
    for missing in sorted(expected - found) + sorted(expected_table_faults - table_faults):
        print(f"self-test: not reported: {missing}")
    for extra in sorted(found - expected):
        print(f"self-test: reported wrongly: {extra}")
    if not ok:
        return 1
    print(f"self-test: all {len(expected) + len(expected_table_faults)} faults reported, nothing else")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2])
    if not (root / "engine").is_dir():
        print(f"{root}: no engine/ folder here", file=sys.stderr)
        return 2
    found = problems(root)
    for problem in found:
        print(problem)
    if found:
        print(f"{len(found)} fault(s) against layers.txt")
        return 1
    print("include arrows: every include points to its own layer or one it stands on (layers.txt)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
