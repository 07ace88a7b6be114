/*
 * Reads a SynthConfig from JSON. read_record fills each of the fourteen members from its own key
 * with the reader for that member's type. synthetic_market_size then checks the finished
 * configuration, so an oversized market comes back as a read error.
 */
#include "engine/synth_config_json.hpp"

#include <utility>

#include "engine/synth.hpp"

namespace kestrune {

json::Read<SynthConfig> synth_config_from_json(const json::Value& value, json::Mode mode) {
  SynthConfig config;
  auto status = json::read_record(
      value, mode, "struct SynthConfig",
      json::required("start_date", config.start_date, json::read_i32),
      json::required("sessions", config.sessions, json::read_u64),
      json::required("bar_minutes", config.bar_minutes, json::read_u16),
      json::required("start_spot", config.start_spot, json::read_f64),
      json::required("annual_vol", config.annual_vol, json::read_f64),
      json::required("implied_vol", config.implied_vol, json::read_f64),
      json::required("strike_step", config.strike_step, json::read_f64),
      json::required("strikes_each_side", config.strikes_each_side, json::read_u64),
      json::required("expiries_ahead", config.expiries_ahead, json::read_u64),
      json::required("spread_pct", config.spread_pct, json::read_f64),
      json::required("min_half_spread", config.min_half_spread, json::read_f64),
      json::required("rate", config.rate, json::read_f64),
      json::required("dividend_yield", config.dividend_yield, json::read_f64),
      json::required("seed", config.seed, json::read_u64));
  if (!status) return std::unexpected(std::move(status.error()));
  // The size refusal is placed at the end of the object, since no single member is at fault, and
  // it carries the generator's own limit text.
  if (auto size = synthetic_market_size(config); !size) {
    return std::unexpected(json::read_error(value.end(), mode, std::move(size.error())));
  }
  return config;
}

}  // namespace kestrune
