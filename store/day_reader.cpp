#include "store/day_reader.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <string>

#include "files/os_error.hpp"
#include "parquet/error_text.hpp"
#include "parquet/flat_schema.hpp"
#include "store/coverage.hpp"
#include "store/day_columns.hpp"
#include "store/read_day_meta.hpp"

namespace kestrune {
namespace {

constexpr std::size_t kMinutesPerDay = 1440;

// How the request cuts the file: a file covering more than asked keeps only what was asked.
struct Cut {
  bool active = false;
  std::int32_t expiry_limit = 0;
  std::uint16_t first_minute = 0;
  std::uint16_t last_minute = 0;

  bool outside_session(std::int32_t minute) const {
    return active && (minute < first_minute || minute > last_minute);
  }
  bool beyond_expiry(std::int32_t expiry) const { return active && expiry > expiry_limit; }
};

// Scaled integers back to prices, the ask stored as its spread over the bid and added back with
// 32-bit wrapping. Division is correctly rounded in every instruction set, so the wider vectors
// give the same prices; with the baseline's two lanes the divisions took a tenth of a read.
[[gnu::always_inline]] inline void unscale_loop(const std::int32_t* bids,
                                                const std::int32_t* spreads, std::size_t n,
                                                double scale, double* bid_prices,
                                                double* ask_prices) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t bid = bids[i];
    const auto ask = static_cast<std::int32_t>(static_cast<std::uint32_t>(spreads[i]) +
                                               static_cast<std::uint32_t>(bid));
    bid_prices[i] = bid / scale;
    ask_prices[i] = ask / scale;
  }
}

using UnscaleFunction = void (*)(const std::int32_t*, const std::int32_t*, std::size_t, double,
                                 double*, double*);

[[gnu::target("avx512f")]] void unscale_avx512(const std::int32_t* bids,
                                               const std::int32_t* spreads, std::size_t n,
                                               double scale, double* bid_prices,
                                               double* ask_prices) {
  unscale_loop(bids, spreads, n, scale, bid_prices, ask_prices);
}

[[gnu::target("avx2")]] void unscale_avx2(const std::int32_t* bids, const std::int32_t* spreads,
                                          std::size_t n, double scale, double* bid_prices,
                                          double* ask_prices) {
  unscale_loop(bids, spreads, n, scale, bid_prices, ask_prices);
}

void unscale_baseline(const std::int32_t* bids, const std::int32_t* spreads, std::size_t n,
                      double scale, double* bid_prices, double* ask_prices) {
  unscale_loop(bids, spreads, n, scale, bid_prices, ask_prices);
}

// Chosen in code rather than by an ifunc resolver, which runs before the sanitizers' runtimes
// are ready.
void unscale_prices(const std::int32_t* bids, const std::int32_t* spreads, std::size_t n,
                    double scale, double* bid_prices, double* ask_prices) {
  static const UnscaleFunction chosen = __builtin_cpu_supports("avx512f") ? unscale_avx512
                                        : __builtin_cpu_supports("avx2")  ? unscale_avx2
                                                                          : unscale_baseline;
  chosen(bids, spreads, n, scale, bid_prices, ask_prices);
}

// The columns pass 2 decodes, found and checked in this order.
struct DayColumns {
  const parquet::LeafColumn* bid;
  const parquet::LeafColumn* ask;
  const parquet::LeafColumn* minute;
  const parquet::LeafColumn* expiry;
  const parquet::LeafColumn* strike;
  const parquet::LeafColumn* is_call;
  const parquet::LeafColumn* spot;
};

// Reads one day file through its open descriptor; every error carries the file's path.
class DayFileReader {
 public:
  DayFileReader(const DayFile& file, const OpenDayFile& open, const DayReadRequest& request,
                DayReadBuffers& buffers)
      : file_(file), open_(open), request_(request), buffers_(buffers), source_(open.source()) {}

  // Whether the error read() answered is damage to the file rather than a file of another shape.
  bool damaged() const { return damaged_; }

  std::expected<std::vector<ChainSnapshot>, StoreError> read() {
    const auto& metadata = open_.footer.metadata;
    // A file without rows looks up no column: other writers' empty files may lack some.
    if (std::none_of(metadata.row_groups.begin(), metadata.row_groups.end(),
                     [](const parquet::RowGroup& g) { return g.num_rows > 0; })) {
      return std::vector<ChainSnapshot>{};
    }
    auto columns = parquet::flat_columns(metadata);
    if (!columns) {
      damaged_ = true;
      return std::unexpected(format_error(columns.error()));
    }
    columns_ = std::move(*columns);

    const Coverage& coverage = open_.meta.coverage;
    cut_.expiry_limit = expiry_horizon(file_.day, request_.max_dte);
    cut_.first_minute = request_.session_start_minute;
    cut_.last_minute = request_.session_end_minute;
    cut_.active = coverage.expiry_horizon > cut_.expiry_limit ||
                  coverage.session_start_minute < request_.session_start_minute ||
                  coverage.session_end_minute > request_.session_end_minute;

    if (auto counted = count_minutes(); !counted) return std::unexpected(counted.error());
    auto snapshots = make_snapshots();
    if (auto filled = fill(snapshots); !filled) return std::unexpected(filled.error());
    std::erase_if(snapshots, [](const ChainSnapshot& s) { return s.quotes.empty(); });
    if (request_.thin) {
      const std::uint16_t interval = request_.interval == 0 ? 1 : request_.interval;
      std::erase_if(snapshots, [&](const ChainSnapshot& s) {
        return static_cast<std::uint16_t>(s.minute - request_.session_start_minute) % interval != 0;
      });
    }
    return snapshots;
  }

 private:
  StoreError format_error(std::string cause) const {
    return StoreError::format(file_.path.string(), std::move(cause));
  }

  // A page that does not decode is damage; the file goes.
  StoreError read_error(const parquet::ReadError& error) {
    if (error.kind == parquet::ReadError::Kind::io) {
      return StoreError::io(file_.path.string(), os_error_text(error.os_error));
    }
    damaged_ = true;
    return format_error(error.message);
  }

  std::expected<const parquet::LeafColumn*, StoreError> column(std::string_view name,
                                                               DayColumnType type) const {
    auto found = find_day_column(columns_, name, type);
    if (!found) return std::unexpected(format_error(std::move(found.error())));
    return *found;
  }

  template <typename T>
  std::expected<std::span<T>, StoreError> decode(std::size_t group,
                                                 const parquet::LeafColumn& column,
                                                 parquet::ScratchBuffer<T>& buffer,
                                                 std::size_t rows,
                                                 const parquet::LoadedBytes& loaded = {}) {
    const std::span<T> values = buffer.get(rows);
    auto read = buffers_.chunks.read(source_, open_.footer, group, column, values, loaded);
    if (!read) return std::unexpected(read_error(read.error()));
    return values;
  }

  std::expected<std::size_t, StoreError> rows_of(std::size_t group) {
    auto rows = parquet::group_rows(open_.footer, group);
    if (!rows) return std::unexpected(read_error(rows.error()));
    return *rows;
  }

  // Pass 1: only minute_et, counting the quotes of every minute kept.
  std::expected<void, StoreError> count_minutes() {
    auto minute = column("minute_et", DayColumnType::minute);
    if (!minute) return std::unexpected(minute.error());
    for (std::size_t g = 0; g < open_.footer.metadata.row_groups.size(); ++g) {
      auto rows = rows_of(g);
      if (!rows) return std::unexpected(rows.error());
      auto minutes = decode(g, **minute, buffers_.minutes, *rows);
      if (!minutes) return std::unexpected(minutes.error());
      for (const std::int32_t m : *minutes) {
        if (cut_.outside_session(m)) continue;
        if (m < 0 || static_cast<std::size_t>(m) >= kMinutesPerDay) {
          return std::unexpected(
              format_error(parquet::error_text("minute ", m, " is not a time of day")));
        }
        ++counts_[static_cast<std::size_t>(m)];
      }
    }
    return {};
  }

  // One snapshot for every counted minute, in minute order, with room for its quotes: filled
  // with placeholders to be overwritten when every counted row is kept, reserved otherwise.
  std::vector<ChainSnapshot> make_snapshots() {
    std::vector<ChainSnapshot> snapshots;
    index_.fill(-1);
    for (std::size_t m = 0; m < kMinutesPerDay; ++m) {
      if (counts_[m] == 0) continue;
      index_[m] = static_cast<std::int32_t>(snapshots.size());
      ChainSnapshot& s = snapshots.emplace_back();
      s.day = file_.day;
      s.minute = static_cast<std::uint16_t>(m);
      s.spot = std::numeric_limits<double>::quiet_NaN();
      s.rate = request_.rate;
      s.dividend_yield = request_.dividend_yield;
      if (cut_.active) {
        s.quotes.reserve(counts_[m]);
      } else {
        s.quotes.resize(counts_[m]);
      }
    }
    room_.clear();
    if (!cut_.active) {
      for (ChainSnapshot& s : snapshots) {
        room_.push_back({s.quotes.data(), s.quotes.data() + s.quotes.size()});
      }
    }
    return snapshots;
  }

  std::expected<DayColumns, StoreError> pass_two_columns() const {
    const bool scaled = open_.meta.price_scale.has_value();
    const DayColumnType price = scaled ? DayColumnType::int32 : DayColumnType::double_;
    const std::pair<std::string_view, DayColumnType> wanted[] = {
        {"bid", price},
        {"ask", price},
        {"minute_et", DayColumnType::minute},
        {"expiry", DayColumnType::int32},
        {"strike", DayColumnType::double_},
        {"is_call", DayColumnType::boolean},
        {"spot", DayColumnType::double_},
    };
    std::array<const parquet::LeafColumn*, 7> found{};
    for (std::size_t i = 0; i < found.size(); ++i) {
      auto c = column(wanted[i].first, wanted[i].second);
      if (!c) return std::unexpected(c.error());
      found[i] = *c;
    }
    return DayColumns{found[0], found[1], found[2], found[3], found[4], found[5], found[6]};
  }

  // Pass 2: every needed column of one row group at a time, rows appended in file order.
  std::expected<void, StoreError> fill(std::vector<ChainSnapshot>& snapshots) {
    auto columns = pass_two_columns();
    if (!columns) return std::unexpected(columns.error());
    for (std::size_t g = 0; g < open_.footer.metadata.row_groups.size(); ++g) {
      if (auto group = fill_group(g, *columns, snapshots); !group) return group;
    }
    // A file changed in place may hold fewer rows than counted.
    if (!cut_.active) {
      for (std::size_t i = 0; i < snapshots.size(); ++i) {
        QuoteList& quotes = snapshots[i].quotes;
        quotes.resize(static_cast<std::size_t>(room_[i].next - quotes.data()));
      }
    }
    return {};
  }

  std::expected<void, StoreError> fill_group(std::size_t g, const DayColumns& c,
                                             std::vector<ChainSnapshot>& snapshots) {
    auto rows = rows_of(g);
    if (!rows) return std::unexpected(rows.error());
    const std::size_t n = *rows;
    DayReadBuffers& b = buffers_;
    // The group's chunks in one read, decoded column by column.
    const parquet::LeafColumn* needed[] = {c.bid,    c.ask,     c.minute, c.expiry,
                                           c.strike, c.is_call, c.spot};
    auto loaded = b.chunks.load_chunks(source_, open_.footer, g, needed);
    if (!loaded) return std::unexpected(read_error(loaded.error()));
    auto minutes = decode(g, *c.minute, b.minutes, n, *loaded);
    if (!minutes) return std::unexpected(minutes.error());
    auto expiries = decode(g, *c.expiry, b.expiries, n, *loaded);
    if (!expiries) return std::unexpected(expiries.error());
    auto strikes = decode(g, *c.strike, b.strikes, n, *loaded);
    if (!strikes) return std::unexpected(strikes.error());
    auto calls = decode(g, *c.is_call, b.calls, n, *loaded);
    if (!calls) return std::unexpected(calls.error());
    auto spots = decode(g, *c.spot, b.spots, n, *loaded);
    if (!spots) return std::unexpected(spots.error());
    auto prices = decode_prices(g, c, n, *loaded);
    if (!prices) return std::unexpected(prices.error());
    const auto [bids, asks] = *prices;

    const GroupRows group{minutes->data(), expiries->data(), strikes->data(), calls->data(),
                          spots->data(),   bids.data(),      asks.data()};
    if (cut_.active) {
      append_rows(group, n, snapshots);
      return {};
    }
    return place_rows(group, n, snapshots);
  }

  // The decoded columns of one group, row by row.
  struct GroupRows {
    const std::int32_t* minutes;
    const std::int32_t* expiries;
    const double* strikes;
    const std::uint8_t* calls;
    const double* spots;
    const double* bids;
    const double* asks;

    OptionQuote quote(std::size_t i) const {
      return {strikes[i], bids[i], asks[i], expiries[i],
              calls[i] != 0 ? OptionType::call : OptionType::put};
    }
  };

  // The snapshot a row goes to, or -1: no time of day, or not counted.
  std::int32_t snapshot_of(std::int32_t minute) const {
    if (minute < 0 || static_cast<std::size_t>(minute) >= kMinutesPerDay) return -1;
    return index_[static_cast<std::size_t>(minute)];
  }

  // Uncut, every counted row is kept: each goes straight into its place in its minute's list,
  // sized by the count, with no per-row growth check.
  std::expected<void, StoreError> place_rows(const GroupRows& r, std::size_t n,
                                             std::vector<ChainSnapshot>& snapshots) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::int32_t at = snapshot_of(r.minutes[i]);
      if (at < 0) continue;
      const auto a = static_cast<std::size_t>(at);
      Room& room = room_[a];
      // Only a file changed in place between the passes holds more rows than counted.
      if (room.next == room.end) {
        damaged_ = true;
        return std::unexpected(format_error("the rows changed while the file was read"));
      }
      if (room.next == snapshots[a].quotes.data()) snapshots[a].spot = r.spots[i];
      *room.next++ = r.quote(i);
    }
    return {};
  }

  // Cut, rows beyond the expiry limit were counted too: the lists are only reserved, so the
  // room those rows would have taken is never touched.
  void append_rows(const GroupRows& r, std::size_t n, std::vector<ChainSnapshot>& snapshots) const {
    for (std::size_t i = 0; i < n; ++i) {
      const std::int32_t at = snapshot_of(r.minutes[i]);
      if (at < 0 || cut_.beyond_expiry(r.expiries[i])) continue;
      ChainSnapshot& s = snapshots[static_cast<std::size_t>(at)];
      if (s.quotes.empty()) s.spot = r.spots[i];
      s.quotes.push_back(r.quote(i));
    }
  }

  // bids and asks as prices: scaled integers divided by the scale (the ask stored as its
  // spread over the bid, added back with 32-bit wrapping), or floats as they are.
  std::expected<std::pair<std::span<const double>, std::span<const double>>, StoreError>
  decode_prices(std::size_t g, const DayColumns& c, std::size_t n,
                const parquet::LoadedBytes& loaded) {
    DayReadBuffers& b = buffers_;
    if (!open_.meta.price_scale) {
      auto bids = decode(g, *c.bid, b.bids, n, loaded);
      if (!bids) return std::unexpected(bids.error());
      auto asks = decode(g, *c.ask, b.asks, n, loaded);
      if (!asks) return std::unexpected(asks.error());
      return std::pair<std::span<const double>, std::span<const double>>(*bids, *asks);
    }
    auto bids = decode(g, *c.bid, b.scaled_bids, n, loaded);
    if (!bids) return std::unexpected(bids.error());
    auto spreads = decode(g, *c.ask, b.scaled_asks, n, loaded);
    if (!spreads) return std::unexpected(spreads.error());
    const std::span<double> bid_prices = b.bids.get(n);
    const std::span<double> ask_prices = b.asks.get(n);
    unscale_prices(bids->data(), spreads->data(), n, *open_.meta.price_scale, bid_prices.data(),
                   ask_prices.data());
    return std::pair<std::span<const double>, std::span<const double>>(bid_prices, ask_prices);
  }

  const DayFile& file_;
  const OpenDayFile& open_;
  const DayReadRequest& request_;
  DayReadBuffers& buffers_;
  parquet::ByteSource source_;
  std::vector<parquet::LeafColumn> columns_;
  Cut cut_;
  std::array<std::uint64_t, kMinutesPerDay> counts_{};
  std::array<std::int32_t, kMinutesPerDay> index_{};
  // Per snapshot: where its next quote goes, and the end of its counted room.
  struct Room {
    OptionQuote* next;
    OptionQuote* end;
  };
  std::vector<Room> room_;
  bool damaged_ = false;
};

bool covers(const Coverage& coverage, std::int32_t day, const DayReadRequest& request) {
  return coverage.expiry_horizon >= expiry_horizon(day, request.max_dte) &&
         coverage.session_start_minute <= request.session_start_minute &&
         coverage.session_end_minute >= request.session_end_minute;
}

std::expected<DayRead, StoreError> unserved_day(const DayFile& file, bool removed,
                                                std::string why) {
  if (removed) why += "; the damaged day file was removed";
  return DayRead{
      {}, UnservedDay{file.day, removed, StoreError::format(file.path.string(), std::move(why))}};
}

// Another process, a clear or a hand removed the file after the caller found the day served.
DayRead vanished_day(const DayFile& file) {
  return DayRead{
      {},
      UnservedDay{file.day, true,
                  StoreError::io(file.path.string(), "the day file vanished during the load")}};
}

}  // namespace

std::expected<DayRead, StoreError> read_day_snapshots(const DayFile& file,
                                                      const DayReadRequest& request,
                                                      DayReadBuffers& buffers) {
  auto opened = open_day_file(file.path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  if (opened->damage) return unserved_day(file, true, std::move(*opened->damage));
  if (opened->other_version) {
    return unserved_day(file, false, "the day file is now of another format version");
  }
  if (!opened->file) return vanished_day(file);
  const OpenDayFile& open = *opened->file;
  // Another process may have rewritten the day for a narrower request since the scan.
  if (!covers(open.meta.coverage, file.day, request)) {
    return unserved_day(file, false, "the day file no longer covers the request");
  }
  if (open.meta.quotes == 0) return DayRead{};
  DayFileReader reader(file, open, request, buffers);
  auto snapshots = reader.read();
  if (snapshots) return DayRead{std::move(*snapshots), std::nullopt};
  if (!reader.damaged()) return std::unexpected(std::move(snapshots.error()));
  opened->file.reset();
  if (auto removed = remove_damaged_day_file(file.path); !removed) {
    return std::unexpected(std::move(removed.error()));
  }
  return unserved_day(file, true, std::move(snapshots.error().cause));
}

}  // namespace kestrune
