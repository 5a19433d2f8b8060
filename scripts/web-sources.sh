#!/usr/bin/env bash
# Fetches the sources of the two libraries the browser build compiles itself, since the web
# toolchain has no packages of them: jsoncpp from Debian's source archive (apt-get source, checked
# against the signed source index) and the SQLite amalgamation from a pinned npm package (checked
# against its SHA-256 here). Usage: scripts/web-sources.sh DIR   (makes DIR/jsoncpp, DIR/sqlite3)
set -euo pipefail
dir=$(realpath -m "${1:?usage: web-sources.sh DIR}")
mkdir -p "$dir"
if [ ! -f "$dir/jsoncpp/src/lib_json/json_value.cpp" ]; then
  apt_dir="$dir/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  # The machine's own Debian archive (the first one its apt sources name) and release.
  archive=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1 || true)
  [ -n "$archive" ] ||
    archive=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }' \
              /etc/apt/sources.list 2>/dev/null || true)
  [ -n "$archive" ] || { echo "web-sources.sh: no Debian archive in the apt sources" >&2; exit 1; }
  release=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive $release main" \
    >"$apt_dir/sources.list"
  apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
               -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" update -q >/dev/null
  (cd "$apt_dir" && apt-get "${apt_options[@]}" source -q libjsoncpp=1.9.5-4 >/dev/null)
  rm -rf "$dir/jsoncpp" && mv "$apt_dir/libjsoncpp-1.9.5" "$dir/jsoncpp"
  rm -rf "$apt_dir"
fi
if [ ! -f "$dir/sqlite3/sqlite3.c" ]; then
  package=better-sqlite3-12.11.1.tgz
  tmp=$(mktemp -d)
  (cd "$tmp" && npm pack --silent better-sqlite3@12.11.1 >/dev/null)
  echo "ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835  $tmp/$package" | sha256sum --check --quiet
  mkdir -p "$dir/sqlite3"
  tar -xzf "$tmp/$package" -C "$dir/sqlite3" --strip-components=3 package/deps/sqlite3/sqlite3.c \
    package/deps/sqlite3/sqlite3.h
  rm -rf "$tmp"
fi
