#!/usr/bin/env bash
# Compiles every source of the mod and the stand-in for Windows (syntax only) with mingw-w64,
# against Debian's Boost, fmt and Lua headers, so the Windows side of the portable seam keeps building.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
compiler=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}

# Only the libraries' headers, not the rest of /usr/include, which belongs to glibc.
shim=$(mktemp -d)
trap 'rm -rf "$shim"' EXIT
ln -s /usr/include/boost "$shim/boost"
ln -s /usr/include/fmt "$shim/fmt"
for header in /usr/include/lua5.4/*.h /usr/include/lua5.4/*.hpp; do
  ln -s "$header" "$shim/$(basename "$header")"
done

mapfile -t sources < <(cd "$root" && find Tessmark platform -name '*.cpp' | sort)
failed=0
for source in "${sources[@]}"; do
  if ! "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra \
      -D_WIN32_WINNT=0x0A00 -DWIN32_LEAN_AND_MEAN -DTESSMARK_PLATFORM_BUILDING \
      -isystem "$shim" -I"$root/platform/include" -I"$root/Tessmark" -I"$root" \
      "$root/$source"; then
    echo "FAILED: $source"
    failed=1
  fi
done
echo "checked ${#sources[@]} sources for Windows"
exit "$failed"
