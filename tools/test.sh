#!/usr/bin/env bash
# Installs what is needed, builds Zarquel with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test, then runs each fuzzer for a
# bounded time. Any failure or sanitizer report fails the run. At the end it
# prints how long each phase took, so that a slow phase shows at once.
set -euo pipefail
cd "$(dirname "$0")/.."

# Phase times, printed at the end whether the run passed or failed.
phase_names=()
phase_seconds=()
phase_started=$SECONDS
run_started=$SECONDS
end_phase() {
  phase_names+=("$1")
  phase_seconds+=($((SECONDS - phase_started)))
  phase_started=$SECONDS
}
print_phases() {
  local status=${1:-$?} i
  echo
  echo "== Phase times"
  for i in "${!phase_names[@]}"; do
    printf '  %-44s %3dm%02ds\n' "${phase_names[$i]}" $((phase_seconds[i] / 60)) $((phase_seconds[i] % 60))
  done
  if [ "$status" -ne 0 ] && [ $((SECONDS - phase_started)) -gt 0 ]; then
    printf '  %-44s %3dm%02ds\n' "(failed in the next phase)" $(((SECONDS - phase_started) / 60)) $(((SECONDS - phase_started) % 60))
  fi
  printf '  %-44s %3dm%02ds\n' "total" $(((SECONDS - run_started) / 60)) $(((SECONDS - run_started) % 60))
  # CI gives a run 90 minutes; one that takes half of that on a quiet
  # machine will miss it on a busy one.
  if [ $((SECONDS - run_started)) -gt $((45 * 60)) ]; then
    echo "WARNING: this run took more than 45 minutes; a busy CI machine may not finish it within its limit."
  fi
}
trap print_phases EXIT

tools/install-deps.sh
end_phase "dependencies"

jobs=$(nproc)
fuzz_seconds=${ZQ_FUZZ_SECONDS:-10}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# An include that reaches a higher layer fails the run before anything builds.
python3 tools/check-layers.py
end_phase "layer check"

source tools/ccache.sh

# The sources of the programs (the editor as tools/start.sh builds it, the
# installer and its packer), the tests and the benchmarks are compiled by the
# system's GCC for its diagnostics alone, warnings as errors, so that they stay warning-free with
# both compilers; no code is generated, which takes a quarter of the
# processor time of an optimised build (a test unit: 4.5 s against 18.8 s at
# -O3). The warnings that only the optimiser gives (-Wstringop-overflow,
# -Warray-bounds) therefore show in an optimised GCC build alone (README.md,
# "Tests"): on two cores that build would take longer than the rest of the
# run. It runs at the lowest priority beside the other phases, using the
# cores they leave idle (the window tests mostly wait for the display), and
# the run waits for it at the end. ZQ_GCC_CHECK=0 leaves it out.
gcc_check_pid=
gcc_check_log=
if [ "${ZQ_GCC_CHECK:-1}" -ne 0 ] && command -v g++ >/dev/null 2>&1; then
  gcc_check_log=$(mktemp)
  gcc_check_status=$(mktemp)
  (
    if CC=gcc CXX=g++ cmake -S . -B build/gcc-check -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=ON \
      -DZQ_BENCH=ON -DZQ_WERROR=ON &&
      nice -n 19 python3 tools/gcc-check.py build/gcc-check --jobs "$jobs"; then
      echo 0 >"$gcc_check_status"
    else
      echo $? >"$gcc_check_status"
    fi
  ) >"$gcc_check_log" 2>&1 &
  gcc_check_pid=$!
fi
gcc_check_wait() {
  [ -n "$gcc_check_pid" ] || return 0
  # The status comes from its file: a `wait -n` of the fuzzers may have
  # collected the job already.
  wait "$gcc_check_pid" 2>/dev/null || true
  gcc_check_pid=
  local status
  status=$(cat "$gcc_check_status" 2>/dev/null || echo 1)
  rm -f "$gcc_check_status"
  if [ "$status" -ne 0 ]; then
    grep -E 'error|warning' "$gcc_check_log" | head -n 40 || true
    tail -n 20 "$gcc_check_log"
    echo "the GCC check with warnings as errors failed (exit $status)"
  fi
  rm -f "$gcc_check_log"
  end_phase "waiting for the GCC check (-Werror)"
  return "$status"
}

# The sanitizer builds use clang: it compiles them in two thirds of GCC's
# time (the test files in half) with the same sanitizers, and the fuzzers
# need it anyway. The program itself (tools/start.sh) is built with the
# system's compiler, so the sources keep building warning-free with both.
sanitizer_compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)

# The sanitizer build builds what the run uses: the libraries and the test
# programs. Benchmarks are built and run in Release by their own command
# (README.md), fuzzers by their own configuration below.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=ON -DZQ_WERROR=ON \
  -DZQ_BENCH=OFF "${sanitizer_compilers[@]}" "${launcher[@]}"
cmake --build build/asan -j "$jobs"
end_phase "sanitizer build (ASan+UBSan)"

# Each test program runs in a few shards side by side (tools/run-tests.py):
# a process per case, as under CTest, spent most of the time starting
# sanitizer-built programs and GTK. Window shards get a virtual display
# (Xvfb) each; without Xvfb they use $DISPLAY one at a time, and with neither
# they say so and skip. The run fails when any case the programs list did not
# run. `ctest` still runs and lists every case by name.
python3 tools/run-tests.py build/asan --jobs "$jobs"
end_phase "tests (window tests under Xvfb)"

# The tests that start threads run again under ThreadSanitizer; only their
# programs and the libraries they link are built. fontconfig and glib are not
# instrumented: their own synchronisation is invisible to it, so races inside
# them are suppressed (tests/support/tsan.supp).
if [ "${ZQ_TSAN_TESTS:-1}" -ne 0 ]; then
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZQ_TSAN=ON -DZQ_WERROR=ON -DZQ_BENCH=OFF \
    "${sanitizer_compilers[@]}" "${launcher[@]}"
  cmake --build build/tsan -j "$jobs" --target thread-tests
  end_phase "thread-sanitizer build"
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/support/tsan.supp"
  python3 tools/run-tests.py build/tsan --jobs "$jobs" --label threads
  unset TSAN_OPTIONS
  end_phase "thread-sanitizer tests"
fi

# Each fuzzer runs for a bounded time on one core; as many run at once as
# there are cores.
run_fuzzer() {
  local fuzzer=$1 out=$2 name=${1##*/fuzz_} work
  work=$(mktemp -d)
  if [ -d "fuzz/corpus/$name" ]; then
    cp -r "fuzz/corpus/$name/." "$work/"
  fi
  # fuzz/flags/<name> holds a fuzzer's own libFuzzer flags (one line), e.g.
  # a malloc limit for a decoder that must stay within its own.
  local -a extra=()
  if [ -f "fuzz/flags/$name" ]; then
    read -r -a extra <"fuzz/flags/$name"
  fi
  set +e
  "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "${extra[@]}" "$work" >"$out/$name.log" 2>&1
  echo $? >"$out/$name.status"
  set -e
  rm -rf "$work"
}

if [ "$fuzz_seconds" -gt 0 ]; then
  # The sanitizer build linked the fuzzers (with edge counters), so they
  # need no build of their own; README.md shows the fully instrumented
  # build for long runs.
  shopt -s nullglob
  results=$(mktemp -d)
  fuzz_pids=()
  for fuzzer in build/asan/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    echo "== fuzzing ${fuzzer##*/fuzz_} for ${fuzz_seconds}s"
    run_fuzzer "$fuzzer" "$results" &
    fuzz_pids+=($!)
    # The GCC build beside them is not one of the fuzzers.
    while [ "$(jobs -rp | grep -cvx "${gcc_check_pid:-none}")" -ge "$jobs" ]; do
      wait -n || true
    done
  done
  if [ ${#fuzz_pids[@]} -eq 0 ]; then
    echo "no fuzzer was built in build/asan"
    exit 1
  fi
  for pid in "${fuzz_pids[@]}"; do wait "$pid" || true; done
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
  end_phase "fuzzers"
  [ "$failed" -eq 0 ] || exit 1
fi
gcc_check_wait
echo "All tests passed."
