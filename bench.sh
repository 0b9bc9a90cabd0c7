#!/usr/bin/env bash
# Installs what is missing, builds an optimised copy of the program into build-release/ and prints every
# benchmark figure in one table (about a minute). Section names choose parts: ./bench.sh rigctl channels
# (link, rigctl, channels, program). The figures are for reading; nothing here passes or fails.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/tools/deps.sh"
if [ ! -f "$top/build-release/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$top/build-release" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$top/build-release" -j"$(nproc)" --target kv284bench kv284sim
exec "$top/build-release/bin/kv284bench" "$@"
