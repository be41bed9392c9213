#!/bin/sh
# Screenshot of the preview window under a virtual X server:
#   bench/preview/screenshot.sh <build dir> <table.db> <out.png> [previewshot options]
set -e
build=$1; table=$2; out=$3; shift 3
export SHOT_OUT="$out"
xvfb-run -a -s "-screen 0 1280x900x24" sh -c '
  "$@" --quit-after 6000 &
  pid=$!
  sleep 4
  import -window root "$SHOT_OUT"
  wait $pid
' sh "$build/bench/preview/previewshot" "$table" "$@"
