#pragma once
// The market a fake Databento service serves: a generated market written as the service's
// JSON lines. One instrument id per (expiry, strike, right), stable across days; each day's
// definitions carry OSI symbols with the root padded to six characters; each quote is a
// cbbo-1m record stamped at the end of its bar minute, with fixed-point prices
// round(price * 1e9).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/chain.hpp"
#include "engine/synth_config.hpp"

namespace kestrune {

// The service's JSON line of an option definition, without its line feed.
void append_definition_line(std::string& out, std::int64_t ts_recv_ns, std::uint32_t instrument_id,
                            std::string_view root, std::int32_t expiry, double strike,
                            OptionType right);

// The service's JSON line of a one-minute consolidated best bid and offer.
void append_cbbo_line(std::string& out, std::int64_t ts_recv_ns, std::uint32_t instrument_id,
                      std::int64_t bid_units, std::int64_t ask_units);

// "SPXW  240119C04750000".
std::string osi_symbol(std::string_view root, std::int32_t expiry, double strike, OptionType right);

// A price in units of 1e-9, rounded to nearest.
std::int64_t price_units(double price);

// UTC nanoseconds of the end of a bar minute (US Eastern day and minute).
std::int64_t bar_end_ns(std::int32_t day, std::uint16_t minute);

class FakeMarket {
 public:
  FakeMarket(std::string root, const SynthConfig& config);

  const std::string& root() const { return root_; }
  const SynthConfig& config() const { return config_; }
  const std::vector<ChainSnapshot>& snapshots() const { return snapshots_; }
  std::uint32_t instrument_id(std::int32_t expiry, double strike, OptionType right) const;

  // The lines of "definition" or "cbbo-1m" whose ts_recv lies in [start, end) (UTC seconds),
  // in time order, each ended by a line feed; empty for any other schema.
  std::string lines(std::string_view schema, std::int64_t start, std::int64_t end) const;

 private:
  struct Stamped {
    std::int64_t ts_recv_ns = 0;
    std::string line;
  };
  void add_day(std::size_t first, std::size_t last);

  std::string root_;
  SynthConfig config_;
  std::vector<ChainSnapshot> snapshots_;
  std::map<std::tuple<std::int32_t, double, OptionType>, std::uint32_t> ids_;
  std::vector<Stamped> definitions_;
  std::vector<Stamped> quotes_;
};

}  // namespace kestrune
