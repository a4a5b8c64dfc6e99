#!/usr/bin/env bash
# Installs what is missing, builds the mod and the host, and starts the host with the demo
# scenario: the management API listens on port 5000, or on MOD_MANAGEMENT_PORT when set.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

dir="$root/build/release"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSMARK_BUILD_TESTS=OFF
cmake --build "$dir" -j "$(nproc)" --target tessmark-host Tessmark
exec "$dir/tessmark-host" "$@"
