#!/usr/bin/env bash
# Installs what building and testing need, with apt-get; packages already present are skipped.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config curl
  libboost1.81-dev libboost-json1.81-dev libboost-thread1.81-dev libboost-system1.81-dev
  libfmt-dev liblua5.4-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix wine64 xz-utils
  clang-14 libclang-rt-14-dev
)
if [[ "${1:-}" == "--with-bench" ]]; then
  packages+=(wrk nginx)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
