#!/usr/bin/env bash
# Builds the parser's libFuzzer target with address and undefined-behaviour sanitizers.
#   json/fuzz/build.sh && build/fuzz/json_parse_fuzz -max_total_time=600 \
#     -dict=json/fuzz/json.dict build/fuzz/corpus json/fuzz/seeds
# Needs clang-16 and libclang-rt-16-dev. libstdc++ 12 hides std::expected from clang unless
# __cpp_concepts says C++20 concepts; clang 16 has what that header uses.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build/fuzz"
mkdir -p "$out/corpus"
clang++-16 -std=c++2b -U__cpp_concepts -D__cpp_concepts=202002L -O1 -g \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -ffp-contract=off \
  -I "$root" "$root"/json/*.cpp "$root/json/fuzz/parse_fuzz.cpp" -o "$out/json_parse_fuzz"
echo "$out/json_parse_fuzz"
