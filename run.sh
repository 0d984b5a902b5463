#!/usr/bin/env bash
# Installs what the build needs (when missing), builds a Release and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRUSOKA_BUILD_TESTS=OFF
cmake --build build --target mirusoka
exec ./build/mirusoka "$@"
