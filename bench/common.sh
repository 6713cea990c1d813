# Sourced by every benchmark script: one Release build folder for all of them, built target by
# target, and the host line first.
#   bench_build <target>...   configure (once) and build the named targets; progress on stderr.
#                              BENCH_JOBS caps the build's parallel jobs on a shared machine;
#                              ccache is used when it is installed.
#   bench_host                 "host: <n> cores, memory copy <x> GB/s"
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BENCH_BUILD="${BENCH_BUILD_DIR:-build-bench}"

bench_build() {
  if [ ! -f "$BENCH_BUILD/CMakeCache.txt" ]; then
    local launcher=()
    if command -v ccache >/dev/null; then
      launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S bench -B "$BENCH_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >&2
  fi
  cmake --build "$BENCH_BUILD" ${BENCH_JOBS:+-j "$BENCH_JOBS"} --target bench_host "$@" >&2
}

bench_host() { "$BENCH_BUILD/host/bench_host"; }
