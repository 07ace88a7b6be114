#include "store/day_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using parquet::Encoding;
using parquet::PhysicalType;

template <class T>
std::vector<T> column_values(const parquet::Column& column, std::uint64_t rows) {
  auto out = std::make_unique<T[]>(rows);
  std::get<parquet::ValueSource<T>>(column.values)(0, std::span<T>(out.get(), rows));
  return std::vector<T>(out.get(), out.get() + rows);
}

std::vector<const ChainSnapshot*> pointers(const std::vector<ChainSnapshot>& snapshots) {
  std::vector<const ChainSnapshot*> out;
  for (const ChainSnapshot& s : snapshots) out.push_back(&s);
  return out;
}

ChainSnapshot snapshot(std::uint16_t minute, double spot, std::vector<OptionQuote> quotes) {
  ChainSnapshot s;
  s.day = 19797;
  s.minute = minute;
  s.spot = spot;
  s.quotes = std::move(quotes);
  return s;
}

TEST(DayTable, ScaledPricesInRowOrder) {
  // Minute 571 handed over first: the table takes the snapshots by minute.
  const std::vector<ChainSnapshot> snapshots{
      snapshot(571, 5001.5, {{5000, 0.05, 0.10, 19798, OptionType::put}}),
      snapshot(570, 5000.25,
               {{5000, 1.25, 1.30, 19797, OptionType::call},
                {5000, 0.05, 0.10, 19798, OptionType::put}}),
  };
  const auto snaps = pointers(snapshots);
  const DayTable day(snaps);
  ASSERT_EQ(day.rows(), 3u);
  EXPECT_EQ(day.price_scale(), 100);
  const parquet::Table table = day.table("{}");
  ASSERT_EQ(table.columns.size(), 7u);
  const char* names[] = {"minute_et", "expiry", "strike", "is_call", "bid", "ask", "spot"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(table.columns[i].spec.name, names[i]);
  EXPECT_EQ(table.columns[0].spec.converted_type, parquet::ConvertedType::uint_16);
  EXPECT_EQ(table.columns[0].spec.integer, (parquet::IntegerAnnotation{16, false}));
  EXPECT_EQ(table.columns[4].spec.encoding, Encoding::delta_binary_packed);
  EXPECT_EQ(table.columns[5].spec.type, PhysicalType::int32);
  EXPECT_EQ(table.columns[6].spec.encoding, Encoding::plain);
  EXPECT_EQ(table.key_value_metadata.at(0).key, "kestrune.day");
  EXPECT_EQ(table.created_by, "kestrune version 1.0.6");

  EXPECT_EQ(column_values<std::int32_t>(table.columns[0], 3),
            (std::vector<std::int32_t>{570, 570, 571}));
  EXPECT_EQ(column_values<std::int32_t>(table.columns[1], 3),
            (std::vector<std::int32_t>{19797, 19798, 19798}));
  EXPECT_EQ(column_values<bool>(table.columns[3], 3), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(column_values<std::int32_t>(table.columns[4], 3),
            (std::vector<std::int32_t>{125, 5, 5}));
  EXPECT_EQ(column_values<std::int32_t>(table.columns[5], 3), (std::vector<std::int32_t>{5, 5, 5}));
  EXPECT_EQ(column_values<double>(table.columns[6], 3),
            (std::vector<double>{5000.25, 5000.25, 5001.5}));
}

TEST(DayTable, InexactPricesStayDoubles) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const std::vector<ChainSnapshot> snapshots{snapshot(
      600, kNaN,
      {{-5, 0.00005, 0.1, 10, OptionType::call}, {kNaN, 2.0, kNaN, 10, OptionType::call}})};
  const auto snaps = pointers(snapshots);
  const DayTable day(snaps);
  EXPECT_EQ(day.price_scale(), std::nullopt);
  const parquet::Table table = day.table("{}");
  EXPECT_EQ(table.columns[4].spec.type, PhysicalType::double_);
  EXPECT_EQ(table.columns[4].spec.encoding, Encoding::byte_stream_split);
  EXPECT_EQ(table.columns[5].spec.encoding, Encoding::byte_stream_split);
  // The NaN strike's bits (positive NaN) come before the negative strike's.
  const auto bids = column_values<double>(table.columns[4], 2);
  EXPECT_EQ(bids, (std::vector<double>{2.0, 0.00005}));
  const auto asks = column_values<double>(table.columns[5], 2);
  EXPECT_TRUE(std::isnan(asks[0]));
  EXPECT_EQ(asks[1], 0.1);
}

TEST(DayTable, EmptyDayHasIntegerPrices) {
  const DayTable day({});
  EXPECT_EQ(day.rows(), 0u);
  EXPECT_EQ(day.price_scale(), 100);
  const parquet::Table table = day.table("{}");
  EXPECT_EQ(table.rows, 0u);
  EXPECT_EQ(table.columns[4].spec.type, PhysicalType::int32);
  EXPECT_EQ(table.columns[5].spec.type, PhysicalType::int32);
}

}  // namespace
}  // namespace kestrune
