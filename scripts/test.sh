#!/usr/bin/env bash
# Installs the packages, builds and runs every test through CTest, then runs the whole suite a
# second time under the sanitizers and each fuzz target for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test
bash scripts/build.sh
ctest --test-dir "${QB_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
# The whole suite again under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer
# (tests/lsan.supp names the only leaks let through: those of system libraries).
ASAN=${QB_ASAN_BUILD_DIR:-build-asan}
cmake -S . -B "$ASAN" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQB_SANITIZE=ON >/dev/null
cmake --build "$ASAN" -j "$(nproc)"
ctest --test-dir "$ASAN" --output-on-failure -j "$(nproc)"
# A short run of every fuzz target (scripts/fuzz.sh TARGET SECONDS runs one for longer).
for target in projectfile package pdflinks manifest; do
    bash scripts/fuzz.sh "$target" "${QB_FUZZ_SMOKE_SECONDS:-20}"
done
