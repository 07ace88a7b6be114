/*
 * Reads records and tag-chosen values in either their map form or their array form. read_record
 * and read_choice only switch on the value's kind and reach the member readers through the
 * IndexedReader callback, by field or variant index. In the map form, for_each_member supplies the
 * members, and a 64-bit mask records which fields were met. The mask is used to refuse repeats
 * and, afterwards, to find required members that are absent.
 */
#include "json/read.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "json/member_order.hpp"

namespace kestrune::json {

namespace {

// What follows the last element an array form reads.
ReadError too_long(const Value& array, Mode mode, std::size_t read) {
  // Text mode points at the first extra element, at index read; argument mode reports the whole
  // length, e.g. three elements for two fields gives "invalid length 3, expected fewer elements in
  // array".
  if (mode == Mode::text) {
    return read_error(array.as_array()[read].position(), mode, std::string(kTrailingCharacters));
  }
  return invalid_length(array, mode, array.as_array().size(), "fewer elements in array");
}

Status read_object_form(const Value& value, Mode mode, std::span<const FieldForm> fields,
                        IndexedReader read_member) {
  std::uint64_t seen = 0;
  auto status = for_each_member(value.as_object(), mode, [&](const Member& member) -> Status {
    auto field = std::find_if(fields.begin(), fields.end(),
                              [&](const FieldForm& f) { return f.name == member.name; });
    // Members whose names match no field are skipped without being read.
    if (field == fields.end()) return {};
    auto index = static_cast<std::size_t>(field - fields.begin());
    // Bit i stands for fields[i]; the template read_record's limit of 64 members keeps this shift
    // within the mask.
    const std::uint64_t bit = std::uint64_t{1} << index;
    if (seen & bit) return std::unexpected(duplicate_field(member, mode));
    seen |= bit;
    return read_member(index, member.value, mode);
  });
  if (!status) return status;
  // Runs only after every present member was read, in listed order, so a faulty present member is
  // reported before a missing one; optional and defaulted fields may be absent.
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
    // Running out of elements is allowed only at a defaulted field; e.g. three required members
    // given two elements gives "invalid length 2, expected struct LegSpec with 3 elements".
    if (i >= elements.size()) {
      if (fields[i].presence == Presence::defaulted) continue;
      return std::unexpected(
          invalid_length(value, mode, i, with_elements(expecting, fields.size())));
    }
    if (auto status = read_member(i, elements[i], mode); !status) return status;
  }
  // Extra elements are judged only after every listed member was read successfully.
  if (elements.size() > fields.size()) return std::unexpected(too_long(value, mode, fields.size()));
  return {};
}

bool is_unit(const ChoiceForm& form, std::size_t variant) {
  // An empty unit_variants means no variant is a unit; otherwise it is indexed by variant and
  // needs one entry per word.
  return !form.unit_variants.empty() && !form.unit_variants[variant].empty();
}

Status read_content(const Value& content, Mode mode, const ChoiceForm& form, std::size_t variant,
                    IndexedReader read) {
  // A unit variant accepts only null and never calls the content reader, e.g. "invalid type:
  // integer `5`, expected unit variant EntryFrequency::Daily".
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
      // A content met before the tag is held by pointer into the same object and read once the tag
      // names a variant.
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
  // An absent content is acceptable only for a unit variant.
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
  // Unlike the map form, the array form needs the content element even for a unit variant, so a
  // one-element array is refused as invalid length 1.
  if (elements.size() < 2) return std::unexpected(invalid_length(value, mode, 1, form.expecting));
  if (auto status = read_content(elements[1], mode, form, *variant, read); !status) {
    return std::unexpected(std::move(status.error()));
  }
  if (elements.size() > 2) return std::unexpected(too_long(value, mode, 2));
  return variant;
}

}  // namespace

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
