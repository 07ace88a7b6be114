/*
 * Reads and writes a data source as JSON. source_from_json dispatches on the value's kind: an
 * object is read in two passes, first the vendor tag and then, for theta only, the version member,
 * while an array takes the vendor as its first element and, for theta, exactly one more element as
 * the version. Vendors and versions map to and from text by their position in kVendors and
 * kVersions. The enum order must therefore match those tables. source_json writes only the object
 * form.
 */
#include "app/source_json.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace kestrune {
namespace {

// Indexed by enum value: position i is the text of value i, both when reading and when writing.
constexpr std::array<std::string_view, 2> kVersions = {"v2", "v3"};
// Same rule as kVersions: the vendor read from "theta" is value 1, and writing value 1 gives
// "theta".
constexpr std::array<std::string_view, 3> kVendors = {"cache", "theta", "databento"};
constexpr std::string_view kSourceExpecting = "internally tagged enum Source";
constexpr std::string_view kThetaExpecting = "struct variant Source::Theta";

// A tag names its variant with a text only.
json::Read<Source::Vendor> vendor_from_json(const json::Value& value, json::Mode mode) {
  if (value.kind() != json::Kind::string) {
    return std::unexpected(json::invalid_type(value, mode, "variant identifier"));
  }
  for (std::size_t i = 0; i < kVendors.size(); ++i) {
    if (value.as_string() == kVendors[i]) return static_cast<Source::Vendor>(i);
  }
  // The error is placed at the value's end and carries the list of known tags.
  return std::unexpected(json::unknown_variant(value.end(), mode, value.as_string(), kVendors));
}

json::Read<Source> source_from_object(const json::Value& value, json::Mode mode) {
  Source source;
  auto status = json::read_record(value, mode, kSourceExpecting,
                                  json::required("vendor", source.vendor, vendor_from_json));
  if (!status) return std::unexpected(std::move(status.error()));
  // Other vendors stop after the first pass, so any version member they carry is never read.
  if (source.vendor != Source::Vendor::theta) return source;
  // The same object is read again under a second expectation, so a missing or bad version is
  // reported against the theta variant.
  status = json::read_record(value, mode, kThetaExpecting,
                             json::required("version", source.version, terminal_version_from_json));
  if (!status) return std::unexpected(std::move(status.error()));
  return source;
}

json::Read<Source> source_from_array(const json::Value& value, json::Mode mode) {
  const json::Array& elements = value.as_array();
  // An empty array is refused before element 0 is touched, which also keeps the size - 1 below
  // from wrapping.
  if (elements.empty()) {
    return std::unexpected(json::invalid_length(value, mode, 0, kSourceExpecting));
  }
  auto vendor = vendor_from_json(elements[0], mode);
  if (!vendor) return std::unexpected(std::move(vendor.error()));
  // version keeps its default for every vendor but theta.
  Source source{.vendor = *vendor};
  if (source.vendor != Source::Vendor::theta) return source;
  // The reported length counts elements after the tag: ["theta"] reports 0 and ["theta","v3","x"]
  // reports 2.
  if (elements.size() != 2) {
    return std::unexpected(json::invalid_length(value, mode, elements.size() - 1,
                                                "struct variant Source::Theta with 1 element"));
  }
  auto version = terminal_version_from_json(elements[1], mode);
  if (!version) return std::unexpected(std::move(version.error()));
  source.version = *version;
  return source;
}

}  // namespace

json::Read<TerminalVersion> terminal_version_from_json(const json::Value& value, json::Mode mode) {
  // Accepts whatever forms the shared enum reader takes, matched against the version table.
  return json::read_enum<TerminalVersion>(value, mode, kVersions);
}

json::Read<Source> source_from_json(const json::Value& value, json::Mode mode) {
  // Any kind but object or array, a bare string included, is refused with the Source expectation.
  switch (value.kind()) {
    case json::Kind::object:
      return source_from_object(value, mode);
    case json::Kind::array:
      return source_from_array(value, mode);
    default:
      return std::unexpected(json::invalid_type(value, mode, kSourceExpecting));
  }
}

void source_json(const Source& source, json::Writer& writer) {
  writer.begin_object();
  // Vendor first, then version for theta only, the same members the object reader accepts.
  writer.member("vendor", kVendors[static_cast<std::size_t>(source.vendor)]);
  if (source.vendor == Source::Vendor::theta) {
    writer.member("version", kVersions[static_cast<std::size_t>(source.version)]);
  }
  writer.end_object();
}

}  // namespace kestrune
