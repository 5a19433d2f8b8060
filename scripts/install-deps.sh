#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the game need, when missing.
# Uses sudo when not run as root. Usage: scripts/install-deps.sh [run|test|web]
# (web: only what the browser build needs, for scripts/build-web.sh)
set -euo pipefail
mode=${1:-test}

# the browser build (emscripten, stb's pictures and fonts); npm fetches the SQLite sources the web
# build compiles, and patch, bzip2 and xz unpack Debian's mpg123 source
web_packages=(cmake make python3 emscripten libstb-dev patch bzip2 xz-utils)
command -v npm >/dev/null || web_packages+=(npm)

packages=(
  cmake g++ make pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
  libmpg123-dev libvorbis-dev
  libsqlite3-dev libjsoncpp-dev
  libcurl4-openssl-dev
  librtmidi-dev libasound2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
if [ "$mode" = web ]; then
  packages=("${web_packages[@]}")
elif [ "$mode" = test ]; then
  # window tests under a virtual X server, the fuzzer (clang with libFuzzer), the format check, the
  # man page, the validators of the desktop entry and the AppStream entry, the Debian package's
  # dependencies (dpkg-shlibdeps), the score site on a web server of its own
  packages+=(xvfb xauth xdotool clang libclang-rt-14-dev python3 clang-format help2man desktop-file-utils
             appstream dpkg-dev nginx)
  # the browser build and its test in headless Chromium driven by selenium
  packages+=("${web_packages[@]}" chromium chromium-driver python3-selenium)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
# sudo resets the environment: hand the non-interactive front end to apt-get itself.
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
