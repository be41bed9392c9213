#!/usr/bin/env bash
# Sets up, builds and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
# Test-only tools: pdftotext for checking exported and printed PDFs,
# CUPS with the PDF back end as a real print queue.
bash scripts/setup.sh poppler-utils cups printer-driver-cups-pdf
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
cd "${TABULON_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" "$@"
