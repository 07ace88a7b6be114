#pragma once
// The JSON form of the synthetic market's settings. Read only: the program never writes one.

#include "engine/synth_config.hpp"
#include "json/read.hpp"
#include "json/value.hpp"

namespace kestrune {

// All fourteen members are required (the defaults stand only for a missing `synth` as a whole).
// A market larger than the generator allows is refused here, before anything is generated.
json::Read<SynthConfig> synth_config_from_json(const json::Value& value, json::Mode mode);

}  // namespace kestrune
