#include "databento/record.hpp"

#include <utility>

#include "engine/unicode_trim.hpp"
#include "json/read.hpp"

namespace kestrune {
namespace {

using json::Kind;
using json::Mode;
using json::Read;
using json::Value;

Read<Scalar> read_scalar(const Value& value, Mode mode) {
  switch (value.kind()) {
    case Kind::i64:
      return Scalar{value.as_i64()};
    case Kind::u64:
      if (std::in_range<std::int64_t>(value.as_u64())) {
        return Scalar{static_cast<std::int64_t>(value.as_u64())};
      }
      return Scalar{static_cast<double>(value.as_u64())};
    case Kind::f64:
      return Scalar{value.as_f64()};
    case Kind::string:
      return Scalar{value.as_string()};
    default:
      return std::unexpected(json::read_error(
          value.end(), mode, "data did not match any variant of untagged enum Scalar"));
  }
}

Read<Header> read_header(const Value& value, Mode mode) {
  Header header;
  auto status = json::read_record(
      value, mode, "struct Header", json::optional("ts_event", header.ts_event, read_scalar),
      json::required("instrument_id", header.instrument_id, json::read_u32));
  if (!status) return std::unexpected(std::move(status.error()));
  return header;
}

Read<Level> read_level(const Value& value, Mode mode) {
  Level level;
  auto status = json::read_record(value, mode, "struct Level",
                                  json::optional("bid_px", level.bid_px, read_scalar),
                                  json::optional("ask_px", level.ask_px, read_scalar));
  if (!status) return std::unexpected(std::move(status.error()));
  return level;
}

Read<std::vector<Level>> read_levels(const Value& value, Mode mode) {
  return json::read_sequence(value, mode, read_level);
}

Read<Record> read_databento_record(const Value& value, Mode mode) {
  Record record;
  auto status =
      json::read_record(value, mode, "struct Record", json::optional("hd", record.hd, read_header),
                        json::optional("raw_symbol", record.raw_symbol, json::read_string),
                        json::optional("ts_recv", record.ts_recv, read_scalar),
                        json::defaulted("levels", record.levels, read_levels));
  if (!status) return std::unexpected(std::move(status.error()));
  return record;
}

Read<Reported> read_reported(const Value& value, Mode mode) {
  Reported reported;
  auto status = json::read_record(value, mode, "struct Reported",
                                  json::optional("detail", reported.detail, json::read_string));
  if (!status) return std::unexpected(std::move(status.error()));
  return reported;
}

}  // namespace

std::expected<Record, std::string> record_from_json(std::string_view line) {
  const std::string_view trimmed = trim_unicode_white_space(line);
  if (trimmed.empty()) return Record{};
  auto read = json::read_text(trimmed, read_databento_record);
  if (!read) return std::unexpected(read.error().text());
  return std::move(*read);
}

std::optional<Reported> reported_from_json(std::string_view body) {
  auto read = json::read_text(body, read_reported);
  if (!read) return std::nullopt;
  return std::move(*read);
}

}  // namespace kestrune
