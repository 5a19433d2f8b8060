#!/usr/bin/env python3
"""Checks the include arrows of the project: every include of a project header by a file under
engine/, game/ and host/ ("engine/ui/button.h", <engine/ui/button.h> or "../ui/button.h") must
point to its own layer or one below it, and only the SDL backend and the host include SDL. Prints
each wrong include with its file and line; exits 1 if there is any.

Layers inside the engine, from the bottom up (a layer may include the ones listed after "on"):
  core       engine/core/          on nothing
  services   engine/services/      on core; one folder per concern (sound/, pictures/, net/,
                                   store/, midi/), one layer
  context    engine/engine.h       on services, core
  ui         engine/ui/            on context, services, core
  backend    engine/backend/NAME/  on services, core (the small interfaces), one folder per
                                   backend (sdl, headless, curl, ...) that never includes another
An engine folder named internal/ (engine/core/internal/: the key router, the touch dispatcher, the
action manager, the node-bound list) is the engine's own: nothing outside engine/ includes it.
Outside the engine: game/ on the engine above its backends; host/ on everything.
Inside the game, from the bottom up (each also on the engine above its backends):
  game app          game/app/          the session, the text helpers, the screen names
  game keyboard     game/keyboard/     on app
  game challenge    game/challenge/    on keyboard, app; challenge, drums and notation never
  game drums        game/drums/        include one another
  game notation     game/notation/
  game menu         game/menu/         on the activities below it
  game              game/*.cpp         on every game folder: the one place that knows every screen

Usage: check_layers.py [SOURCE_ROOT]
       check_layers.py --self-test   (checks the checker on a small tree with known faults)"""
import pathlib
import posixpath
import re
import sys
import tempfile

ENGINE_BELOW_BACKENDS = {"core", "services", "context", "ui"}
GAME_APP = {"game app"} | ENGINE_BELOW_BACKENDS
GAME_ACTIVITY = {"game keyboard"} | GAME_APP
GAME_MENU = {"game menu", "game challenge", "game drums", "game notation"} | GAME_ACTIVITY
GAME = {"game"} | GAME_MENU
ALLOWED = {
    "core": {"core"},
    "services": {"services", "core"},
    "context": {"context", "services", "core"},
    "ui": {"ui", "context", "services", "core"},
    "game app": GAME_APP,
    "game keyboard": GAME_ACTIVITY,
    "game challenge": {"game challenge"} | GAME_ACTIVITY,
    "game drums": {"game drums"} | GAME_ACTIVITY,
    "game notation": {"game notation"} | GAME_ACTIVITY,
    "game menu": GAME_MENU,
    "game": GAME,
    "host": {"host"} | GAME,
}
MAY_INCLUDE_SDL = {"backend sdl", "host"}


def allowed(layer, target_layer):
    if layer.startswith("backend "):
        return target_layer in (layer, "services", "core")
    if layer == "host" and target_layer.startswith("backend "):
        return True
    return target_layer in ALLOWED[layer]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path):
    """The layer of a repository-relative path ("engine/ui/button.h"), or None outside them."""
    parts = pathlib.PurePosixPath(path).parts
    if not parts:
        return None
    if parts[0] == "host":
        return "host"
    if parts[0] == "game":
        return "game " + parts[1] if len(parts) > 2 else "game"
    if parts[0] != "engine" or len(parts) < 2:
        return None
    if len(parts) == 2:
        return "context"  # engine/engine.h and engine/engine.cpp
    if parts[1] == "backend":
        return "backend " + parts[2] if len(parts) > 3 else "backend"  # "backend": a file of no backend
    return parts[1]


def include_target(root, rel, target):
    """The repository path that `target`, included by the file `rel`, names: the file beside the
    includer when there is one (the compiler looks there first, so "../ui/picture.h" is caught),
    else the name itself, as seen from the repository root."""
    beside = posixpath.normpath(posixpath.join(posixpath.dirname(rel), target))
    if not beside.startswith("../") and (root / beside).is_file():
        return beside
    return target


def problems(root):
    found = []
    for folder in ("engine", "game", "host"):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            rel = path.relative_to(root).as_posix()
            layer = layer_of(rel)
            if layer not in ALLOWED and not (layer or "").startswith("backend "):
                found.append(f"{rel}: not in a known layer (see tests/layers/check_layers.py)")
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                bracket, target = match.groups()
                if bracket == "<" and target.split("/")[0].startswith("SDL"):
                    if layer not in MAY_INCLUDE_SDL:
                        found.append(f"{rel}:{number}: {layer} includes SDL ({target})")
                    continue
                # <engine/...> reaches the project's headers through the include path as well.
                target_path = target if bracket == "<" else include_target(root, rel, target)
                target_layer = layer_of(target_path)
                if target_layer is None:
                    continue  # a system header, or one of another tree (tests, tools)
                if "internal" in pathlib.PurePosixPath(target_path).parts[2:-1] and not rel.startswith("engine/"):
                    found.append(f"{rel}:{number}: {layer} includes an engine internal ({target})")
                    continue
                if not allowed(layer, target_layer):
                    found.append(f"{rel}:{number}: {layer} includes {target_layer} ({target})")
    return found


def self_test():
    """Every fault of a small tree is reported, and nothing else."""
    tree = {
        "engine/core/node.h": '#include "engine/core/geometry.h"\n#include "engine/ui/picture.h"\n',
        "engine/core/director.cpp": '#include "engine/services/texture_cache.h"\n'
                                    '#include "engine/backend/sdl/sdl_renderer.h"\n',
        "engine/services/files.cpp": '#include "engine/core/log.h"\n#include "engine/engine.h"\n',
        "engine/services/mixer.cpp": '#include "mixer.h"\n#include "../core/geometry.h"\n#include "../ui/picture.h"\n'
                                     '#include <engine/ui/label.h>\n#include <engine/core/geometry.h>\n'
                                     '#include "engine/backend/loose.h"\n',
        "engine/services/mixer.h": "",
        "engine/core/geometry.h": "",
        "engine/ui/picture.h": "",
        "engine/engine.cpp": '#include "engine/services/files.h"\n#include "engine/ui/label.h"\n',
        "engine/ui/label.cpp": '#include "engine/engine.h"\n#include "engine/backend/sdl/sdl_renderer.h"\n',
        "engine/backend/sdl/sdl_view.cpp": '#include <SDL.h>\n#include "engine/core/view.h"\n'
                                           '#include "engine/backend/headless/headless_sound.h"\n',
        "engine/backend/headless/sound.cpp": '#include <SDL2/SDL_audio.h>\n#include "engine/engine.h"\n'
                                             '#include "engine/ui/button.h"\n',
        "engine/misc/thing.h": "",
        "game/menu/menu.cpp": '#include "engine/ui/button.h"\n#include "host/desktop/options.h"\n'
                              '#include "engine/backend/sdl/sdl_sound.h"\n#include <SDL.h>\n'
                              '#include "game/drums/drums.h"\n#include "game/screens.h"\n',
        "game/drums/drums.cpp": '#include "game/app/session.h"\n#include "game/menu/menu.h"\n'
                                '#include "game/notation/score.h"\n#include "game/keyboard/keys.h"\n',
        "game/app/session.cpp": '#include "game/keyboard/keys.h"\n#include "engine/engine.h"\n',
        "game/screens.cpp": '#include "game/menu/menu.h"\n#include "game/drums/drums.h"\n',
        "game/odd/thing.h": "",
        "game/app/keys.cpp": '#include "engine/core/internal/key_router.h"\n#include "engine/core/node.h"\n',
        "host/desktop/host.cpp": '#include <engine/core/internal/touch_dispatcher.h>\n',
        "engine/ui/slider.cpp": '#include "engine/core/internal/touch_dispatcher.h"\n'
                                '#include "engine/services/sound/mixer.h"\n',
        "engine/core/internal/key_router.cpp": '#include "engine/core/internal/key_router.h"\n'
                                               '#include "engine/services/sound/mixer.h"\n',
        "host/desktop/main.cpp": '#include <SDL.h>\n#include "engine/backend/sdl/sdl_sound.h"\n'
                                 '#include "game/app/app_shell.h"\n',
    }
    expected = {
        "engine/core/node.h:2: core includes ui (engine/ui/picture.h)",
        "engine/core/director.cpp:1: core includes services (engine/services/texture_cache.h)",
        "engine/core/director.cpp:2: core includes backend sdl (engine/backend/sdl/sdl_renderer.h)",
        "engine/services/files.cpp:2: services includes context (engine/engine.h)",
        "engine/services/mixer.cpp:3: services includes ui (../ui/picture.h)",
        "engine/services/mixer.cpp:4: services includes ui (engine/ui/label.h)",
        "engine/services/mixer.cpp:6: services includes backend (engine/backend/loose.h)",
        "engine/engine.cpp:2: context includes ui (engine/ui/label.h)",
        "engine/ui/label.cpp:2: ui includes backend sdl (engine/backend/sdl/sdl_renderer.h)",
        "engine/backend/sdl/sdl_view.cpp:3: backend sdl includes backend headless"
        " (engine/backend/headless/headless_sound.h)",
        "engine/backend/headless/sound.cpp:1: backend headless includes SDL (SDL2/SDL_audio.h)",
        "engine/backend/headless/sound.cpp:2: backend headless includes context (engine/engine.h)",
        "engine/backend/headless/sound.cpp:3: backend headless includes ui (engine/ui/button.h)",
        "engine/misc/thing.h: not in a known layer (see tests/layers/check_layers.py)",
        "game/menu/menu.cpp:2: game menu includes host (host/desktop/options.h)",
        "game/menu/menu.cpp:3: game menu includes backend sdl (engine/backend/sdl/sdl_sound.h)",
        "game/menu/menu.cpp:4: game menu includes SDL (SDL.h)",
        "game/menu/menu.cpp:6: game menu includes game (game/screens.h)",
        "game/drums/drums.cpp:2: game drums includes game menu (game/menu/menu.h)",
        "game/drums/drums.cpp:3: game drums includes game notation (game/notation/score.h)",
        "game/app/session.cpp:1: game app includes game keyboard (game/keyboard/keys.h)",
        "game/odd/thing.h: not in a known layer (see tests/layers/check_layers.py)",
        "game/app/keys.cpp:1: game app includes an engine internal (engine/core/internal/key_router.h)",
        "host/desktop/host.cpp:1: host includes an engine internal (engine/core/internal/touch_dispatcher.h)",
        "engine/core/internal/key_router.cpp:2: core includes services (engine/services/sound/mixer.h)",
    }
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in tree.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        found = set(problems(root))
    for missing in sorted(expected - found):
        print(f"self-test: not reported: {missing}")
    for extra in sorted(found - expected):
        print(f"self-test: reported wrongly: {extra}")
    if found != expected:
        return 1
    print(f"self-test: all {len(expected)} faults reported, nothing else")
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
        print(f"{len(found)} include(s) against the layers")
        return 1
    print("include arrows: every include points to its own layer or one below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
