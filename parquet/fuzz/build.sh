#!/usr/bin/env bash
# Builds the Parquet reader's libFuzzer target with address and undefined-behaviour sanitizers.
#   parquet/fuzz/build.sh && build/fuzz/parquet_read_fuzz -max_total_time=600 \
#     -dict=parquet/fuzz/parquet.dict build/fuzz/parquet-corpus parquet/fuzz/seeds
# Needs clang-16, libclang-rt-16-dev, libzstd-dev and libsnappy-dev. libstdc++ 12 hides
# std::expected from clang unless __cpp_concepts says C++20 concepts; clang 16 has what that
# header uses.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build/fuzz"
mkdir -p "$out/parquet-corpus"
clang++-16 -std=c++2b -U__cpp_concepts -D__cpp_concepts=202002L -O1 -g \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -ffp-contract=off \
  -I "$root" "$root"/parquet/*.cpp "$root/parquet/fuzz/read_fuzz.cpp" -lzstd -lsnappy \
  -o "$out/parquet_read_fuzz"
echo "$out/parquet_read_fuzz"
