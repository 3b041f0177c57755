#!/usr/bin/env bash
# Installs what is needed, builds Zarquel with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test, then runs each fuzzer for a
# bounded time. Any failure or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

jobs=$(nproc)
fuzz_seconds=${ZQ_FUZZ_SECONDS:-30}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# An include that reaches a higher layer fails the run before anything builds.
python3 tools/check-layers.py

# ccache, when present, keeps compiled units between runs (a CI machine keeps
# its cache).
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # The controls' units share a precompiled header; ccache keeps them only
  # with these allowances.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
fi

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=ON -DZQ_WERROR=ON "${launcher[@]}"
cmake --build build/asan -j "$jobs"
# Window tests need an X server: without a display the whole test run goes
# under a virtual one. Only when none can be started do the window tests skip
# (each says so).
with_display() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  else
    [ -n "${DISPLAY:-}" ] || echo "No X server and no xvfb-run: the window tests will be skipped."
    "$@"
  fi
}
with_display ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 600

# The tests that start threads run again under ThreadSanitizer. fontconfig and
# glib are not instrumented: their own synchronisation is invisible to it, so
# races inside them are suppressed (tests/support/tsan.supp).
if [ "${ZQ_TSAN_TESTS:-1}" -ne 0 ]; then
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZQ_TSAN=ON -DZQ_WERROR=ON -DZQ_BENCH=OFF "${launcher[@]}"
  cmake --build build/tsan -j "$jobs" --target thread-tests
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/support/tsan.supp" \
    with_display ctest --test-dir build/tsan -L threads --output-on-failure -j "$jobs" --timeout 600
fi

# Each fuzzer runs for a bounded time on one core; as many run at once as
# there are cores. Only the fuzzers and the libraries they use are built.
run_fuzzer() {
  local fuzzer=$1 out=$2 name=${1##*/fuzz_} work
  work=$(mktemp -d)
  if [ -d "fuzz/corpus/$name" ]; then
    cp -r "fuzz/corpus/$name/." "$work/"
  fi
  set +e
  "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$work" >"$out/$name.log" 2>&1
  echo $? >"$out/$name.status"
  set -e
  rm -rf "$work"
}

if [ "$fuzz_seconds" -gt 0 ]; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZQ_FUZZ=ON -DZQ_TESTS=OFF -DZQ_BENCH=OFF "${launcher[@]}"
  cmake --build build/fuzz -j "$jobs" --target fuzzers
  shopt -s nullglob
  results=$(mktemp -d)
  for fuzzer in build/fuzz/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    echo "== fuzzing ${fuzzer##*/fuzz_} for ${fuzz_seconds}s"
    run_fuzzer "$fuzzer" "$results" &
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
      wait -n || true
    done
  done
  wait
  failed=0
  for status in "$results"/*.status; do
    name=$(basename "$status" .status)
    echo "== $name"
    tail -n 12 "$results/$name.log"
    if [ "$(cat "$status")" -ne 0 ]; then
      tail -n 60 "$results/$name.log"
      echo "fuzzer $name failed (exit $(cat "$status"))"
      failed=1
    fi
  done
  rm -rf "$results"
  [ "$failed" -eq 0 ] || exit 1
fi
echo "All tests passed."
