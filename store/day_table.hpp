#pragma once
// The rows of one day as its file stores them: the quotes gathered once into flat columns, the
// row order as one permutation, the price scale chosen, and the seven file columns built from
// them page by page while the file is written.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/chain.hpp"
#include "parquet/table_writer.hpp"

namespace kestrune {

class DayTable {
 public:
  // The snapshots of one day, in any order (they are taken by minute). They must outlive the
  // table.
  explicit DayTable(std::span<const ChainSnapshot* const> snapshots);
  // The file's column sources point into the table.
  DayTable(const DayTable&) = delete;
  DayTable& operator=(const DayTable&) = delete;

  std::uint64_t rows() const { return order_.size(); }
  // 100, 1000 or 10000 when bid and ask are stored as scaled integers; nothing for doubles.
  std::optional<std::int32_t> price_scale() const { return price_scale_; }

  // The file's table: minute_et, expiry, strike, is_call, bid, ask, spot, with the metadata
  // JSON under "kestrune.day". Its sources read this table.
  parquet::Table table(std::string meta_json) const;

 private:
  std::vector<const ChainSnapshot*> snapshots_;  // by minute
  // One entry per quote, in snapshot order.
  std::vector<std::uint32_t> snapshot_of_;
  std::vector<std::int32_t> expiry_;
  std::vector<double> strike_;
  std::unique_ptr<bool[]> is_call_;
  std::vector<double> bid_;
  std::vector<double> ask_;
  std::vector<std::uint32_t> order_;
  std::optional<std::int32_t> price_scale_;
};

}  // namespace kestrune
