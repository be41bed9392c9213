#!/usr/bin/env bash
# Sets up, builds and runs every test headless. Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# Test-only tools: pdftotext for checking exported and printed PDFs,
# CUPS with the PDF back end as a real print queue; a PostgreSQL 15 server
# and Qt's driver for it, for the tests of tables on a server.
# desktop-file-validate checks the desktop entry; doxygen builds the API
# reference, which must document every public member.
# Under CI a compiler warning fails the build.
if [ "${CI:-}" = true ]; then
  export TABULON_CMAKE_ARGS="${TABULON_CMAKE_ARGS:-} -DTABULON_WERROR=ON"
fi
bash scripts/setup.sh poppler-utils cups printer-driver-cups-pdf desktop-file-utils doxygen --optional postgresql-15 libqt6sql6-psql
cmake --build "${TABULON_BUILD_DIR:-build}" --target docs
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"

# The tests' own PostgreSQL server, in a temporary folder, stopped by its pid
# (and the folder removed) however the tests end. Without the server's
# programs its tests skip and say why; under CI they must run.
if why=$(bash scripts/pgserver.sh available); then
  pg_dir=$(mktemp -d "${TMPDIR:-/tmp}/tabulon-pg.XXXXXX")
  trap 'bash "$root/scripts/pgserver.sh" stop "$pg_dir"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  bash scripts/pgserver.sh start "$pg_dir"
  # shellcheck source=/dev/null
  source "$pg_dir/env"
elif [ "${CI:-}" = true ]; then
  echo "The PostgreSQL tests cannot run: $why" >&2
  exit 1
else
  echo "The PostgreSQL tests will skip: $why"
fi

cd "${TABULON_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" "$@"
