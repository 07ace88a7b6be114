#!/usr/bin/env bash
# Builds the parser's libFuzzer target through the fuzz preset (clang 16, address and
# undefined-behaviour sanitizers), which links whatever the parser's library links:
#   json/fuzz/build.sh && build/fuzz/json_parse_fuzz -max_total_time=600 \
#     -dict=json/fuzz/json.dict build/fuzz/corpus json/fuzz/seeds
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target json_parse_fuzz
mkdir -p build/fuzz/corpus
echo "$PWD/build/fuzz/json_parse_fuzz"
