#!/usr/bin/env bash
# Installs what is needed, builds Zarquel and starts the editor with the
# files given (tools/start.sh [file...]).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

source tools/ccache.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=OFF -DZQ_BENCH=OFF "${launcher[@]}"
cmake --build build/release --target zarquel
exec build/release/app/zarquel "$@"
