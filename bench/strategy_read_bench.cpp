// Reading a strategy library: the record readers' cost on top of parsing, in both modes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/default_strategy.hpp"
#include "engine/strategy_json.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"

namespace kestrune {
namespace {

// A library file of 5000 strategies in the pretty layout.
const std::string& library_text() {
  // The library is built once: 5000 copies of the default spec that differ only by name. The
  // writer appends them as one array to out.
  static const std::string text = [] {
    std::string out;
    json::Writer writer(out, json::Layout::pretty);
    writer.begin_array();
    StrategySpec spec = default_strategy_spec();
    for (int i = 0; i < 5000; ++i) {
      spec.name = "strategy " + std::to_string(i);
      strategy_spec_json(spec, writer);
    }
    writer.end_array();
    return out;
  }();
  return text;
}

// Reads each element of the array with strategy_spec_from_json as the reader.
json::Read<std::vector<StrategySpec>> read_library(const json::Value& value, json::Mode mode) {
  return json::read_sequence(value, mode, strategy_spec_from_json);
}

void ParseOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(library_text()));
  // Every benchmark here reports the library text's size per iteration.
  state.SetBytesProcessed(state.iterations() * library_text().size());
}

void ParseAndReadText(benchmark::State& state) {
  // read_text parses the text and runs read_library in one call.
  for (auto _ : state) benchmark::DoNotOptimize(json::read_text(library_text(), read_library));
  state.SetBytesProcessed(state.iterations() * library_text().size());
}

void ParseAndReadArgument(benchmark::State& state) {
  for (auto _ : state) {
    auto value = json::parse(library_text());
    // The parse result is dereferenced without a check, so a refused parse is not reported as an
    // error here.
    benchmark::DoNotOptimize(read_library(*value, json::Mode::argument));
  }
  state.SetBytesProcessed(state.iterations() * library_text().size());
}

void WritePretty(benchmark::State& state) {
  auto library = json::read_text(library_text(), read_library);
  for (auto _ : state) {
    // A fresh string each iteration puts growing the output buffer inside the timing.
    std::string out;
    json::Writer writer(out, json::Layout::pretty);
    writer.begin_array();
    for (const StrategySpec& spec : *library) strategy_spec_json(spec, writer);
    writer.end_array();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * library_text().size());
}

BENCHMARK(ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseAndReadText)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseAndReadArgument)->Unit(benchmark::kMillisecond);
BENCHMARK(WritePretty)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
