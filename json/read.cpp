#include "json/read.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "json/write.hpp"

namespace kestrune::json {

namespace {

void append_integer(std::string& out, auto n) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
  out.append(buffer, end);
}

void append_hex(std::string& out, unsigned n) {
  char buffer[8];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n, 16);
  out.append(buffer, end);
}

// Quoted the way a debugging print shows a text, so that control characters stay visible.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += "\\u{";
          append_hex(out, static_cast<unsigned char>(c));
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_float(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "NaN";
  } else if (std::isinf(x)) {
    out += x < 0 ? "-inf" : "inf";
  } else {
    write_json_number(out, x);
  }
}

// A reader consumes a scalar it judges but only peeks at the bracket of a sequence or map.
Position stopped_at(const Value& found) {
  if (found.kind() != Kind::array && found.kind() != Kind::object) return found.end();
  Position before = found.position();
  if (before.column > 0) --before.column;
  return before;
}

// Argument mode sees an object as a map: ascending byte order of the names, last duplicate wins.
// Small objects are ordered without allocating.
class MapOrder {
 public:
  explicit MapOrder(const Object& object) {
    std::span<const Member*> all = std::span(small_).first(std::min(object.size(), small_.size()));
    if (object.size() > small_.size()) {
      large_.resize(object.size());
      all = large_;
    }
    for (std::size_t i = 0; i < object.size(); ++i) all[i] = &object[i];
    std::sort(all.begin(), all.end(), [](const Member* a, const Member* b) {
      return a->name != b->name ? a->name < b->name : std::less<>{}(a, b);
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (i + 1 < all.size() && all[i + 1]->name == all[i]->name) continue;
      all[kept++] = all[i];
    }
    members_ = all.first(kept);
  }

  std::span<const Member* const> members() const { return members_; }

 private:
  std::array<const Member*, 16> small_{};
  std::vector<const Member*> large_;
  std::span<const Member*> members_;
};

bool strictly_ascending(const Object& object) {
  return std::adjacent_find(object.begin(), object.end(), [](const Member& a, const Member& b) {
           return !(a.name < b.name);
         }) == object.end();
}

// Visits the members in the mode's order and stops at the first failure.
template <class Visit>
Status for_each_member(const Object& object, Mode mode, Visit&& visit) {
  if (mode == Mode::text || strictly_ascending(object)) {
    for (const Member& member : object) {
      if (auto status = visit(member); !status) return status;
    }
    return {};
  }
  const MapOrder order(object);
  for (const Member* member : order.members()) {
    if (auto status = visit(*member); !status) return status;
  }
  return {};
}

std::size_t member_count(const Object& object, Mode mode) {
  if (mode == Mode::text || strictly_ascending(object)) return object.size();
  return MapOrder(object).members().size();
}

std::optional<std::size_t> find_word(std::span<const std::string_view> words,
                                     std::string_view word) {
  auto found = std::find(words.begin(), words.end(), word);
  if (found == words.end()) return std::nullopt;
  return static_cast<std::size_t>(found - words.begin());
}

template <class I>
Read<I> read_integer(const Value& value, Mode mode, std::string_view type) {
  switch (value.kind()) {
    case Kind::u64:
      if (std::in_range<I>(value.as_u64())) return static_cast<I>(value.as_u64());
      return std::unexpected(invalid_value(value, mode, type));
    case Kind::i64:
      if (std::in_range<I>(value.as_i64())) return static_cast<I>(value.as_i64());
      return std::unexpected(invalid_value(value, mode, type));
    default:
      return std::unexpected(invalid_type(value, mode, type));
  }
}

std::string with_elements(std::string_view expecting, std::size_t count) {
  std::string text(expecting);
  text += " with ";
  append_integer(text, count);
  text += count == 1 ? " element" : " elements";
  return text;
}

// What follows the last element an array form reads.
ReadError too_long(const Value& array, Mode mode, std::size_t read) {
  if (mode == Mode::text) {
    return read_error(array.as_array()[read].position(), mode, "trailing characters");
  }
  return invalid_length(array, mode, array.as_array().size(), "fewer elements in array");
}

Status read_object_form(const Value& value, Mode mode, std::span<const FieldForm> fields,
                        IndexedReader read_member) {
  std::uint64_t seen = 0;
  auto status = for_each_member(value.as_object(), mode, [&](const Member& member) -> Status {
    auto field = std::find_if(fields.begin(), fields.end(),
                              [&](const FieldForm& f) { return f.name == member.name; });
    if (field == fields.end()) return {};
    auto index = static_cast<std::size_t>(field - fields.begin());
    const std::uint64_t bit = std::uint64_t{1} << index;
    if (seen & bit) return std::unexpected(duplicate_field(member, mode));
    seen |= bit;
    return read_member(index, member.value, mode);
  });
  if (!status) return status;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!(seen & (std::uint64_t{1} << i)) && fields[i].presence == Presence::required) {
      return std::unexpected(missing_field(value, mode, fields[i].name));
    }
  }
  return {};
}

Status read_array_form(const Value& value, Mode mode, std::string_view expecting,
                       std::span<const FieldForm> fields, IndexedReader read_member) {
  const Array& elements = value.as_array();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i >= elements.size()) {
      if (fields[i].presence == Presence::defaulted) continue;
      return std::unexpected(
          invalid_length(value, mode, i, with_elements(expecting, fields.size())));
    }
    if (auto status = read_member(i, elements[i], mode); !status) return status;
  }
  if (elements.size() > fields.size()) return std::unexpected(too_long(value, mode, fields.size()));
  return {};
}

bool is_unit(const ChoiceForm& form, std::size_t variant) {
  return !form.unit_variants.empty() && !form.unit_variants[variant].empty();
}

Status read_content(const Value& content, Mode mode, const ChoiceForm& form, std::size_t variant,
                    IndexedReader read) {
  if (is_unit(form, variant)) {
    if (content.is_null()) return {};
    std::string expected = "unit variant ";
    expected += form.unit_variants[variant];
    return std::unexpected(invalid_type(content, mode, expected));
  }
  return read(variant, content, mode);
}

Read<std::size_t> read_choice_object(const Value& value, Mode mode, const ChoiceForm& form,
                                     IndexedReader read) {
  std::optional<std::size_t> variant;
  const Value* held = nullptr;
  bool tag_seen = false;
  bool content_seen = false;
  auto status = for_each_member(value.as_object(), mode, [&](const Member& member) -> Status {
    if (member.name == form.tag) {
      if (tag_seen) return std::unexpected(duplicate_field(member, mode));
      tag_seen = true;
      auto index = read_variant(member.value, mode, form.words);
      if (!index) return std::unexpected(std::move(index.error()));
      variant = *index;
      if (held) return read_content(*held, mode, form, *variant, read);
    } else if (member.name == form.content) {
      if (content_seen) return std::unexpected(duplicate_field(member, mode));
      content_seen = true;
      if (variant) return read_content(member.value, mode, form, *variant, read);
      held = &member.value;
    }
    return {};
  });
  if (!status) return std::unexpected(std::move(status.error()));
  if (!variant) return std::unexpected(missing_field(value, mode, form.tag));
  if (!content_seen && !is_unit(form, *variant)) {
    return std::unexpected(missing_field(value, mode, form.content));
  }
  return *variant;
}

Read<std::size_t> read_choice_array(const Value& value, Mode mode, const ChoiceForm& form,
                                    IndexedReader read) {
  const Array& elements = value.as_array();
  if (elements.empty()) return std::unexpected(invalid_length(value, mode, 0, form.expecting));
  auto variant = read_variant(elements[0], mode, form.words);
  if (!variant) return variant;
  if (elements.size() < 2) return std::unexpected(invalid_length(value, mode, 1, form.expecting));
  if (auto status = read_content(elements[1], mode, form, *variant, read); !status) {
    return std::unexpected(std::move(status.error()));
  }
  if (elements.size() > 2) return std::unexpected(too_long(value, mode, 2));
  return variant;
}

Read<std::size_t> read_word(Position at, Mode mode, std::string_view word,
                            std::span<const std::string_view> words) {
  if (auto index = find_word(words, word)) return *index;
  return std::unexpected(unknown_variant(at, mode, word, words));
}

// {"word": null}: the argument form judges the member count first, the text form the first
// member first.
Read<std::size_t> read_variant_object(const Value& value, Mode mode,
                                      std::span<const std::string_view> words) {
  const Object& object = value.as_object();
  if (mode == Mode::argument) {
    if (member_count(object, mode) != 1) {
      return std::unexpected(invalid_value(value, mode, "map with a single key"));
    }
  } else if (object.empty()) {
    return std::unexpected(read_error(value.end(), mode, "expected value"));
  }
  const Member& member = mode == Mode::argument ? object.back() : object.front();
  auto index = read_word(member.name_end, mode, member.name, words);
  if (!index) return index;
  if (!member.value.is_null()) return std::unexpected(invalid_type(member.value, mode, "unit"));
  if (mode == Mode::text && object.size() > 1) {
    return std::unexpected(read_error(member.value.end(), mode, "expected value"));
  }
  return index;
}

}  // namespace

std::string ReadError::text() const {
  if (!position) return message;
  std::string text = message;
  text += " at line ";
  append_integer(text, position->line);
  text += " column ";
  append_integer(text, position->column);
  return text;
}

std::string describe(const Value& found) {
  std::string text;
  switch (found.kind()) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return found.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::u64:
      text = "integer `";
      append_integer(text, found.as_u64());
      break;
    case Kind::i64:
      text = "integer `";
      append_integer(text, found.as_i64());
      break;
    case Kind::f64:
      text = "floating point `";
      append_float(text, found.as_double());
      break;
    case Kind::string:
      text = "string ";
      append_quoted(text, found.as_string());
      return text;
    case Kind::array:
      return "sequence";
    case Kind::object:
      return "map";
  }
  text += '`';
  return text;
}

ReadError read_error(Position at, Mode mode, std::string message) {
  ReadError error{std::move(message), std::nullopt};
  if (mode == Mode::text) error.position = at;
  return error;
}

ReadError invalid_type(const Value& found, Mode mode, std::string_view expected) {
  std::string message = "invalid type: ";
  message += describe(found);
  message += ", expected ";
  message += expected;
  return read_error(stopped_at(found), mode, std::move(message));
}

ReadError invalid_value(const Value& found, Mode mode, std::string_view expected) {
  std::string message = "invalid value: ";
  message += describe(found);
  message += ", expected ";
  message += expected;
  return read_error(stopped_at(found), mode, std::move(message));
}

ReadError invalid_length(const Value& array, Mode mode, std::size_t length,
                         std::string_view expected) {
  std::string message = "invalid length ";
  append_integer(message, length);
  message += ", expected ";
  message += expected;
  return read_error(array.end(), mode, std::move(message));
}

ReadError missing_field(const Value& record, Mode mode, std::string_view name) {
  std::string message = "missing field `";
  message += name;
  message += '`';
  return read_error(record.end(), mode, std::move(message));
}

ReadError duplicate_field(const Member& member, Mode mode) {
  std::string message = "duplicate field `";
  message += member.name;
  message += '`';
  return read_error(member.name_end, mode, std::move(message));
}

std::string expected_words(std::span<const std::string_view> words) {
  std::string text;
  if (words.size() > 2) text = "one of ";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += words.size() == 2 ? " or " : ", ";
    text += '`';
    text += words[i];
    text += '`';
  }
  return text;
}

ReadError unknown_variant(Position at, Mode mode, std::string_view word,
                          std::span<const std::string_view> words) {
  std::string message = "unknown variant `";
  message += word;
  message += words.empty() ? "`, there are no variants" : "`, expected ";
  message += expected_words(words);
  return read_error(at, mode, std::move(message));
}

Read<std::uint16_t> read_u16(const Value& value, Mode mode) {
  return read_integer<std::uint16_t>(value, mode, "u16");
}

Read<std::uint32_t> read_u32(const Value& value, Mode mode) {
  return read_integer<std::uint32_t>(value, mode, "u32");
}

Read<std::int32_t> read_i32(const Value& value, Mode mode) {
  return read_integer<std::int32_t>(value, mode, "i32");
}

Read<std::uint64_t> read_u64(const Value& value, Mode mode) {
  return read_integer<std::uint64_t>(value, mode, "u64");
}

Read<double> read_f64(const Value& value, Mode mode) {
  if (!value.is_number()) return std::unexpected(invalid_type(value, mode, "f64"));
  return value.as_double();
}

Read<bool> read_bool(const Value& value, Mode mode) {
  if (value.kind() != Kind::boolean) return std::unexpected(invalid_type(value, mode, "a boolean"));
  return value.as_bool();
}

Read<std::string> read_string(const Value& value, Mode mode) {
  if (value.kind() != Kind::string) return std::unexpected(invalid_type(value, mode, "a string"));
  return value.as_string();
}

Read<std::size_t> read_variant(const Value& value, Mode mode,
                               std::span<const std::string_view> words) {
  switch (value.kind()) {
    case Kind::string:
      return read_word(value.end(), mode, value.as_string(), words);
    case Kind::object:
      return read_variant_object(value, mode, words);
    default:
      if (mode == Mode::text) {
        return std::unexpected(read_error(value.position(), mode, "expected value"));
      }
      return std::unexpected(invalid_type(value, mode, "string or map"));
  }
}

Status read_record(const Value& value, Mode mode, std::string_view expecting,
                   std::span<const FieldForm> fields, IndexedReader read_member) {
  switch (value.kind()) {
    case Kind::object:
      return read_object_form(value, mode, fields, read_member);
    case Kind::array:
      return read_array_form(value, mode, expecting, fields, read_member);
    default:
      return std::unexpected(invalid_type(value, mode, expecting));
  }
}

Read<std::size_t> read_choice(const Value& value, Mode mode, const ChoiceForm& form,
                              IndexedReader read_content) {
  switch (value.kind()) {
    case Kind::object:
      return read_choice_object(value, mode, form, read_content);
    case Kind::array:
      return read_choice_array(value, mode, form, read_content);
    default:
      return std::unexpected(invalid_type(value, mode, form.expecting));
  }
}

}  // namespace kestrune::json
