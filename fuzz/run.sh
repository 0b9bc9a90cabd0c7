#!/usr/bin/env bash
# Runs every fuzz target for a bounded time from its committed corpus and fails on the first finding.
#   fuzz/run.sh [SECONDS] [TARGET...]      (default: 20 s each, every target)
# The targets come from the "fuzz" preset's build folder, build-fuzz/. New inputs go to a scratch corpus
# there, never into fuzz/corpus/; a crashing input is kept in build-fuzz/fuzz-findings/ for a regression case.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_rigctl fuzz_statusreply fuzz_replyreader fuzz_config fuzz_channellines fuzz_channelreply)
    targets+=(fuzz_channelcsv fuzz_bandcsv fuzz_allowlist fuzz_serveraddress fuzz_linktrace fuzz_commandline)
    targets+=(fuzz_labels fuzz_channeldraft)
fi
build="$top/build-fuzz"
findings="$build/fuzz-findings"
mkdir -p "$findings"

# Symbolized stack traces in a finding's report.
if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
    export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi

passed=0
failed=0
for target in "${targets[@]}"; do
    scratch="$build/fuzz-scratch/$target"
    log="$build/fuzz-logs/$target.log"
    rm -rf "$scratch"
    mkdir -p "$scratch" "$(dirname "$log")"
    # -timeout: an input that takes longer than this is a hang. -rss_limit_mb: memory that grows without
    # bound is a finding too. Inputs stay small: every parser here reads lines or small files.
    if "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
        -print_final_stats=1 -artifact_prefix="$findings/$target-" "$scratch" "$top/fuzz/corpus/$target" \
        >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
        echo "$target: $runs runs in ${seconds} s, $coverage, no finding"
        passed=$((passed + 1))
    else
        echo "$target: FINDING (log $log, input in $findings/)"
        grep -E 'ERROR|runtime error|SUMMARY|#[0-9]+ .* in ' "$log" | head -30
        failed=$((failed + 1))
    fi
done
echo "fuzz: $passed passed, $failed failed"
[ $failed -eq 0 ]
