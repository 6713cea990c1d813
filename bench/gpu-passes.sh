#!/usr/bin/env bash
# Frames per second of the copy and lookup GPU passes at 1280x720 and 1920x1080, upload and
# read-back included. Run from the repository root; the last line is lookup_1080p_fps=<x>.
set -euo pipefail
source "$(dirname "$0")/common.sh"
scripts/setup >/dev/null
bench_build gpu_passes_bench
bench_host
"$BENCH_BUILD/gpu-passes/gpu_passes_bench"
