#!/usr/bin/env bash
# Installs what the build and the tests need, when it is missing (Debian).
# Usage: scripts/deps.sh [fuzz | difftest | reference]
set -eu
need=(cmake g++ ninja-build libgtest-dev libbenchmark-dev binutils-m68hc1x gcc qt6-base-dev llvm poppler-utils)
# The debugger's screen tests: an X server of their own, a window manager,
# typed keys and screenshots (xprop tells when the window manager is up).
need+=(xvfb openbox xdotool imagemagick x11-utils)
if [ "${1:-}" = fuzz ]; then need+=(clang libclang-rt-14-dev); fi
if [ "${1:-}" = difftest ]; then need+=(csmith); fi
if [ "${1:-}" = reference ]; then need+=(csmith gcc-avr avr-libc simavr); fi
missing=()
for p in "${need[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
