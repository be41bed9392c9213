#!/usr/bin/env bash
# The benchmarks on a large table on a PostgreSQL server of their own, each
# beside the same table in a SQLite file, measured in turns in one run.
#
#   bash bench/server.sh [--rows N] [--repeats R]     (defaults 1,000,000 and 5)
#
# Builds the benchmarks in build/ (BUILD_DIR names another folder), starts a
# server with scripts/pgserver.sh in a temporary folder, has bench_tables make
# the table "fish" of the sample's shape with its primary key in a SQLite file
# and on the server (the server's table analysed, as a server's tables are),
# then runs on both: bench_tables (the data set), bench_grid (the grid), the
# road (Preview pressed to the first page drawn) and
# bench_report (production alone, then stopping a production). The server is
# stopped by its pid and the folder removed whatever happens.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
rows=1000000
repeats=5
while [ $# -gt 0 ]; do
  case "$1" in
    --rows) rows=$2; shift 2 ;;
    --repeats) repeats=$2; shift 2 ;;
    *) echo "usage: $0 [--rows N] [--repeats R]" >&2; exit 2 ;;
  esac
done

[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build"
cmake --build "$build" --target bench_tables bench_grid bench_road bench_report

work=$(mktemp -d /tmp/tabulon-bench-server.XXXXXX)
chmod 755 "$work" # the server may run as another user (scripts/pgserver.sh)
pg="$work/pg"
cleanup() {
  bash "$top/scripts/pgserver.sh" stop "$pg" || true
  rm -rf "$work"
}
trap cleanup EXIT
bash "$top/scripts/pgserver.sh" start "$pg"
# shellcheck disable=SC1091
source "$pg/env"
export QT_QPA_PLATFORM=offscreen

echo "== data set (makes both tables)"
"$build/bench/data/bench_tables" --rows "$rows" --repeats "$repeats" --keep "$work/tables"
sqlite="$work/tables/fish$rows.db?table=fish"
server="$TABULON_TEST_PG?table=fish"

echo "== grid: open, Ctrl+End, scroll bar at the bottom and the middle"
"$build/bench/grid/bench_grid" --repeats "$repeats" --table "$sqlite" --table "$server"
echo "== road: Preview pressed to the first page drawn"
"$build/bench/road/bench_road" --preview-only --load 0 --runs "$repeats" --table "$sqlite" --table "$server"
echo "== report engine: production"
"$build/bench/report/bench_report" --production-only --table "$sqlite" --table "$server"
echo "== report engine: stopping a production"
"$build/bench/report/bench_report" --stop --rounds "$repeats" --table "$sqlite" --table "$server"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
