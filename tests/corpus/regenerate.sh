#!/usr/bin/env bash
# Records the output corpus anew from the code as it stands, for a change that
# is meant to alter output. Every case runs twice; output that differs between
# the two runs is refused. Review the change with git diff before committing.
#
#   tests/corpus/regenerate.sh [build-dir]     (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
cmake --build "$build" --target tst_corpus
(cd "$build" && TABULON_CORPUS_UPDATE=1 ctest -R '^tst_corpus$' --output-on-failure)
git -C "$root" status --short -- tests/corpus/expected
