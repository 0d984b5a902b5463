#!/usr/bin/env bash
# Builds the fuzzers with clang and runs each for the given number of seconds
# (default 60), starting from its seeds in fuzz/corpus/<target>/ (every
# target has a folder there, which is how it is found). As many run at once
# as the machine has cores, each for its full time, and each one's output is
# shown once it ends. New inputs go to build-fuzz/corpus/, a crash to
# build-fuzz/crash-*; the script fails when a fuzzer fails.
set -euo pipefail
seconds=${1:-60}
cd "$(dirname "$0")/.."
./scripts/install-deps.sh clang-14 libclang-rt-14-dev
CC=clang-14 CXX=clang++-14 cmake -S fuzz -B build-fuzz -G Ninja
cmake --build build-fuzz
mkdir -p build-fuzz/logs
jobs=$(nproc)

run_one() {
  local target=$1 work=build-fuzz/corpus/$1
  mkdir -p "$work"
  if "build-fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix=build-fuzz/ "$work" "fuzz/corpus/$target" > "build-fuzz/logs/$target.log" 2>&1; then
    echo "== fuzz_$target for ${seconds}s: passed"
  else
    echo "== fuzz_$target for ${seconds}s: FAILED"
    cat "build-fuzz/logs/$target.log"
    touch "build-fuzz/logs/$target.failed"
  fi
}

rm -f build-fuzz/logs/*.failed
for seeds in fuzz/corpus/*/; do
  # A free core before the next one starts.
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  run_one "$(basename "$seeds")" &
done
wait
if compgen -G "build-fuzz/logs/*.failed" > /dev/null; then
  exit 1
fi
exit 0
