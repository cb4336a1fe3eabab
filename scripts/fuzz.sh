#!/usr/bin/env bash
# Builds the keyword engine natively (Linux, clang, libFuzzer, address and
# undefined-behaviour sanitizers), replays the corpus kept in fuzz/corpus as
# regression cases, then fuzzes each target for a bounded time. What the
# fuzzer finds lands in build/fuzz/found-<target>; a crash stops the run.
#   LOWPANE_FUZZ_SECONDS  seconds of fuzzing per target (default: regex 30,
#                         wildcard and decoder 15, about a minute in all)
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/fuzz
mkdir -p "$out"

engine=(src/regex/*.cpp src/keywords/wildcard.cpp src/keywords/keyword_decode.cpp)
flags=(-std=c++17 -O2 -g -Isrc -Ifuzz -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
pids=()
for target in regex wildcard decoder; do
    clang++ "${flags[@]}" "fuzz/${target}_fuzz.cpp" "${engine[@]}" -o "$out/${target}_fuzz" & pids+=($!)
done
# The oracle is the host's own std::wregex, without sanitizers.
clang++ -std=c++17 -O2 fuzz/regex_oracle.cpp -o "$out/regex_oracle" & pids+=($!)
for pid in "${pids[@]}"; do wait "$pid"; done

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1
declare -A longest=([regex]=1600 [wildcard]=700 [decoder]=8192)
declare -A seconds=([regex]=30 [wildcard]=15 [decoder]=15)
for target in regex wildcard decoder; do
    corpus="fuzz/corpus/$target"
    found="$out/found-$target"
    rm -rf "$found"
    mkdir -p "$found"
    echo "== $target: replaying $(ls "$corpus" | wc -l) kept cases"
    "$out/${target}_fuzz" -runs=0 -rss_limit_mb=4096 "$corpus" >"$out/$target-replay.log" 2>&1 || {
        tail -n 40 "$out/$target-replay.log"
        exit 1
    }
    time="${LOWPANE_FUZZ_SECONDS:-${seconds[$target]}}"
    echo "== $target: fuzzing for $time s"
    "$out/${target}_fuzz" -max_total_time="$time" -max_len="${longest[$target]}" -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$out/$target-" -print_final_stats=1 "$found" "$corpus" 2>"$out/$target.log" || {
        tail -n 40 "$out/$target.log"
        exit 1
    }
    grep -E "stat::number_of_executed_units|oracle:" "$out/$target.log" || true
    echo "   new cases: $(ls "$found" | wc -l) (in $found)"
done
