#!/usr/bin/env bash
# Makes the RS274/NGC interpreter `rs274` of Debian's linuxcnc-uspace package
# available to the tests, which run the programs Morv writes through it as an
# outside check. Usage: scripts/rs274.sh [DIR]   (default: build/rs274)
#
# When DIR/usr/bin/rs274 is not there yet, the package is fetched with
# `apt-get download` (after `apt-get update` when the first try fails) and
# unpacked with `dpkg -x` into DIR; nothing is installed into the system.
# Then the interpreter is run once on a small program to check that it works.
#
# Exit status: 0 the interpreter runs; 2 the package cannot be had (no
# registry reachable): the interpreter tests then skip with a message;
# 1 the package is there but the interpreter does not run (a missing
# library: see scripts/deps.sh).
#
# What the unpacked interpreter needs (linuxcnc-uspace 2.9 of Debian 12):
# - LD_LIBRARY_PATH=DIR/usr/lib: its own librs274, libnml, liblinuxcnchal,
#   liblinuxcncini, libpyplugin and libtooldata live there. Everything else
#   comes from the system; libboost-python1.74.0 is the one system package
#   it needs beyond a plain Debian (scripts/deps.sh installs it).
# - `-g` (batch mode): without it, it asks on stdin what to do.
# - `-t TABLE`: without it, it reads the tool table of the package's sample
#   configuration by an absolute path under /usr/share/doc and fails when it
#   is missing. Without an INI file (`-i`) the table's diameters are read in
#   inches, whatever G20/G21 the program chooses.
# - It writes HOME/.tool.mmap; the tests point HOME at a folder of their own.
# - Output: the canonical machining calls on stdout, one a line, as
#   "   15 N..... STRAIGHT_FEED(x, y, z, a, b, c)", "ARC_FEED(end1, end2,
#   centre1, centre2, rotation, z, a, b, c)" (rotation -1 clockwise, +1
#   counter-clockwise), "SELECT_TOOL(n)" then "CHANGE_TOOL(row)" (the row
#   of the tool table, not the tool number), "USE_LENGTH_UNITS(CANON_UNITS_MM)"
#   and so on. Cutter compensation is done by the interpreter: the moves are
#   the tool centre's, and "COMMENT(interpreter: cutter radius compensation
#   on left)" and "... off" mark where it is switched. An error stops it: the message and the offending program line
#   go to stderr and the exit status is 1 (a canned-cycle error such as
#   "Negative or zero q value used" is reported on stderr with status 0).
set -uo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/rs274}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
bin=$dir/usr/bin/rs274

if [ ! -x "$bin" ]; then
  echo "rs274: fetching Debian's linuxcnc-uspace into $dir"
  dl=$(mktemp -d)
  trap 'rm -rf "$dl"' EXIT
  fetch() { (cd "$dl" && apt-get download -q linuxcnc-uspace >/dev/null 2>&1); }
  if ! fetch; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo -n"; fi
    $SUDO apt-get update -qq >/dev/null 2>&1
    if ! fetch; then
      echo "rs274: the package linuxcnc-uspace cannot be had; the interpreter tests will be skipped" >&2
      exit 2
    fi
  fi
  # The download belongs to _apt when apt-get runs as root: read it as is.
  deb=$(ls "$dl"/linuxcnc-uspace_*.deb 2>/dev/null | head -n 1)
  if [ -z "$deb" ] || ! dpkg -x "$deb" "$dir"; then
    echo "rs274: could not unpack the linuxcnc-uspace package" >&2
    exit 2
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work" "${dl:-}"' EXIT
printf 'T1 P1 D0.125 Z0 ;check\n' >"$work/tool.tbl"
printf 'G21 G17 G90\nM06 T1\nG00 X1 Y1\nG01 X2 F100\nM30\n' >"$work/check.ngc"
if ! out=$(cd "$work" && HOME="$work" LD_LIBRARY_PATH="$dir/usr/lib" "$bin" -t tool.tbl -g check.ngc 2>&1) ||
   ! grep -q 'STRAIGHT_FEED(2.0000, 1.0000' <<<"$out"; then
  echo "rs274: the interpreter in $dir does not run:" >&2
  echo "$out" | tail -n 5 >&2
  exit 1
fi
echo "rs274: $bin runs"
