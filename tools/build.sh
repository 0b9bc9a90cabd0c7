#!/usr/bin/env bash
# Configures (once) and builds the project into build/ through the "default" preset: warnings are errors.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if [ ! -f build/CMakeCache.txt ]; then
    cmake --preset default
fi
cmake --build --preset default -j"$(nproc)"
