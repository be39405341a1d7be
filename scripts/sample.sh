#!/usr/bin/env bash
# Builds the programs and prints the bundled sample label with the default
# model's files.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLABEL_BUILD_TESTS=OFF
cmake --build build/release -j "$(nproc)"
echo "Built in build/release."
