/*
 * Parses one page of a terminal expiration listing, in the v3 or the v2 format, and appends its
 * days to `days`. Each reader remembers the vector's size on entry and cuts back to it when any
 * entry fails to convert, so a failed page adds nothing, while days from earlier pages stay.
 */
#include <cstddef>

#include "thetadata/terminal_pages.hpp"
#include "thetadata/terminal_rows.hpp"

namespace kestrune {

namespace dom = simdjson::dom;

PageRead read_v3_expiration_page(dom::parser& parser, const std::string& page,
                                 std::vector<std::int32_t>& days) {
  const auto root = parse_terminal_page(parser, page);
  if (!root) return std::unexpected(root.error());
  const auto records = body_records_from_json(*root, expiration_record_from_json);
  if (!records) return std::unexpected(wire_failure(records.error()));
  // This is the size to roll back to if a record fails.
  const std::size_t first = days.size();
  for (const Expiration& record : *records) {
    auto day = expiration_from_v3_record(record);
    if (!day) {
      days.resize(first);
      return std::unexpected(day.error());
    }
    days.push_back(*day);
  }
  return {};
}

PageRead read_v2_expiration_page(dom::parser& parser, const std::string& page,
                                 std::vector<std::int32_t>& days) {
  const auto root = parse_terminal_page(parser, page);
  if (!root) return std::unexpected(root.error());
  // Entries are collected first so that the v2 header can be checked before any entry is
  // converted; the reservation goes through reservable.
  std::vector<dom::element> entries;
  const auto header = envelope_from_json(*root, [&](dom::element response) {
    if (dom::array list; response.get_array().get(list) == simdjson::SUCCESS) {
      entries.reserve(reservable<dom::element>(list.size()));
    }
    return wire::read_list(response, [&](dom::element entry) -> Wire<void> {
      entries.push_back(entry);
      return {};
    });
  });
  if (!header) return std::unexpected(wire_failure(header.error()));
  // A header that breaks a rule returns here, before anything is appended.
  if (auto rule = check_v2_header(*header); !rule) return rule;
  const std::size_t first = days.size();
  for (const dom::element entry : entries) {
    auto day = expiration_from_v2_entry(entry);
    if (!day) {
      days.resize(first);
      return std::unexpected(day.error());
    }
    days.push_back(*day);
  }
  return {};
}

}  // namespace kestrune
