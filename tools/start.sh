#!/usr/bin/env bash
# Installs what is needed, builds Zarquel and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=OFF -DZQ_BENCH=OFF
cmake --build build/release
if [ -x build/release/app/zarquel ]; then
  exec build/release/app/zarquel "$@"
fi
echo "Built the libraries of Zarquel. The editor itself (zarquel) is not built yet: its"
echo "application shell has not been written. Run tools/test.sh to test what exists."
