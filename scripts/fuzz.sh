#!/usr/bin/env bash
# Builds the fuzz targets with clang 19 and libFuzzer and runs one target, or
# all of them one after another, for the given number of seconds each:
#   scripts/fuzz.sh <target|all> <seconds>
# Targets are named in fuzz/fuzz_targets.h (ppm_decompress, format, ...).
# Each run starts from the committed seed corpus (fuzz/corpus/<target>) and
# keeps what it learns in build/fuzz/corpus/<target>; findings land in
# build/fuzz/findings/<target>. A finding, once fixed, goes into
# fuzz/reproducers/<target>/, which ./test.sh replays.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 2 ]; then
  echo "usage: $0 <target|all> <seconds>" >&2
  exit 2
fi
which_target=$1
seconds=$2

# clang 19 and its runtime (libFuzzer) from the Debian packages.
if ! command -v clang++-19 >/dev/null 2>&1 || ! dpkg -s libclang-rt-19-dev >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); elif command -v sudo >/dev/null 2>&1; then sudo=(sudo); else
    echo "clang-19 and libclang-rt-19-dev are missing, and neither root nor sudo to install them." >&2
    exit 1
  fi
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y clang-19 libclang-rt-19-dev
fi
scripts/ensure_deps.sh

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-19 \
      -DADL_FUZZ=ON -DADL_BUILD_TESTS=OFF -DADL_BUILD_BENCH=OFF >/dev/null

all_targets=$(sed -n 's/^ *{"\([a-z0-9_]*\)", Fuzz[A-Za-z0-9]*},.*/\1/p' fuzz/fuzz_targets.h)
if [ "$which_target" = all ]; then
  targets=$all_targets
elif grep -qx "$which_target" <<<"$all_targets"; then
  targets=$which_target
else
  echo "unknown target '$which_target'; one of: all" $all_targets >&2
  exit 2
fi

status=0
for target in $targets; do
  cmake --build "$build" -j 4 --target "fuzz-$target"
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  echo "== $target: $seconds s"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/fuzz-$target" -max_total_time="$seconds" -rss_limit_mb=4096 -malloc_limit_mb=2048 \
    -timeout=30 -print_final_stats=1 -artifact_prefix="$build/findings/$target/" \
    "$build/corpus/$target" "fuzz/corpus/$target" || status=1
done
exit $status
