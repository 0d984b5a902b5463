#!/usr/bin/env bash
# Builds the fuzzers with clang and runs each for the given number of seconds
# (default 60), starting from its seeds in fuzz/corpus/<target>/ (every
# target has a folder there, which is how it is found). New inputs go to
# build-fuzz/corpus/, a crash to build-fuzz/crash-*; the script fails when a
# fuzzer fails.
set -euo pipefail
seconds=${1:-60}
cd "$(dirname "$0")/.."
./scripts/install-deps.sh clang-14 libclang-rt-14-dev
CC=clang-14 CXX=clang++-14 cmake -S fuzz -B build-fuzz -G Ninja
cmake --build build-fuzz
status=0
for seeds in fuzz/corpus/*/; do
  target=$(basename "$seeds")
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  echo "== fuzz_$target for ${seconds}s"
  "build-fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ "$work" "fuzz/corpus/$target" || status=1
done
exit $status
