#!/usr/bin/env bash
# Installs what is needed, builds the program and its module (not the tests
# or benchmarks), and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$(nproc)" --target plumwick app
exec "$here/build/plumwick" "$@"
