#pragma once
// The rows of one day as its file stores them: the row order as one permutation of references
// into the snapshots, the price scale chosen, and the seven file columns built from them page
// by page while the file is written. Nothing per row is copied but the permutation.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/chain.hpp"
#include "parquet/table_writer.hpp"
#include "store/row_order.hpp"

namespace kestrune {

class DayTable {
 public:
  // The snapshots of one day, in any order (they are taken by minute). They must outlive the
  // table.
  explicit DayTable(std::span<const ChainSnapshot* const> snapshots);
  // The file's column sources point into the table.
  DayTable(const DayTable&) = delete;
  DayTable& operator=(const DayTable&) = delete;

  std::uint64_t rows() const { return order_.size; }
  // 100, 1000 or 10000 when bid and ask are stored as scaled integers; nothing for doubles.
  std::optional<std::int32_t> price_scale() const { return price_scale_; }

  // The file's table: minute_et, expiry, strike, is_call, bid, ask, spot, with the metadata
  // JSON under "kestrune.day". Its sources read this table.
  parquet::Table table(std::string meta_json) const;

 private:
  // Fills the seven columns' pages through the permutation, each row's quote visited once;
  // prices(quote, bid, ask) stores the two prices as the file holds them.
  template <class Price, class Prices>
  void fill_rows(std::uint64_t first, std::span<const parquet::PageValues> pages,
                 Prices prices) const {
    const auto minute = std::get<std::span<std::int32_t>>(pages[0]);
    const auto expiry = std::get<std::span<std::int32_t>>(pages[1]);
    const auto strike = std::get<std::span<double>>(pages[2]);
    const auto is_call = std::get<std::span<bool>>(pages[3]);
    const auto bid = std::get<std::span<Price>>(pages[4]);
    const auto ask = std::get<std::span<Price>>(pages[5]);
    const auto spot = std::get<std::span<double>>(pages[6]);
    const std::uint32_t* rows = order_.rows.get() + first;
    std::size_t s_at = 0;
    for (std::size_t j = 0; j < minute.size(); ++j) {
      const std::uint32_t row = rows[j];
      s_at = snapshot_of(row, s_at);
      const ChainSnapshot& s = *snapshots_[s_at];
      const OptionQuote& q = s.quotes[row - first_rows_[s_at]];
      minute[j] = s.minute;
      expiry[j] = q.expiry;
      strike[j] = q.strike;
      is_call[j] = q.right == OptionType::call;
      prices(q, bid[j], ask[j]);
      spot[j] = s.spot;
    }
  }

  // The snapshot holding a row, looked for from the one that held the row before: a contract's
  // rows lie in consecutive snapshots.
  std::size_t snapshot_of(std::uint32_t row, std::size_t from) const {
    if (row >= first_rows_[from] && row < first_rows_[from + 1]) return from;
    if (row >= first_rows_[from + 1] && row < first_rows_[from + 2]) return from + 1;
    return static_cast<std::size_t>(std::upper_bound(first_rows_.begin(), first_rows_.end(), row) -
                                    first_rows_.begin() - 1);
  }

  std::vector<const ChainSnapshot*> snapshots_;  // by minute
  // The number of the first row of each snapshot, and after the last, the number of rows; one
  // more sentinel so that from + 2 is always in range.
  std::vector<std::uint32_t> first_rows_;
  RowOrder order_;
  std::optional<std::int32_t> price_scale_;
};

}  // namespace kestrune
