#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: normally, then under the sanitizers,
# then the fuzz targets.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/tools/deps.sh"
# Every source in the checked-in style: a difference fails the run before anything is built.
(cd "$top" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror)
# Program code never waits on the encoder or anything else: no sleep, pause, processEvents or nested loop.
"$top/tools/check-no-waiting.sh"
"$top/tools/build.sh"
cd "$top/build"
ctest --output-on-failure --timeout 600 "$@"

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer: any finding fails its test.
cd "$top"
[ -f build-asan/CMakeCache.txt ] || cmake --preset asan
cmake --build --preset asan -j"$(nproc)"
ctest --preset asan "$@"

# Every fuzz target for a short, bounded time from its committed corpus (clang-14 and libFuzzer). A run
# for a few chosen tests (arguments given) leaves them out.
if [ $# -eq 0 ]; then
    [ -f build-fuzz/CMakeCache.txt ] || cmake --preset fuzz
    cmake --build --preset fuzz -j"$(nproc)"
    fuzz/run.sh 20
fi
