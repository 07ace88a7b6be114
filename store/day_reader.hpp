#pragma once
// Turns one day file back into the day's snapshots, cut to the request while reading.

#include <cstdint>
#include <expected>
#include <vector>

#include "engine/chain.hpp"
#include "parquet/column_chunk_reader.hpp"
#include "store/cache_layout.hpp"
#include "store/store_error.hpp"

namespace kestrune {

// What a load asks of the days it reads back.
struct DayReadRequest {
  std::uint32_t max_dte = 0;
  std::uint16_t session_start_minute = 0;
  std::uint16_t session_end_minute = 0;
  double rate = 0;  // copied into every snapshot; the files do not store them
  double dividend_yield = 0;
  bool thin = false;           // the series read is finer than the request
  std::uint16_t interval = 0;  // the request's interval, the grid to thin to
};

// Buffers one thread reuses from row group to row group and from day to day.
struct DayReadBuffers {
  parquet::ColumnChunkReader chunks;
  std::vector<std::int32_t> minutes;
  std::vector<std::int32_t> expiries;
  std::vector<double> strikes;
  std::vector<std::uint8_t> calls;
  std::vector<std::int32_t> scaled_bids;
  std::vector<std::int32_t> scaled_asks;
  std::vector<double> bids;
  std::vector<double> asks;
  std::vector<double> spots;
};

// The day's snapshots in minute order, quotes in file order. A missing or damaged file (the
// latter removed) yields none, as does a file whose metadata counts no quotes.
std::expected<std::vector<ChainSnapshot>, StoreError> read_day_snapshots(
    const DayFile& file, const DayReadRequest& request, DayReadBuffers& buffers);

}  // namespace kestrune
