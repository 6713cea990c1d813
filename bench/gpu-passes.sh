#!/usr/bin/env bash
# Frames per second of the copy and lookup GPU passes at 1280x720 and 1920x1080, upload and
# read-back included. Run from the repository root; the last line is lookup_1080p_fps=<x>.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup >/dev/null
build=bench/build-release-gpu
cmake -S bench/gpu-passes -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target gpu_passes_bench lookup_images resources_reelforge >/dev/null
"$build/gpu_passes_bench"
