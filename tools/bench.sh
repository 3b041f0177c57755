#!/usr/bin/env bash
# Installs what is needed, builds the benchmarks in Release and runs them:
# every benchmark, or those named (`tools/bench.sh document_load drawing`).
# Arguments after `--` go to each benchmark (`-- --benchmark_filter=Load`).
# The test run (tools/test.sh) does not build them: their figures mean
# something only in an optimised build. The run ends with a table of every
# figure, its goal and whether it was met (tools/bench-table.py).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

names=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  names+=("$1")
  shift
done
[ "${1:-}" != "--" ] || shift

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=OFF -DZQ_BENCH=ON "${launcher[@]}"
if [ ${#names[@]} -eq 0 ]; then
  cmake --build build/bench -j "$(nproc)"
  shopt -s nullglob
  for bench in build/bench/bench_*; do
    [ -x "$bench" ] && names+=("${bench##*/bench_}")
  done
else
  targets=()
  for name in "${names[@]}"; do targets+=("bench_$name"); done
  cmake --build build/bench -j "$(nproc)" --target "${targets[@]}"
fi
# Every benchmark's output is kept; the lines stating a figure and its goal
# (bench/support/Goal.h) end the run as one table. A failing benchmark does
# not stop the others: it is marked in the table and fails the run.
output=build/bench/bench-output.txt
: >"$output"
status=0
for name in "${names[@]}"; do
  echo "== bench_$name" | tee -a "$output"
  rc=0
  "build/bench/bench_$name" "$@" | tee -a "$output" || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "== failed bench_$name (status $rc)" | tee -a "$output"
    status=1
  fi
done
python3 tools/bench-table.py "$output"
exit "$status"
