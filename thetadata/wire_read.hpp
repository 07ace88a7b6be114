#pragma once
// Strict reading of Terminal records from simdjson's DOM, by the same rules as our own JSON
// records: members matched by exact name, unknown ones skipped, a named one given twice
// refused, kinds checked, and a record also accepted as an array of its members in order.
//
// Keys are compared while iterating, never looked up: a DOM object keeps repeated keys and a
// lookup would find only the first. Texts are views into the parser's document.

#include <simdjson.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "thetadata/wire_error.hpp"

namespace kestrune::wire {

namespace dom = simdjson::dom;

inline WireError invalid_type(dom::element found, std::string_view expected) {
  WireError error = wire_error(WireError::Frame::invalid_type, expected);
  error.found = found;
  return error;
}
inline WireError invalid_value(dom::element found, std::string_view expected) {
  WireError error = wire_error(WireError::Frame::invalid_value, expected);
  error.found = found;
  return error;
}
inline WireError invalid_length(std::string_view expecting, std::size_t length,
                                std::size_t members) {
  WireError error = wire_error(WireError::Frame::invalid_length, expecting);
  error.length = length;
  error.members = members;
  return error;
}
inline WireError untagged(std::string_view name) {
  return wire_error(WireError::Frame::untagged, name);
}

// A JSON string only.
inline Wire<std::string_view> read_text(dom::element value) {
  std::string_view text;
  if (value.get_string().get(text) != simdjson::SUCCESS) {
    return std::unexpected(invalid_type(value, "a string"));
  }
  return text;
}

// Any JSON number, integer or fraction.
inline Wire<double> read_number(dom::element value) {
  double number = 0;
  if (value.get_double().get(number) != simdjson::SUCCESS) {
    return std::unexpected(invalid_type(value, "f64"));
  }
  return number;
}

// A JSON integer within the signed 64-bit range; a fraction is refused.
inline Wire<std::int64_t> read_integer(dom::element value) {
  switch (value.type()) {
    case dom::element_type::INT64:
      return value.get_int64().value_unsafe();
    case dom::element_type::UINT64:
      return std::unexpected(invalid_value(value, "i64"));
    default:
      return std::unexpected(invalid_type(value, "i64"));
  }
}

// Null is none; anything else goes through `read`.
template <class Read>
auto read_nullable(dom::element value, Read read)
    -> Wire<std::optional<typename decltype(read(value))::value_type>> {
  using T = typename decltype(read(value))::value_type;
  if (value.is_null()) return std::optional<T>{};
  auto read_value = read(value);
  if (!read_value) return std::unexpected(read_value.error());
  return std::optional<T>{*read_value};
}

enum class Presence : std::uint8_t {
  required,   // both forms need it
  optional,   // object form: may be absent; array form: needs its place
  defaulted,  // object form: may be absent; array form: may be left off the end
};

struct MemberForm {
  std::string_view name;
  Presence presence;
};

// Reads a record from an object or, when `array_form` allows, an array of its members in
// declaration order. `read_member(index, value)` reads one member into the record and answers
// Wire<void>; members absent from the object keep what the record holds.
// `members` holds anything with a `name` and a `presence`.
template <std::size_t N, class Member, class ReadMember>
Wire<void> read_record(dom::element value, std::string_view expecting,
                       const std::array<Member, N>& members, ReadMember&& read_member,
                       bool array_form = true) {
  static_assert(N <= 32, "a record has at most 32 members");
  dom::object object;
  if (value.get_object().get(object) == simdjson::SUCCESS) {
    std::uint32_t seen = 0;
    for (dom::key_value_pair member : object) {
      std::size_t index = 0;
      while (index < N && members[index].name != member.key) ++index;
      if (index == N) continue;
      const std::uint32_t bit = std::uint32_t{1} << index;
      if (seen & bit) {
        return std::unexpected(wire_error(WireError::Frame::duplicate_field, members[index].name));
      }
      seen |= bit;
      if (auto status = read_member(index, member.value); !status) return status;
    }
    for (std::size_t index = 0; index < N; ++index) {
      if (!(seen & (std::uint32_t{1} << index)) && members[index].presence == Presence::required) {
        return std::unexpected(wire_error(WireError::Frame::missing_field, members[index].name));
      }
    }
    return {};
  }
  dom::array elements;
  if (!array_form || value.get_array().get(elements) != simdjson::SUCCESS) {
    return std::unexpected(invalid_type(value, expecting));
  }
  auto element = elements.begin();
  for (std::size_t index = 0; index < N; ++index) {
    if (!(element != elements.end())) {
      if (members[index].presence == Presence::defaulted) continue;
      return std::unexpected(invalid_length(expecting, index, N));
    }
    if (auto status = read_member(index, *element); !status) return status;
    ++element;
  }
  if (element != elements.end()) {
    return std::unexpected(wire_error(WireError::Frame::trailing_characters));
  }
  return {};
}

// Stores a read value, passing a failure on.
template <class T, class U>
Wire<void> assign(T& into, Wire<U>&& read) {
  if (!read) return std::unexpected(read.error());
  into = std::move(*read);
  return {};
}

// One member of a record's table: its name, its presence and how it is read into the record.
template <class RecordType>
struct Field {
  using Record = RecordType;
  std::string_view name;
  Presence presence;
  Wire<void> (*read)(dom::element value, Record& record);
};

template <class>
struct MemberOf;
template <class Record, class T>
struct MemberOf<T Record::*> {
  using record = Record;
};

// A field's reader that stores `read(value)` in the record's `member`.
template <auto member, auto read>
Wire<void> into_member(dom::element value, typename MemberOf<decltype(member)>::record& record) {
  return assign(record.*member, read(value));
}

// Calls field `index`'s reader; with the table a constant, each call is direct and inlined.
template <const auto& fields, class Record, std::size_t... I>
Wire<void> read_field(std::size_t index, dom::element value, Record& record,
                      std::index_sequence<I...>) {
  Wire<void> status;
  (void)((index == I && (status = fields[I].read(value, record), true)) || ...);
  return status;
}

// Reads `record` by its table of fields, a constant of static storage.
template <const auto& fields, class Record>
Wire<void> read_fields(dom::element value, std::string_view expecting, Record& record,
                       bool array_form = true) {
  constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
  return read_record(
      value, expecting, fields,
      [&](std::size_t index, dom::element member) {
        return read_field<fields>(index, member, record, std::make_index_sequence<count>{});
      },
      array_form);
}

// A fresh record read by its table of fields.
template <const auto& fields>
auto record_from_fields(dom::element value, std::string_view expecting) {
  using Record = typename std::remove_cvref_t<decltype(fields)>::value_type::Record;
  Record record;
  auto status = read_fields<fields>(value, expecting, record);
  return status ? Wire<Record>(std::move(record)) : std::unexpected(status.error());
}

// The elements of a list, each read by `read_element(element) -> Wire<void>`.
template <class ReadElement>
Wire<void> read_list(dom::element value, ReadElement&& read_element) {
  dom::array elements;
  if (value.get_array().get(elements) != simdjson::SUCCESS) {
    return std::unexpected(invalid_type(value, "a sequence"));
  }
  for (dom::element element : elements) {
    if (auto status = read_element(element); !status) return status;
  }
  return {};
}

}  // namespace kestrune::wire
