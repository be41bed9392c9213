#!/usr/bin/env bash
# Sets up, builds and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec "${TABULON_BUILD_DIR:-build}/bin/tabulon" "$@"
