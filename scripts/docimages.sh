#!/usr/bin/env bash
# Makes the pictures of the user guide (docs/images) on the sample table:
# builds the docimages tool and runs it offscreen, in an empty folder of its
# own so that no prsetup.ini of the working folder changes what they show.
#
#   bash scripts/docimages.sh [build-dir] [out-dir]     # build, docs/images by default
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-${TABULON_BUILD_DIR:-build}}
out=${2:-$root/docs/images}
case $out in /*) ;; *) out=$root/$out ;; esac
case $build in /*) ;; *) build=$root/$build ;; esac

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build"
fi
cmake --build "$build" --target docimages -j"${TABULON_JOBS:-2}"

work=$(mktemp -d "${TMPDIR:-/tmp}/tabulon-docimages.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
mkdir -p "$out"
cd "$work"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" "$build/tools/docimages/docimages" "$out"
