#pragma once
// The day cache as the commands' tests lay it out: series written day by day as a load writes
// them, a picture of a whole folder tree to show that nothing moved, and the JSON of a load's
// arguments.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "app/tests/json_check.hpp"
#include "engine/chain.hpp"
#include "engine/chain_request.hpp"
#include "files/file_io.hpp"
#include "files/testing/temp_folder.hpp"
#include "json/write.hpp"
#include "store/cache_layout.hpp"
#include "store/coverage.hpp"
#include "store/write_cached_days.hpp"

namespace kestrune::testing {

// Every day of [first, last] as a load stores it: the snapshots of that day (none on a
// weekend), covering `max_dte` days and the usual session.
inline void fill_series(const std::filesystem::path& data_dir, const SeriesKey& key,
                        const std::vector<ChainSnapshot>& snapshots, std::int32_t first,
                        std::int32_t last, std::uint32_t max_dte = 30) {
  const auto folder = series_dir(data_dir, key);
  ASSERT_TRUE(folder.has_value());
  ASSERT_TRUE(create_folders(*folder).has_value());
  for (std::int32_t day = first; day <= last; ++day) {
    const Coverage coverage{expiry_horizon(day, max_dte), 570, 960};
    ASSERT_TRUE(
        write_cached_days(data_dir, key, "SPX", coverage, day, day, snapshots, last).has_value());
  }
}

// Every entry under `root` by relative path: a file's bytes, "<dir>", or "-> target" for a link.
inline std::map<std::string, std::string> tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> entries;
  if (!std::filesystem::exists(std::filesystem::symlink_status(root))) return entries;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const std::string name = std::filesystem::relative(it->path(), root).string();
    if (it->is_symlink()) {
      entries[name] = "-> " + std::filesystem::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      entries[name] = "<dir>";
    } else {
      entries[name] = file_text(it->path());
    }
  }
  return entries;
}

inline json::Value request_value(const ChainRequest& request) {
  const std::string kind = request.underlying.kind == Underlying::Kind::index ? "index" : "stock";
  return json::Value(json::Object{
      {"option_root", json::Value(request.option_root)},
      {"underlying", json::Value(json::Object{{"kind", json::Value(kind)},
                                              {"symbol", json::Value(request.underlying.symbol)}})},
      {"start", json::Value(std::int64_t{request.start})},
      {"end", json::Value(std::int64_t{request.end})},
      {"interval_minutes", json::Value(std::uint64_t{request.interval_minutes})},
      {"max_dte", json::Value(std::uint64_t{request.max_dte})},
      {"session_start_minute", json::Value(std::uint64_t{request.session_start_minute})},
      {"session_end_minute", json::Value(std::uint64_t{request.session_end_minute})},
      {"rate", json::Value(request.rate)},
      {"dividend_yield", json::Value(request.dividend_yield)},
  });
}

// The arguments of load_chain, with progress on channel 1.
inline json::Value load_args(std::string_view source, const ChainRequest& request) {
  return json::Value(json::Object{
      {"source", parsed(source)},
      {"request", request_value(request)},
      {"onProgress", parsed(R"({"__channel":1})")},
  });
}

}  // namespace kestrune::testing
