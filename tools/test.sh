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
tests=(ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 600)
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${tests[@]}"
else
  [ -n "${DISPLAY:-}" ] || echo "No X server and no xvfb-run: the window tests will be skipped."
  "${tests[@]}"
fi

if [ "$fuzz_seconds" -gt 0 ]; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZQ_FUZZ=ON -DZQ_TESTS=OFF -DZQ_BENCH=OFF "${launcher[@]}"
  cmake --build build/fuzz -j "$jobs"
  shopt -s nullglob
  for fuzzer in build/fuzz/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    name=${fuzzer##*/fuzz_}
    work=$(mktemp -d)
    if [ -d "fuzz/corpus/$name" ]; then
      cp -r "fuzz/corpus/$name/." "$work/"
    fi
    echo "== fuzzing $name for ${fuzz_seconds}s"
    set +e
    "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "$work" >"$work.log" 2>&1
    status=$?
    set -e
    tail -n 40 "$work.log"
    rm -rf "$work" "$work.log"
    if [ "$status" -ne 0 ]; then
      echo "fuzzer $name failed (exit $status)"
      exit 1
    fi
  done
fi
echo "All tests passed."
