#!/usr/bin/env bash
# Builds the Parquet reader's libFuzzer target through the fuzz preset (clang 16, address and
# undefined-behaviour sanitizers), which links whatever the reader's library links:
#   parquet/fuzz/build.sh && build/fuzz/parquet_read_fuzz -max_total_time=600 \
#     -dict=parquet/fuzz/parquet.dict build/fuzz/parquet-corpus parquet/fuzz/seeds
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target parquet_read_fuzz
mkdir -p build/fuzz/parquet-corpus
echo "$PWD/build/fuzz/parquet_read_fuzz"
