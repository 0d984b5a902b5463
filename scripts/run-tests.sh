#!/usr/bin/env bash
# Runs the tests of the build folder given. Where some fail, runs those
# again alone and ends the output with their first failures: a log read
# from its end then shows what failed, and whether it failed again.
set -uo pipefail
cd "$1"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -j "$(nproc)" && exit 0
QT_QPA_PLATFORM=offscreen ctest --rerun-failed --output-on-failure --timeout 300 > rerun.log 2>&1
again=$(grep -c -- '\*\*\*Failed\|\*\*\*Timeout\|\*\*\*Exception' rerun.log)
echo
echo "=== The failed tests, run again alone: ${again} failed again. Their first failures (the whole run: $1/rerun.log):"
grep -m 10 -A 10 ': Failure$' rerun.log || tail -n 60 rerun.log
exit 1
