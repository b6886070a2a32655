#!/usr/bin/env bash
# Installs the packages, builds and runs every test through CTest; the model tests run a second
# time under AddressSanitizer and LeakSanitizer, since ownership mistakes show there first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test
bash scripts/build.sh
ctest --test-dir "${QB_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
ASAN=${QB_ASAN_BUILD_DIR:-build-asan}
cmake -S . -B "$ASAN" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQB_SANITIZE=ON >/dev/null
cmake --build "$ASAN" --target tests_model -j "$(nproc)"
ctest --test-dir "$ASAN" -R '^model_' --output-on-failure -j "$(nproc)"
