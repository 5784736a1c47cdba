#!/usr/bin/env bash
# Installs the Debian packages Morv needs to build, test and run, when missing.
set -euo pipefail
pkgs=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev libqt6opengl6-dev qt6-qpa-plugins fonts-dejavu-core libgl-dev libglu1-mesa-dev freeglut3-dev libgl1-mesa-dri
  libsqlite3-dev libfreetype-dev libfontconfig-dev nlohmann-json3-dev libpugixml-dev
  libdxflib-dev python3-ezdxf libboost-python1.74.0
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth python3
  libssl3
)
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
