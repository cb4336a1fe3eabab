#!/usr/bin/env bash
# Builds Lowpane for 64-bit and 32-bit Windows, packs both release archives,
# runs every test of both builds under Wine and the headless demo of
# scripts/run.sh, then the benchmarks under Wine and the screenshots. ctest runs the test cases in lanes, each with its own Xvfb
# display and Wine prefix; the demo has a lane of its own.
#   LOWPANE_TEST_LANES  lanes per build (default: from the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# A case mostly waits for Wine, so a lane needs well under a core; cases
# that time clicks still pass with one lane more than cores. With 8 cores
# or more both builds' suites and the fuzz run go side by side, half the
# cores' worth of lanes each: the longest case (two minutes) sets the
# suites' time then, and more lanes only slow it down.
cores="$(nproc)"
together=0
pch=ON
if [ "$cores" -ge 8 ]; then
    together=1
    pch=OFF
    lanes="${LOWPANE_TEST_LANES:-$((cores / 2))}"
else
    lanes="${LOWPANE_TEST_LANES:-$((cores + 1))}"
fi
# The Windows 10 and the 144 dpi pools have two lanes each.
jobs=$((lanes + 4))

for arch in x64 x86; do
    cmake --preset "$arch" -DLOWPANE_TEST_LANES="$lanes" -DLOWPANE_TEST_PCH="$pch" >/dev/null
done

# The lanes' Wine servers and displays end with the command; the next run
# makes new ones. A server would otherwise linger for its last half minute.
# Each server takes most of a second to end: all at once.
stop_lanes() {
    local prefix file pid stopping=()
    for prefix in build/x64/wine/prefix-* build/x86/wine/prefix-*; do
        [ -d "$prefix" ] || continue
        WINEPREFIX="$(cd "$prefix" && pwd)" wineserver -k </dev/null >/dev/null 2>&1 &
        stopping+=($!)
    done
    for pid in "${stopping[@]}"; do wait "$pid" || true; done
    for file in build/x64/wine/display-*.pid build/x86/wine/display-*.pid; do
        [ -f "$file" ] || continue
        pid="$(cat "$file")"
        if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
            kill "$pid" 2>/dev/null || true
        fi
        rm -f "$file"
    done
}
# An early exit waits for the demo, which ends its own display.
demo=""
finish() {
    if [ -n "$demo" ]; then wait "$demo" 2>/dev/null || true; fi
    stop_lanes
}
trap finish EXIT

# The template prefixes (several seconds each) are made while the build runs.
prepare_log=build/prepare-prefixes.log
(
    for kind in "win7 96" "win10 96" "win7 144"; do
        set -- $kind
        LOWPANE_WINE_LANE="prepare-$1-$2" LOWPANE_WINDOWS_VERSION=$1 LOWPANE_WINE_DPI=$2 \
            build/x64/wine-run.sh cmd.exe /c exit &
    done
    wait
) </dev/null >"$prepare_log" 2>&1 &
prepare=$!

cmake --build --preset x64
cmake --build --preset x86
echo "test: both builds done after $SECONDS s"

scripts/check-release.sh
# The engine's figures built natively, as the README's bench-native command
# gives them: a few seconds, and the command cannot break unseen.
scripts/bench-native.sh
echo "test: native benchmark done after $SECONDS s"
wait "$prepare" || { cat "$prepare_log"; exit 1; }

# The headless demo of scripts/run.sh, in a lane and display of its own,
# beside the fuzz run and the suites: it mostly waits for Wine, and takes
# about half a minute. Its output comes whole once the suites are done.
demo_log=build/demo.log
scripts/demo.sh build/x64 </dev/null >"$demo_log" 2>&1 &
demo=$!

# Each suite's output also lands in build/test-<arch>.log. Side by side,
# each line carries the suite's name and the fuzz run's output comes whole
# once it is done.
suite() {
    local arch="$1" label="$2"
    if [ "$label" = 1 ]; then
        ctest --preset "$arch" -j "$jobs" 2>&1 | tee "build/test-$arch.log" | sed -u "s/^/[$arch] /"
    else
        ctest --preset "$arch" -j "$jobs" 2>&1 | tee "build/test-$arch.log"
    fi
    return "${PIPESTATUS[0]}"
}
status=0
if [ "$together" = 0 ]; then
    scripts/fuzz.sh
    echo "test: fuzz run done after $SECONDS s"
    suite x64 0 || status=1
    echo "test: x64 suite done after $SECONDS s"
    # The 32-bit programs as the win32 archive ships them: pointer and
    # structure sizes differ there.
    suite x86 0 || status=1
    echo "test: x86 suite done after $SECONDS s"
else
    fuzz_log=build/fuzz.log
    scripts/fuzz.sh >"$fuzz_log" 2>&1 &
    fuzz=$!
    suite x64 1 &
    x64=$!
    suite x86 1 &
    x86=$!
    wait "$x64" || status=1
    wait "$x86" || status=1
    echo "test: both suites done after $SECONDS s"
    fuzz_status=0
    wait "$fuzz" || fuzz_status=1
    cat "$fuzz_log"
    echo "test: fuzz run done after $SECONDS s"
    if [ "$fuzz_status" != 0 ]; then
        echo "test: the fuzz run failed (see above)"
        status=1
    fi
fi

demo_status=0
wait "$demo" || demo_status=1
demo=""
cat "$demo_log"
echo "test: demo done after $SECONDS s"
if [ "$demo_status" != 0 ]; then
    echo "test: the demo failed (see above)"
    status=1
fi

# The README's other commands that need Wine, so none breaks unseen: each
# benchmark under Wine (its figures in build/bench-<name>.log), then the
# screenshots. After the suites, so that neither slows the other.
extras_result=ok
for bench in build/x64/bin/*_bench.exe; do
    name="$(basename "$bench" .exe)"
    if ! build/x64/wine-run.sh "$bench" </dev/null >"build/bench-$name.log" 2>&1; then
        echo "test: the benchmark $name failed (build/bench-$name.log):"
        tail -n 20 "build/bench-$name.log"
        extras_result=FAILED
    fi
done
echo "test: benchmarks under Wine done after $SECONDS s"
if ! tools/screenshots.sh build/x64 </dev/null >build/screenshots.log 2>&1; then
    echo "test: the screenshots failed (build/screenshots.log):"
    tail -n 20 build/screenshots.log
    extras_result=FAILED
fi
echo "test: screenshots done after $SECONDS s"
if [ "$extras_result" != ok ]; then
    status=1
fi

# One closing line for both suites, as ctest gives for one.
passed=0
failed=0
for label in x64 x86; do
    summary="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "build/test-$label.log" | tail -n 1)"
    if [ -z "$summary" ]; then
        echo "test: the $label suite gave no result"
        status=1
        continue
    fi
    total="$(echo "$summary" | sed -E 's/.* out of ([0-9]+).*/\1/')"
    bad="$(echo "$summary" | sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/')"
    passed=$((passed + total - bad))
    failed=$((failed + bad))
done
demo_result=ok
if [ "$demo_status" != 0 ]; then demo_result=FAILED; fi
echo "tests: $passed passed, $failed failed; demo: $demo_result; benchmarks and screenshots: $extras_result"
exit "$status"
