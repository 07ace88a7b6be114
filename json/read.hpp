#pragma once
// Helpers every JSON record reader is built from, so that all readers accept the same forms and
// refuse with the same texts.
//
// A reader has the shape `Read<T> thing_from_json(const Value&, Mode)` and passes its Mode on to
// the readers of its members. A record reader lists its members once:
//
//   Read<Timestamp> timestamp_from_json(const Value& value, Mode mode) {
//     Timestamp t;
//     auto status = read_record(value, mode, "struct Timestamp",
//                               required("date", t.date, read_i32),
//                               required("minute_et", t.minute_et, read_u16));
//     if (!status) return std::unexpected(status.error());
//     return t;
//   }
//
// read_record accepts the object form (members in any order, unknown members skipped, faults of
// present members in visit order, then the first missing required member in listed order) and
// the array form (member values in listed order; only `defaulted` members may be left off the
// end). `optional` members take null or absence as "none" in the object form, but need their
// place in the array form. Lists are read with read_sequence, null-or-value elements with
// nullable(reader), enumerations with read_enum from "word" or {"word": null}. A value chosen by
// a tag member is read with read_choice; the content reader runs once the tag is known:
//
//   constexpr std::array<std::string_view, 2> kWords{"contracts", "percent_of_capital"};
//   constexpr ChoiceForm kForm{"adjacently tagged enum Sizing", "mode", "value", kWords, {}};
//   auto chosen = read_choice(value, mode, kForm, [&](std::size_t variant, const Value& x) {
//     return variant == 0 ? assign(s.contracts, read_u32(x, mode))
//                         : assign(s.percent, read_f64(x, mode));
//   });
//
// read_text parses a whole text and reads it in text mode; json/argument.hpp takes one argument
// of a command call. ReadError::text() is the message with the position suffix of text mode.
//
// The two modes:
// - Mode::argument, a command argument handed over already parsed: object members are visited in
//   ascending byte order of their names, and of a name given twice only the last counts.
// - Mode::text, a file's text: members are visited in text order, a member given twice is
//   refused, and every failure carries the position where a reader walking the text stopped.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/parse.hpp"
#include "json/value.hpp"

namespace kestrune::json {

enum class Mode : std::uint8_t { argument, text };

struct ReadError {
  std::string message;
  std::optional<Position> position;  // text mode only
  // The message, followed by " at line L column C" when it has a position.
  std::string text() const;
  friend bool operator==(const ReadError&, const ReadError&) = default;
};

template <class T>
using Read = std::expected<T, ReadError>;
using Status = std::expected<void, ReadError>;

// How a found value is named in messages: null, boolean `true`, integer `-1`,
// floating point `2.0`, string "x", sequence, map.
std::string describe(const Value& found);
// The same names for values another parser found.
std::string describe_boolean(bool b);
std::string describe_integer(std::int64_t n);
std::string describe_integer(std::uint64_t n);
std::string describe_float(double x);
std::string describe_string(std::string_view text);
inline constexpr std::string_view kNullName = "null";
inline constexpr std::string_view kSequenceName = "sequence";
inline constexpr std::string_view kMapName = "map";

// The texts of the frames below without a position, shared with readers over other parsers.
// `found` is a description as above.
std::string invalid_type_text(std::string_view found, std::string_view expected);
std::string invalid_value_text(std::string_view found, std::string_view expected);
std::string invalid_length_text(std::size_t length, std::string_view expected);
std::string missing_field_text(std::string_view name);
std::string duplicate_field_text(std::string_view name);
// An array form with more elements than the record has members.
inline constexpr std::string_view kTrailingCharacters = "trailing characters";

// The message frames. In text mode each carries the position where a reader walking the text
// would have stopped: after a scalar it consumed, before a sequence or map it only looked at.
ReadError read_error(Position at, Mode mode, std::string message);
ReadError invalid_type(const Value& found, Mode mode, std::string_view expected);
ReadError invalid_value(const Value& found, Mode mode, std::string_view expected);
// After the array.
ReadError invalid_length(const Value& array, Mode mode, std::size_t length,
                         std::string_view expected);
// After the record's closing brace.
ReadError missing_field(const Value& record, Mode mode, std::string_view name);
// After the repeated member's name.
ReadError duplicate_field(const Member& member, Mode mode);
ReadError unknown_variant(Position at, Mode mode, std::string_view word,
                          std::span<const std::string_view> words);
// "struct Point with 2 elements", "... with 1 element": what an array form's length should be.
std::string with_elements(std::string_view expecting, std::size_t count);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"
std::string expected_words(std::span<const std::string_view> words);

// Integers take integer tokens only (2.0 and 1e2 are refused) within the type's range.
Read<std::uint16_t> read_u16(const Value& value, Mode mode);
Read<std::uint32_t> read_u32(const Value& value, Mode mode);
Read<std::int32_t> read_i32(const Value& value, Mode mode);
Read<std::uint64_t> read_u64(const Value& value, Mode mode);
// Any number, integers included.
Read<double> read_f64(const Value& value, Mode mode);
Read<bool> read_bool(const Value& value, Mode mode);
Read<std::string> read_string(const Value& value, Mode mode);

// The index of the word an enumeration value names, from "word" or {"word": null}.
Read<std::size_t> read_variant(const Value& value, Mode mode,
                               std::span<const std::string_view> words);

// An enumeration whose codes are the positions of its words.
template <class E, std::size_t N>
requires std::is_enum_v<E> Read<E> read_enum(const Value& value, Mode mode,
                                             const std::array<std::string_view, N>& words) {
  auto index = read_variant(value, mode, words);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<E>(*index);
}

// The result type of a reader R: Read<T> -> T.
template <class R>
using read_type = typename std::invoke_result_t<const R&, const Value&, Mode>::value_type;

// A reader that takes null as none and anything else through `reader`.
template <class R>
struct Nullable {
  R reader;
  Read<std::optional<read_type<R>>> operator()(const Value& value, Mode mode) const {
    if (value.is_null()) return std::optional<read_type<R>>{};
    auto read = reader(value, mode);
    if (!read) return std::unexpected(std::move(read.error()));
    return std::optional<read_type<R>>{std::move(*read)};
  }
};
template <class R>
Nullable<R> nullable(R reader) {
  return {std::move(reader)};
}

// A JSON array read element by element.
template <class R>
Read<std::vector<read_type<R>>> read_sequence(const Value& value, Mode mode, const R& reader) {
  if (value.kind() != Kind::array) return std::unexpected(invalid_type(value, mode, "a sequence"));
  std::vector<read_type<R>> items;
  items.reserve(value.as_array().size());
  for (const Value& element : value.as_array()) {
    auto item = reader(element, mode);
    if (!item) return std::unexpected(std::move(item.error()));
    items.push_back(std::move(*item));
  }
  return items;
}

// How a record member may be left out.
enum class Presence : std::uint8_t {
  required,   // needed in both forms
  optional,   // object form: absent or null is none; array form: needs its place (null allowed)
  defaulted,  // object form: may be absent; array form: may be left off the end
};

template <class T, class R>
struct Field {
  std::string_view name;
  Presence presence;
  T* into;
  R reader;

  Status read(const Value& value, Mode mode) const {
    auto read = reader(value, mode);
    if (!read) return std::unexpected(std::move(read.error()));
    *into = std::move(*read);
    return {};
  }
};

template <class T, class R>
Field<T, R> required(std::string_view name, T& into, R reader) {
  return {name, Presence::required, &into, std::move(reader)};
}
template <class T, class R>
Field<std::optional<T>, Nullable<R>> optional(std::string_view name, std::optional<T>& into,
                                              R reader) {
  return {name, Presence::optional, &into, Nullable<R>{std::move(reader)}};
}
// `into` keeps the value it holds when the member is left out.
template <class T, class R>
Field<T, R> defaulted(std::string_view name, T& into, R reader) {
  return {name, Presence::defaulted, &into, std::move(reader)};
}

struct FieldForm {
  std::string_view name;
  Presence presence;
};

// Calls the reader of the member at an index; a plain pointer pair keeps the core non-template.
struct IndexedReader {
  const void* context;
  Status (*call)(const void* context, std::size_t index, const Value& value, Mode mode);
  Status operator()(std::size_t index, const Value& value, Mode mode) const {
    return call(context, index, value, mode);
  }
};

// `expecting` names the record as a whole, e.g. "struct LegSpec"; the array form's length
// message adds " with N elements".
Status read_record(const Value& value, Mode mode, std::string_view expecting,
                   std::span<const FieldForm> fields, IndexedReader read_member);

template <class... T, class... R>
Status read_record(const Value& value, Mode mode, std::string_view expecting,
                   const Field<T, R>&... fields) {
  static_assert(sizeof...(fields) <= 64, "a record has at most 64 members");
  const std::array<FieldForm, sizeof...(fields)> forms{FieldForm{fields.name, fields.presence}...};
  using Members = std::tuple<const Field<T, R>&...>;
  const Members members{fields...};
  auto dispatch = [](const void* context, std::size_t index, const Value& member,
                     Mode member_mode) -> Status {
    const Members& all = *static_cast<const Members*>(context);
    return std::apply(
        [&](const auto&... field) {
          Status status;
          std::size_t at = 0;
          (void)((at++ == index && (status = field.read(member, member_mode), true)) || ...);
          return status;
        },
        all);
  };
  return read_record(value, mode, expecting, forms, IndexedReader{&members, dispatch});
}

// A value chosen by a tag member: {"<tag>": word, "<content>": x} with the two members in either
// order (a content met before the tag is held until the tag is known), or [word, x].
struct ChoiceForm {
  std::string_view expecting;  // "adjacently tagged enum Sizing"
  std::string_view tag;        // "mode"
  std::string_view content;    // "value"
  std::span<const std::string_view> words;
  // Per word: empty when the variant carries a value, else its name ("EntryFrequency::Daily"):
  // such a variant takes its content only as null or absent.
  std::span<const std::string_view> unit_variants;
};

// Calls read_content(variant index, content value) for the variants that carry a value and
// answers the chosen variant's index.
Read<std::size_t> read_choice(const Value& value, Mode mode, const ChoiceForm& form,
                              IndexedReader read_content);

template <class F>
requires std::invocable<const F&, std::size_t, const Value&> Read<std::size_t> read_choice(
    const Value& value, Mode mode, const ChoiceForm& form, const F& read_content) {
  auto call = [](const void* context, std::size_t index, const Value& content, Mode) -> Status {
    return (*static_cast<const F*>(context))(index, content);
  };
  return read_choice(value, mode, form, IndexedReader{&read_content, call});
}

// Stores a read value into `into`, passing a failure on.
template <class T, class U>
Status assign(T& into, Read<U>&& read) {
  if (!read) return std::unexpected(std::move(read.error()));
  into = std::move(*read);
  return {};
}

// Parses a whole text and reads it in text mode; a parse failure keeps its message and position.
template <class R>
Read<read_type<R>> read_text(std::string_view text, const R& reader) {
  auto parsed = parse(text);
  if (!parsed) return std::unexpected(ReadError{parsed.error().message, parsed.error().position});
  return reader(*parsed, Mode::text);
}

}  // namespace kestrune::json
