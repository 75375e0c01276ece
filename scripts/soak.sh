#!/usr/bin/env bash
# The whole suite of ./test.sh with the long randomised and multi-process
# tests at their full size (ADL_SOAK=1; see tests/support/soak.h), which
# ./test.sh runs at a size that reaches the same paths in far less time.
# Arguments go to ctest, as for ./test.sh: scripts/soak.sh -R 'PPM|BTreeModel'
# (-R RandomSQLDifferential runs the random SQL statements of 1000 seeds alone;
# ADL_SQL_SEED=N replays one of them).
set -euo pipefail
cd "$(dirname "$0")/.."
ADL_SOAK=1 exec ./test.sh --timeout 14400 "$@"
