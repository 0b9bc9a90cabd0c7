#!/usr/bin/env bash
# Installs what is missing, builds an optimised copy of the program into build-release/ and prints every
# benchmark figure in one table (about a minute). Section names choose parts: ./bench.sh rigctl channels
# (link, rigctl, channels, program, unplug, radio; soak, a day of use, runs only when named:
# ./bench.sh soak --soak-seconds 3600). The figures are for reading; nothing here passes or fails.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/tools/deps.sh"
cd "$top"
if [ ! -f build-release/CMakeCache.txt ]; then
    cmake --preset release
fi
cmake --build --preset release -j"$(nproc)"
exec "$top/build-release/bin/kv284bench" "$@"
