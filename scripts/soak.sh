#!/usr/bin/env bash
# The whole suite of ./test.sh with the long randomised and multi-process
# tests at their full size (ADL_SOAK=1; see tests/support/soak.h), which
# ./test.sh runs at a size that reaches the same paths in far less time.
# Arguments go to ctest, as for ./test.sh: scripts/soak.sh -R 'PPM|BTreeModel'
set -euo pipefail
cd "$(dirname "$0")/.."
ADL_SOAK=1 exec ./test.sh --timeout 14400 "$@"
