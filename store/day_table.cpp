#include "store/day_table.hpp"

#include <algorithm>
#include <utility>

#include "store/day_meta.hpp"
#include "store/price_scale.hpp"
#include "store/row_order.hpp"

namespace kestrune {
namespace {

using parquet::ColumnSpec;
using parquet::Encoding;
using parquet::PhysicalType;

// Fills a page through the permutation: out[j] = value(order[first + j]).
template <class T, class F>
parquet::ValueSource<T> permuted(const std::vector<std::uint32_t>& order, F value) {
  return [&order, value](std::uint64_t first, std::span<T> out) {
    const std::uint32_t* rows = order.data() + first;
    for (std::size_t j = 0; j < out.size(); ++j) out[j] = value(rows[j]);
  };
}

ColumnSpec spec(std::string name, PhysicalType type, Encoding encoding = Encoding::plain) {
  ColumnSpec spec;
  spec.name = std::move(name);
  spec.type = type;
  spec.encoding = encoding;
  return spec;
}

}  // namespace

DayTable::DayTable(std::span<const ChainSnapshot* const> snapshots)
    : snapshots_(snapshots.begin(), snapshots.end()) {
  // The row order's last key, minute, comes from the arrival order.
  std::stable_sort(
      snapshots_.begin(), snapshots_.end(),
      [](const ChainSnapshot* a, const ChainSnapshot* b) { return a->minute < b->minute; });
  std::size_t n = 0;
  for (const ChainSnapshot* s : snapshots_) n += s->quotes.size();
  snapshot_of_.resize(n);
  expiry_.resize(n);
  strike_.resize(n);
  is_call_ = std::make_unique_for_overwrite<bool[]>(n);
  bid_.resize(n);
  ask_.resize(n);
  std::size_t row = 0;
  for (std::uint32_t s = 0; s < snapshots_.size(); ++s) {
    for (const OptionQuote& q : snapshots_[s]->quotes) {
      snapshot_of_[row] = s;
      expiry_[row] = q.expiry;
      strike_[row] = q.strike;
      is_call_[row] = q.right == OptionType::call;
      bid_[row] = q.bid;
      ask_[row] = q.ask;
      ++row;
    }
  }
  order_ = day_row_order(expiry_, strike_, std::span<const bool>(is_call_.get(), n));
  price_scale_ = choose_price_scale(bid_, ask_);
}

parquet::Table DayTable::table(std::string meta_json) const {
  parquet::Table table;
  table.rows = rows();
  table.key_value_metadata.push_back({std::string(kDayMetaKey), std::move(meta_json)});
  table.created_by = "kestrune version " KESTRUNE_VERSION;

  ColumnSpec minute = spec("minute_et", PhysicalType::int32);
  minute.converted_type = parquet::ConvertedType::uint_16;
  minute.integer = parquet::IntegerAnnotation{16, false};
  table.columns.push_back({minute, permuted<std::int32_t>(order_, [this](std::uint32_t r) {
                             return std::int32_t{snapshots_[snapshot_of_[r]]->minute};
                           })});
  table.columns.push_back(
      {spec("expiry", PhysicalType::int32),
       permuted<std::int32_t>(order_, [this](std::uint32_t r) { return expiry_[r]; })});
  table.columns.push_back(
      {spec("strike", PhysicalType::double_),
       permuted<double>(order_, [this](std::uint32_t r) { return strike_[r]; })});
  table.columns.push_back(
      {spec("is_call", PhysicalType::boolean),
       permuted<bool>(order_, [this](std::uint32_t r) { return is_call_[r]; })});
  if (price_scale_) {
    const std::int32_t scale = *price_scale_;
    table.columns.push_back({spec("bid", PhysicalType::int32, Encoding::delta_binary_packed),
                             permuted<std::int32_t>(order_, [this, scale](std::uint32_t r) {
                               return scaled_price(bid_[r], scale);
                             })});
    table.columns.push_back({spec("ask", PhysicalType::int32, Encoding::delta_binary_packed),
                             permuted<std::int32_t>(order_, [this, scale](std::uint32_t r) {
                               return scaled_spread(bid_[r], ask_[r], scale);
                             })});
  } else {
    table.columns.push_back(
        {spec("bid", PhysicalType::double_, Encoding::byte_stream_split),
         permuted<double>(order_, [this](std::uint32_t r) { return bid_[r]; })});
    table.columns.push_back(
        {spec("ask", PhysicalType::double_, Encoding::byte_stream_split),
         permuted<double>(order_, [this](std::uint32_t r) { return ask_[r]; })});
  }
  table.columns.push_back(
      {spec("spot", PhysicalType::double_), permuted<double>(order_, [this](std::uint32_t r) {
         return snapshots_[snapshot_of_[r]]->spot;
       })});
  return table;
}

}  // namespace kestrune
