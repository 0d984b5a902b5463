#!/usr/bin/env bash
# What the test hooks of the program's file layer cost when no fault is
# injected: a start, a save and a closing backup by a build with the hooks
# built in (as the tests build the program) beside the same by a build
# without them (as the program ships), their runs taken in turn in this one
# run so that whatever else the machine does falls on both alike. Each
# figure is the median of the rounds.
#
#   bench/fault_layer.sh [rounds] [slips for the start and save] [slips for the backup]
#                        (7, 20000, 27000: a backup of about 20 MB)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}
slips=${2:-20000}
backup_slips=${3:-27000}

build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRUSOKA_BUILD_BENCH=ON \
    -DMIRUSOKA_BUILD_TESTS=OFF "$@" >/dev/null
  cmake --build "$dir" --target engine_files_bench backup_bench >/dev/null
}
build build-bench
build build-bench-hooks -DCMAKE_CXX_FLAGS=-DMIRUSOKA_TEST_HOOKS

out=$(mktemp -d "${TMPDIR:-/tmp}/fault-layer.XXXXXX")
trap 'rm -rf "$out"' EXIT
for ((i = 0; i < rounds; ++i)); do
  for kind in plain hooks; do
    dir=build-bench
    [ "$kind" = hooks ] && dir=build-bench-hooks
    "$dir/engine_files_bench" "$slips" 1 >>"$out/$kind"
    "$dir/backup_bench" "$backup_slips" 1 >>"$out/$kind"
  done
done

# The figure of the program's layer on the lines that start with the label.
figure() {
  grep -F -- "$2" "$out/$1" | awk -v label="$2" '{
      rest = substr($0, index($0, label) + length(label))
      if (match(rest, /[0-9.]+ ms/)) print substr(rest, RSTART, RLENGTH - 3)
    }' | sort -n |
    awk '{v[NR] = $1} END {print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'
}
printf '%-40s %14s %14s\n' "median of $rounds rounds (ms)" "hooks built in" "no hooks"
for label in "100 starts (program's layer)" "100 saves of 20 lines (program's layer)" \
  "100 saves of one row (program's layer)" "the same, no sync (program's layer)" \
  "one row, no sync (program's layer)" "closing backup (copy, archive, sync)"; do
  printf '%-40s %14s %14s\n' "$label" "$(figure hooks "$label")" "$(figure plain "$label")"
done
