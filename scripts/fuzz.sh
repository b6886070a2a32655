#!/usr/bin/env bash
# Builds one libFuzzer target of tests/fuzz with clang and runs it: scripts/fuzz.sh TARGET SECONDS
# Targets: projectfile, package, pdflinks, manifest. The corpus grows in build-fuzz/fuzz/corpus/,
# inputs that fail land in build-fuzz/fuzz/crashes/ and the script then exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
TARGET=${1:?usage: scripts/fuzz.sh TARGET SECONDS}
SECS=${2:-60}
BUILD=$(realpath -m "${QB_FUZZ_BUILD_DIR:-build-fuzz}")
# A tree configured before (for instance the test script's sanitizer tree, which has the fuzz
# targets too) is built as it is.
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_FUZZ=ON \
          -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
grep -q '^QB_FUZZ:BOOL=ON' "$BUILD/CMakeCache.txt" || { echo "$BUILD is not a fuzzing tree" >&2; exit 2; }
# QB_FUZZ_BUILT=1: the caller built the targets already (and may run several of them at once,
# which must not start builds of one tree side by side).
[ "${QB_FUZZ_BUILT:-}" = 1 ] || cmake --build "$BUILD" --target "fuzz_$TARGET" -j "${QB_FUZZ_JOBS:-2}" >/dev/null
corpus=$BUILD/fuzz/corpus/$TARGET
seeds=$BUILD/fuzz/seeds/$TARGET
crashes=$BUILD/fuzz/crashes/$TARGET/
mkdir -p "$corpus" "$crashes"
python3 tests/fuzz/make_seeds.py "$TARGET" "$seeds"
export HOME=$BUILD/fuzz/home TMPDIR=$BUILD/fuzz/home/tmp QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
mkdir -p "$TMPDIR"
# Leaks are reported at exit of each run; the deep-input limit keeps recursion within the stack.
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
"$BUILD/fuzz/fuzz_$TARGET" -max_total_time="$SECS" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$crashes" "$corpus" "$seeds"
