#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test. With --sanitize (or
# CI=true) the tests also run in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
sanitize=0
[ "${CI:-}" = "true" ] && sanitize=1
for a in "$@"; do [ "$a" = "--sanitize" ] && sanitize=1; done

bash "$here/scripts/setup.sh"
jobs=$(nproc)

bash "$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$here/build" && ctest --output-on-failure -j "$jobs" --timeout 600)

if [ "$sanitize" = 1 ]; then
  bash "$here/scripts/build.sh" "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DPLUMWICK_SANITIZE=ON -DPLUMWICK_BENCH=OFF
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  (cd "$here/build-asan" && ctest --output-on-failure -j "$jobs" --timeout 900)
fi
