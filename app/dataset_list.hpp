#pragma once
// The Databento service's answer to "/v0/metadata.list_datasets": a JSON array of dataset names.

#include <expected>
#include <string>
#include <string_view>

namespace kestrune {

// Whether the list names "OPRA.PILLAR", byte for byte; an empty list does not. Anything but an
// array of texts is refused with the JSON reader's message and position.
std::expected<bool, std::string> dataset_list_serves_opra(std::string_view body);

}  // namespace kestrune
