#pragma once
// Turns one day file back into the day's snapshots, cut to the request while reading.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "engine/chain.hpp"
#include "parquet/column_chunk_reader.hpp"
#include "parquet/scratch_buffer.hpp"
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
  parquet::ScratchBuffer<std::int32_t> minutes;
  parquet::ScratchBuffer<std::int32_t> expiries;
  parquet::ScratchBuffer<double> strikes;
  parquet::ScratchBuffer<std::uint8_t> calls;
  parquet::ScratchBuffer<std::int32_t> scaled_bids;
  parquet::ScratchBuffer<std::int32_t> scaled_asks;
  parquet::ScratchBuffer<double> bids;
  parquet::ScratchBuffer<double> asks;
  parquet::ScratchBuffer<double> spots;
};

// A day whose file cannot serve the request, so the load fetches the day again: the file was
// damaged (its footer, its metadata or a page) and is now removed, another writer replaced it
// with one covering less than asked or of another format version, or it vanished since the
// caller found the day served.
struct UnservedDay {
  std::int32_t day = 0;
  bool removed = false;  // the file is gone: removed here as damaged, or by someone else
  StoreError reason;     // naming the file and saying why: io when it vanished, format otherwise
};

struct DayRead {
  std::vector<ChainSnapshot> snapshots;  // in minute order, quotes in file order
  std::optional<UnservedDay> unserved;
};

// The day is one the caller counts as served, so a missing file is unserved: it vanished since.
// A file whose metadata counts no quotes yields no snapshots.
std::expected<DayRead, StoreError> read_day_snapshots(const DayFile& file,
                                                      const DayReadRequest& request,
                                                      DayReadBuffers& buffers);

}  // namespace kestrune
