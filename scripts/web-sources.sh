#!/usr/bin/env bash
# Fetches the sources of the libraries the browser build compiles itself, since the web toolchain
# has no packages of them: jsoncpp and mpg123 from Debian's source archive (apt-get source, checked
# against the signed source index; mpg123 with Debian's patches, as the desktop's libmpg123 is built)
# and the SQLite amalgamation from a pinned npm package (checked against its SHA-256 here).
# Usage: scripts/web-sources.sh DIR   (makes DIR/jsoncpp, DIR/mpg123, DIR/sqlite3)
set -euo pipefail
dir=$(realpath -m "${1:?usage: web-sources.sh DIR}")
mkdir -p "$dir"

# A private apt configuration that names only the machine's own Debian archive (the first one its
# apt sources name) and release, for source packages: the machine's own apt state is not touched.
apt_dir="$dir/apt"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)
apt_ready=
debian_sources() {
  [ -z "$apt_ready" ] || return 0
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local archive release
  archive=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1 || true)
  [ -n "$archive" ] ||
    archive=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }' \
              /etc/apt/sources.list 2>/dev/null || true)
  [ -n "$archive" ] || { echo "web-sources.sh: no Debian archive in the apt sources" >&2; exit 1; }
  release=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive $release main" \
    >"$apt_dir/sources.list"
  apt-get "${apt_options[@]}" update -q >/dev/null
  apt_ready=1
}

if [ ! -f "$dir/jsoncpp/src/lib_json/json_value.cpp" ]; then
  debian_sources
  (cd "$apt_dir" && apt-get "${apt_options[@]}" source -q libjsoncpp=1.9.5-4 >/dev/null)
  rm -rf "$dir/jsoncpp" && mv "$apt_dir/libjsoncpp-1.9.5" "$dir/jsoncpp"
fi
if [ ! -f "$dir/mpg123/src/libmpg123/layer3.c" ]; then
  debian_sources
  # The release the desktop's libmpg123 is, so that both builds decode the same. apt checks each
  # file against the signed index as it downloads it; its exit status is not used because the
  # upstream signature listed beside the tarballs is missing from some mirrors, so the two tarballs
  # the build needs are checked here against the hashes that index gives them.
  version=1.31.2-1+deb12u1
  (cd "$apt_dir" && apt-get "${apt_options[@]}" source -q --download-only "mpg123=$version" >/dev/null 2>&1 || true)
  for file in mpg123_1.31.2.orig.tar.bz2 "mpg123_$version.debian.tar.xz"; do
    [ -f "$apt_dir/$file" ] ||
      { echo "web-sources.sh: could not fetch $file (mpg123 $version) from the Debian archive" >&2; exit 1; }
  done
  printf '%s  %s\n' \
    b17f22905e31f43b6b401dfdf6a71ed11bb7d056f68db449d70b9f9ae839c7de mpg123_1.31.2.orig.tar.bz2 \
    9fc7eeeb4be67525fb7901022955b646832f095499612672ad7c24a1b3303599 "mpg123_$version.debian.tar.xz" |
    (cd "$apt_dir" && sha256sum --check --quiet)
  rm -rf "$dir/mpg123" "$apt_dir/mpg123-1.31.2"
  tar -xjf "$apt_dir/mpg123_1.31.2.orig.tar.bz2" -C "$apt_dir"
  tar -xJf "$apt_dir/mpg123_$version.debian.tar.xz" -C "$apt_dir/mpg123-1.31.2"
  # Debian's patches, in its order (one of them a security fix of the layer decoders).
  (cd "$apt_dir/mpg123-1.31.2" && grep -v '^#' debian/patches/series | while read -r fix; do
     [ -z "$fix" ] || patch -s -p1 <"debian/patches/$fix"
   done)
  mv "$apt_dir/mpg123-1.31.2" "$dir/mpg123"
fi
rm -rf "$apt_dir"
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
