#include "databento/timeseries_form.hpp"

#include "databento/utc_timestamp.hpp"

namespace kestrune {
namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// ASCII letters and digits and "-._~" stay; every other byte becomes "%XX", upper-case hex.
void append_percent_encoded(std::string& out, std::string_view value) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_unreserved(byte)) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
}

void append_field(std::string& out, std::string_view name, std::string_view value) {
  if (!out.empty()) out += '&';
  out += name;
  out += '=';
  append_percent_encoded(out, value);
}

}  // namespace

std::string timeseries_form(const TimeseriesQuery& query) {
  std::string symbols(query.option_root);
  symbols += ".OPT";
  std::string form;
  append_field(form, "dataset", query.dataset);
  append_field(form, "symbols", symbols);
  append_field(form, "stype_in", "parent");
  append_field(form, "stype_out", "instrument_id");
  append_field(form, "schema", query.schema);
  append_field(form, "start", utc_timestamp_text(query.start));
  append_field(form, "end", utc_timestamp_text(query.end));
  append_field(form, "encoding", "json");
  append_field(form, "compression", "zstd");
  return form;
}

}  // namespace kestrune
