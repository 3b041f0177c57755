#!/usr/bin/env bash
# Installs what is needed, builds Zarquel and starts the editor with the
# files given (tools/start.sh [file...]).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

# The compiler cache, as tools/test.sh uses it: a fresh clone finds what
# any clone compiled before. CCACHE_DISABLE=1 turns it off.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=OFF -DZQ_BENCH=OFF "${launcher[@]}"
cmake --build build/release --target zarquel
exec build/release/app/zarquel "$@"
