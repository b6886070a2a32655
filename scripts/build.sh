#!/usr/bin/env bash
# Configures and builds into ./build (or $QB_BUILD_DIR). Compiles go through ccache where it is
# installed; paths are hashed relative to the checkout, so other clones and worktrees share hits.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${QB_BUILD_DIR:-build}
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
