#!/usr/bin/env bash
# Installs the packages, builds and runs every test through CTest, then runs the whole suite a
# second time under the sanitizers and each fuzz target for a few seconds.
#
# The sanitizer run and the fuzz targets share one clang tree (address, undefined behaviour and
# leak checks, with the fuzzer's coverage hooks), so the libraries are compiled twice, not three
# times; its compiles start while the first suite runs, which leaves a core idle much of the time.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each phase's time goes to the output, so a slow run shows where its minutes went.
started=$SECONDS
phase() { echo "== $1 took $((SECONDS - started)) s" >&2; started=$SECONDS; }
bash scripts/install-deps.sh --test
phase "installing the packages"
bash scripts/build.sh
phase "the build"
BUILD=${QB_BUILD_DIR:-build}
ASAN=${QB_ASAN_BUILD_DIR:-build-asan}
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# tests/lsan.supp names the only leaks let through: those of system libraries.
cmake -S . -B "$ASAN" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
      -DQB_SANITIZE=ON -DQB_FUZZ=ON -DQB_BENCH=OFF "${launcher[@]}" >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Started first: the sanitizer tree's compiles fill the time the suite spends waiting on its
# children (Ghostscript, the JDK tools, the browser).
nice -n 5 cmake --build "$ASAN" -j "$(nproc)" >"$log" 2>&1 &
asan_build=$!
status=0
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" || status=$?
phase "the first suite"
if ! wait "$asan_build"; then
    cat "$log"
    echo "The sanitizer build failed." >&2
    exit 1
fi
phase "the rest of the sanitizer build"
[ "$status" -eq 0 ] || exit "$status"
ctest --test-dir "$ASAN" --output-on-failure -j "$(nproc)"
# A short run of every fuzz target (scripts/fuzz.sh TARGET SECONDS runs one for longer), one per
# core: each fuzzer is a single process. The sanitizer build above built them all.
phase "the sanitizer suite"
lanes=$(nproc)
fuzz_pids=()
fuzz_logs=()
i=0
for target in projectfile package pdflinks manifest; do
    fuzz_logs+=("$(mktemp)")
    QB_FUZZ_BUILT=1 QB_FUZZ_BUILD_DIR=$ASAN bash scripts/fuzz.sh "$target" "${QB_FUZZ_SMOKE_SECONDS:-20}" \
        >"${fuzz_logs[i]}" 2>&1 &
    fuzz_pids+=($!)
    i=$((i + 1))
    # Wait for a free core before the next one.
    while [ "$(jobs -rp | wc -l)" -ge "$lanes" ]; do wait -n || true; done
done
fuzz_status=0
for i in "${!fuzz_pids[@]}"; do
    wait "${fuzz_pids[i]}" || fuzz_status=1
    cat "${fuzz_logs[i]}"
    rm -f "${fuzz_logs[i]}"
done
phase "the fuzz runs"
exit "$fuzz_status"
