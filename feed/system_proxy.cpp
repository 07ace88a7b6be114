#include "feed/system_proxy.hpp"

#include "engine/unicode_trim.hpp"
#include "feed/ip_literal.hpp"
#include "json/utf8.hpp"

namespace kestrune {
namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string utf8_from_utf16le(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  const std::size_t units = bytes.size() / 2;
  const auto unit = [&](std::size_t i) {
    return static_cast<std::uint32_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  };
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t first = unit(i);
    if (first >= 0xD800 && first <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) <= 0xDFFF) {
      json::append_utf8(text, 0x10000 + ((first - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (first >= 0xD800 && first <= 0xDFFF) {
      json::append_utf8(text, 0xFFFD);
    } else {
      json::append_utf8(text, first);
    }
  }
  return text;
}

void apply_proxy_server(std::string_view server, SystemProxySettings& settings) {
  for (std::string_view part : split(server, ';')) {
    part = trim_unicode_white_space(part);
    const std::size_t equals = part.find('=');
    if (equals == std::string_view::npos) {
      if (const auto address = parse_proxy_address(part, ProxyKind::http)) {
        settings.http_address = address;
        settings.https_address = address;
      }
      continue;
    }
    const std::string key = ascii_lower(trim_unicode_white_space(part.substr(0, equals)));
    const std::string_view value = part.substr(equals + 1);
    if (key == "http") {
      settings.http_address = parse_proxy_address(value, ProxyKind::http);
    } else if (key == "https") {
      settings.https_address = parse_proxy_address(value, ProxyKind::http);
    } else if (key == "socks") {
      settings.socks_address = parse_proxy_address(value, ProxyKind::socks4a);
    }
  }
}

void apply_proxy_override(std::string_view override_list, SystemProxySettings& settings) {
  for (std::string_view entry : split(override_list, ';')) {
    entry = trim_unicode_white_space(entry);
    if (entry.empty()) continue;
    if (ascii_lower(entry) == "<local>") {
      settings.bypass_local = true;
    } else {
      settings.bypass_list.emplace_back(entry);
    }
  }
}

// "10.0.0.0/8", "192.168/16": 1 to 4 parts, missing ones 0. None when not of that form.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_address_range(std::string_view entry) {
  const std::size_t slash = entry.find('/');
  const auto prefix = parse_plus_decimal(entry.substr(slash + 1), 32);
  const auto parts = split(entry.substr(0, slash), '.');
  if (!prefix || parts.size() > 4) return std::nullopt;
  std::uint32_t network = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    std::uint32_t part = 0;
    if (i < parts.size()) {
      const auto parsed = parse_plus_decimal(parts[i], 255);
      if (!parsed) return std::nullopt;
      part = *parsed;
    }
    network = network << 8 | part;
  }
  return std::pair{network, *prefix};
}

bool in_range(std::string_view host, std::uint32_t network, std::uint32_t prefix) {
  const auto bytes = parse_ipv4(host);
  if (!bytes) return false;
  const std::uint32_t address = std::uint32_t{(*bytes)[0]} << 24 |
                                std::uint32_t{(*bytes)[1]} << 16 | std::uint32_t{(*bytes)[2]} << 8 |
                                (*bytes)[3];
  const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
  return (address & mask) == (network & mask);
}

// Each "*" stands for any run of characters, empty included.
bool matches_wildcard(std::string_view host, std::string_view pattern) {
  const auto pieces = split(pattern, '*');
  if (!host.starts_with(pieces.front())) return false;
  std::size_t position = pieces.front().size();
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    const std::size_t found = host.find(pieces[i], position);
    if (found == std::string_view::npos) return false;
    position = found + pieces[i].size();
  }
  const std::string_view last = pieces.back();
  return host.size() - position >= last.size() && host.ends_with(last);
}

bool entry_matches(std::string_view host, std::string_view entry) {
  if (entry.empty()) return false;
  if (entry.find('/') != std::string_view::npos) {
    if (const auto range = parse_address_range(entry)) {
      return in_range(host, range->first, range->second);
    }
  }
  if (entry.starts_with('.')) return host == entry.substr(1) || host.ends_with(entry);
  if (entry.find('*') != std::string_view::npos) return matches_wildcard(host, entry);
  return host == entry;
}

}  // namespace

SystemProxySource no_system_proxy_source() {
  return [] { return std::optional<InternetSettingsValues>{}; };
}

bool registry_switch(const std::optional<RegistryValue>& value) {
  if (!value || value->data.size() != 4) return false;
  if (value->type != RegistryType::dword && value->type != RegistryType::dword_big_endian) {
    return false;
  }
  return value->data[0] != 0 || value->data[1] != 0 || value->data[2] != 0 || value->data[3] != 0;
}

std::optional<std::string> registry_text(const std::optional<RegistryValue>& value) {
  if (!value) return std::nullopt;
  const RegistryType type = value->type;
  if (type != RegistryType::sz && type != RegistryType::expand_sz &&
      type != RegistryType::multi_sz) {
    return std::nullopt;
  }
  std::string text = utf8_from_utf16le(value->data);
  while (text.ends_with('\0')) text.pop_back();
  if (type == RegistryType::multi_sz) {
    for (char& c : text) {
      if (c == '\0') c = '\n';
    }
  }
  return text;
}

SystemProxySettings read_system_proxy(const SystemProxySource& source) {
  SystemProxySettings settings;
  const auto values = source();
  if (!values) return settings;
  const bool enabled = registry_switch(values->proxy_enable);
  const std::string server = registry_text(values->proxy_server).value_or("");
  const std::string override_list = registry_text(values->proxy_override).value_or("");
  const auto auto_config_url = registry_text(values->auto_config_url);
  settings.auto_config = auto_config_url && !trim_unicode_white_space(*auto_config_url).empty();
  if (!enabled) return settings;
  apply_proxy_server(server, settings);
  apply_proxy_override(override_list, settings);
  return settings;
}

bool bypasses_proxy(std::string_view host, const SystemProxySettings& settings) {
  if (settings.bypass_local && host.find('.') == std::string_view::npos && !parse_ipv4(host) &&
      !is_ipv6(host)) {
    return true;
  }
  for (const std::string& entry : settings.bypass_list) {
    if (entry_matches(host, ascii_lower(trim_unicode_white_space(entry)))) return true;
  }
  return false;
}

}  // namespace kestrune
