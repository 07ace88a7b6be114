#pragma once
// A fake Databento service for the key check, which asks for no market: the smallest one keeps
// the fake quick to start.

#include <string>
#include <utility>

#include "databento/testing/fake_databento.hpp"

namespace kestrune::testing {

inline FakeDatabentoOptions key_check_service(FakeDatasets datasets,
                                              std::string key = "db-test-key") {
  FakeDatabentoOptions options;
  options.key = std::move(key);
  options.datasets = datasets;
  options.market.sessions = 1;
  options.market.bar_minutes = 60;
  options.market.strikes_each_side = 1;
  options.market.expiries_ahead = 1;
  return options;
}

}  // namespace kestrune::testing
