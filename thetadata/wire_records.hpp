#pragma once
// The records of the Terminal's JSON answers and their readers. v2 wraps every answer in an
// `Envelope` {header, response}; v3 answers a `Body`: a list of records, bare or under
// "response". Texts are views into the parser's document and live as long as it does; the
// readers that fill a record in place reuse its lists' storage from one record to the next.

#include <simdjson.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "thetadata/wire_error.hpp"
#include "thetadata/wire_read.hpp"

namespace kestrune {

// Lists read from a page are pre-sized from their length, never beyond 1 MiB of elements.
inline constexpr std::size_t kReserveBytes = std::size_t{1} << 20;

template <class T>
std::size_t reservable(std::size_t length) {
  return std::min(length, kReserveBytes / sizeof(T));
}

// v2

struct Header {
  std::optional<std::string_view> error_type;
  std::optional<std::string_view> next_page;
};

struct ContractId {
  std::int64_t expiration = 0;  // YYYYMMDD
  double strike = 0;            // thousandths of a dollar
  std::string_view right;
};

// Rows of numbers, flattened: row i is numbers[ends[i - 1], ends[i]).
struct NumberRows {
  std::vector<double> numbers;
  std::vector<std::size_t> ends;

  std::size_t size() const { return ends.size(); }
  std::span<const double> row(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::span<const double>(numbers).subspan(begin, ends[i] - begin);
  }
  void clear() {
    numbers.clear();
    ends.clear();
  }
};

struct BulkContract {
  NumberRows ticks;
  ContractId contract;
};

Wire<Header> header_from_json(simdjson::dom::element value);
Wire<ContractId> contract_id_from_json(simdjson::dom::element value);
// Appends a list of lists of numbers to `rows`.
Wire<void> number_rows_from_json(simdjson::dom::element value, NumberRows& rows);
Wire<void> bulk_contract_from_json(simdjson::dom::element value, BulkContract& into);
// The paging view of a v2 body: only the header is read (absent: neither member).
Wire<Header> envelope_header_from_json(simdjson::dom::element value);

// A whole v2 page: `read_response(element) -> Wire<void>` reads the response by the endpoint's
// kind. Answers the header; the header rule is the caller's, once the page has read.
template <class ReadResponse>
Wire<Header> envelope_from_json(simdjson::dom::element value, ReadResponse&& read_response) {
  using wire::Presence;
  static constexpr std::array<wire::MemberForm, 2> kMembers{{
      {"header", Presence::defaulted},
      {"response", Presence::required},
  }};
  Header header;
  auto status = wire::read_record(value, "struct Envelope", kMembers,
                                  [&](std::size_t index, simdjson::dom::element member) {
                                    if (index == 0) {
                                      return wire::assign(header, header_from_json(member));
                                    }
                                    return read_response(member);
                                  });
  if (!status) return std::unexpected(status.error());
  return header;
}

// v3

struct Contract {
  std::string_view expiration;
  double strike = 0;
  std::string_view right;
};

struct Tick {
  std::string_view timestamp;
  double bid = 0;
  double ask = 0;
};

struct QuoteRecord {
  std::string_view expiration;
  double strike = 0;
  std::string_view right;
  std::string_view timestamp;
  double bid = 0;
  double ask = 0;
};

struct Grouped {
  Contract contract;
  std::vector<Tick> data;
};

// Untagged: `Grouped` when that reads, else a flat `QuoteRecord`.
struct ChainRecord {
  enum class Form : std::uint8_t { grouped, flat };
  Form form = Form::flat;
  Grouped grouped;
  QuoteRecord flat;
};

struct PriceRecord {
  std::string_view timestamp;
  std::optional<double> price;
  std::optional<double> close;
};

struct Expiration {
  std::string_view expiration;
};

Wire<Contract> contract_from_json(simdjson::dom::element value);
Wire<Tick> tick_from_json(simdjson::dom::element value);
Wire<QuoteRecord> quote_record_from_json(simdjson::dom::element value);
// An object only.
Wire<void> grouped_from_json(simdjson::dom::element value, Grouped& into);
// A failure of both alternatives is the untagged text alone.
Wire<void> chain_record_from_json(simdjson::dom::element value, ChainRecord& into);
Wire<PriceRecord> price_record_from_json(simdjson::dom::element value);
Wire<Expiration> expiration_record_from_json(simdjson::dom::element value);

// The alternative `Enveloped` of a `Body`: an object whose "response" is the list; every other
// member, a header included, is skipped. Its records are read by the caller.
Wire<simdjson::dom::array> enveloped_from_json(simdjson::dom::element value);
// The list of a `Body`: the list of `Enveloped`, else the value itself when it is a list. None
// when neither alternative has a list.
std::optional<simdjson::dom::array> body_list(simdjson::dom::element value);

// A v3 page: `read_record(element) -> bool` reads each record of the list in order. Any
// failure, of the list or of a record, is the untagged text of `Body` alone.
template <class ReadRecord>
Wire<void> body_from_json(simdjson::dom::element value, ReadRecord&& read_record) {
  const std::optional<simdjson::dom::array> list = body_list(value);
  if (!list) return std::unexpected(wire::untagged("Body"));
  for (simdjson::dom::element record : *list) {
    if (!read_record(record)) return std::unexpected(wire::untagged("Body"));
  }
  return {};
}

// A `Body` of records read by `reader` (price_record_from_json, expiration_record_from_json).
template <class Reader>
auto body_records_from_json(simdjson::dom::element value, Reader reader)
    -> Wire<std::vector<typename decltype(reader(value))::value_type>> {
  using Record = typename decltype(reader(value))::value_type;
  const std::optional<simdjson::dom::array> list = body_list(value);
  if (!list) return std::unexpected(wire::untagged("Body"));
  std::vector<Record> records;
  records.reserve(reservable<Record>(list->size()));
  for (simdjson::dom::element element : *list) {
    auto record = reader(element);
    if (!record) return std::unexpected(wire::untagged("Body"));
    records.push_back(*record);
  }
  return records;
}

}  // namespace kestrune
