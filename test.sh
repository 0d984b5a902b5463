#!/usr/bin/env bash
# Installs what the build and the tests need (when missing), builds with the
# tests and runs them: the tests under a real window manager too, which
# start an X server and openbox of their own and drive them with xdotool.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh --tests xvfb xauth openbox xdotool x11-utils
# The benchmarks are built too (never run here), so that none falls behind
# the code it times.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIRUSOKA_BUILD_TESTS=ON -DMIRUSOKA_BUILD_BENCH=ON
cmake --build build-test
./scripts/run-tests.sh build-test
