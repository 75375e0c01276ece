#!/usr/bin/env bash
# Builds the release program, lays out its program folder (the install step
# makes the knowledge base there when it has none) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure_deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target TalvoWQFolder
exec "$build/TalvoWQ/TalvoWQ" "$@"
