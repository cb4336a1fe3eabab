#!/usr/bin/env bash
# Builds the benchmarks that need no Windows (the regular-expression engine's
# bounds and whole keyword files) natively with clang, optimized as a release
# build is, and runs them: the engine's own figures, without Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/native
mkdir -p "$out"
clang++ -std=c++17 -O3 -DNDEBUG -Isrc -I. bench/regex_bounds_bench.cpp src/regex/*.cpp src/keywords/regex_keywords.cpp \
    -o "$out/regex_bounds_bench"
"$out/regex_bounds_bench"
