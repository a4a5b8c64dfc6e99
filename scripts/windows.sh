#!/usr/bin/env bash
# Builds Tessmark.dll, the stand-in and the test programs for 64-bit Windows with mingw-w64 and runs
# the tests under wine64. Boost.Thread and Lua, which Debian ships for Linux only, are built from
# Debian's source packages, fetched once into build/windows-deps.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/build/windows-deps"
dir="$root/build/windows"
jobs=${TESSMARK_JOBS:-$(nproc)}

# apt-get with a deb-src list and state of its own, so that the machine's apt setup stays as it is.
fetch_sources() {
  local apt="$deps/apt"
  if [[ -d "$deps/boost/libs/thread/src" && -d "$deps/lua/src" ]]; then
    return
  fi
  echo "=== windows: fetch Boost and Lua sources"
  rm -rf "$apt" "$deps/boost" "$deps/lua"
  mkdir -p "$apt/sources" "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/download"
  # The Debian mirrors this machine already uses, as source entries: deb822 stanzas and one-line entries.
  shopt -s nullglob
  local stanzas=(/etc/apt/sources.list.d/*.sources) lines=(/etc/apt/sources.list.d/*.list)
  if [[ -f /etc/apt/sources.list ]]; then lines+=(/etc/apt/sources.list); fi
  awk 'BEGIN { RS = ""; ORS = "\n\n" } /Types:[^\n]*deb/ && /debian/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
    /dev/null "${stanzas[@]}" >"$apt/sources/debian-src.sources"
  sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /dev/null "${lines[@]}" >"$apt/sources/debian-src.list"
  local options=(-qq -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/sources"
                 -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache")
  apt-get "${options[@]}" update
  (cd "$apt/download" && apt-get "${options[@]}" source --download-only boost1.81 lua5.4)

  mkdir -p "$deps/boost" "$deps/lua"
  tar -xf "$apt"/download/boost1.81_*.orig.tar.* -C "$deps/boost" --strip-components=1 --wildcards '*/libs/thread/src'
  tar -xf "$apt"/download/lua5.4_*.orig.tar.* -C "$deps/lua" --strip-components=1 --wildcards '*/src'
  rm -rf "$apt/download"
}

fetch_sources
echo "=== windows: configure and build"
# -O1: this stage checks behaviour, not speed, and -O1 compiles markedly faster than -O3.
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSMARK_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MingwW64.cmake" -DTESSMARK_WINDOWS_DEPS="$deps"
cmake --build "$dir" -j "$jobs"

echo "=== windows: tests under wine64"
# Half as many at once as there are CPUs: each case starts a wine process and its server, and the
# socket tests' bounded waits are meant for a machine that is not saturated. Under wine a socket
# case now and then stalls on a loaded machine (seen: a process that never ended), so a case that
# fails gets one more try, and no case may take more than two minutes (the longest needs 31 s).
ctest --test-dir "$dir" -j "$(( jobs > 1 ? jobs / 2 : 1 ))" --output-on-failure --timeout 120 --repeat until-pass:2
echo "=== windows: done in ${SECONDS} s"
