#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "databento/contract_places.hpp"
#include "databento/day_records.hpp"

namespace kestrune {
namespace {

TEST(DatabentoInstrumentTable, FindsEveryIdAddedAndNoOther) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  // Dense ids, far ones, 0 and the largest: open addressing must tell them all apart.
  InstrumentTable table(3000);
  for (std::uint32_t k = 0; k < 2000; ++k) table.add(1000 + k, {k, OptionType::call});
  for (std::uint32_t k = 0; k < 998; ++k) table.add(kMax - 17 * k, {5000 + k, OptionType::put});
  table.add(0, {7, OptionType::put});
  table.add(kMax - 1, {8, OptionType::call});
  EXPECT_EQ(table.size(), 3000u);
  for (std::uint32_t k = 0; k < 2000; ++k) {
    const DayInstrument* found = table.find(1000 + k);
    ASSERT_NE(found, nullptr) << k;
    EXPECT_EQ(found->contract, k);
  }
  for (std::uint32_t k = 0; k < 998; ++k) {
    ASSERT_NE(table.find(kMax - 17 * k), nullptr);
    EXPECT_EQ(table.find(kMax - 17 * k)->contract, 5000 + k);
  }
  EXPECT_EQ(table.find(0)->right, OptionType::put);
  EXPECT_EQ(table.find(kMax - 1)->contract, 8u);
  for (std::uint32_t absent : {1u, 999u, 3000u, kMax - 2, kMax - 16}) {
    EXPECT_EQ(table.find(absent), nullptr) << absent;
  }
  EXPECT_EQ(InstrumentTable().find(1), nullptr);
  EXPECT_EQ(InstrumentTable(0).find(0), nullptr);
}

TEST(DatabentoContractPlaces, FindsEveryContractOfTheList) {
  // Many strikes of one expiry, the same strikes on other expiries, strikes apart by a cent,
  // and an expiry before 1970.
  std::vector<ContractKey> contracts;
  for (std::int32_t expiry : {-3, 19724, 19725, 19731}) {
    for (int k = 0; k < 700; ++k) contracts.push_back({expiry, 4000 + 5.0 * k});
  }
  for (int k = 0; k < 100; ++k) contracts.push_back({19800, 0.01 * k});
  const ContractPlaces places(contracts);
  for (std::size_t place = 0; place < contracts.size(); ++place) {
    EXPECT_EQ(places.find(contracts[place].expiry, contracts[place].strike), place);
  }
}

}  // namespace
}  // namespace kestrune
