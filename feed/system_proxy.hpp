#pragma once
// The per-user Windows Internet Settings as proxy settings. The raw registry values come from an
// injectable source (on Linux there is no such key); decoding them and everything after is ours.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "feed/proxy_address.hpp"

namespace kestrune {

// The registry's value types, numbered as Windows numbers them.
enum class RegistryType : std::uint32_t {
  none = 0,
  sz = 1,
  expand_sz = 2,
  binary = 3,
  dword = 4,
  dword_big_endian = 5,
  multi_sz = 7,
  qword = 11,
};

struct RegistryValue {
  RegistryType type = RegistryType::none;
  std::vector<std::uint8_t> data;  // the bytes as the registry holds them
};

// The four values under HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings that
// proxy discovery reads; a missing value is none.
struct InternetSettingsValues {
  std::optional<RegistryValue> proxy_enable;
  std::optional<RegistryValue> proxy_server;
  std::optional<RegistryValue> proxy_override;
  std::optional<RegistryValue> auto_config_url;
};

// Reads the key anew on every call; none when the key cannot be opened.
using SystemProxySource = std::function<std::optional<InternetSettingsValues>()>;

// The Linux source: there is no such key.
SystemProxySource no_system_proxy_source();

struct SystemProxySettings {
  std::vector<std::string> bypass_list{};  // trimmed entries other than "<local>", case kept
  std::optional<ProxyAddress> http_address{};
  std::optional<ProxyAddress> https_address{};
  std::optional<ProxyAddress> socks_address{};
  bool bypass_local = false;
  bool auto_config = false;
  friend bool operator==(const SystemProxySettings&, const SystemProxySettings&) = default;
};

// A 4-byte REG_DWORD or REG_DWORD_BIG_ENDIAN that is not 0; anything else is off.
bool registry_switch(const std::optional<RegistryValue>& value);
// REG_SZ, REG_EXPAND_SZ (not expanded) or REG_MULTI_SZ from UTF-16: an unpaired surrogate becomes
// U+FFFD, trailing NULs go, a NUL between strings of a REG_MULTI_SZ becomes a line feed. None
// when missing or of another type.
std::optional<std::string> registry_text(const std::optional<RegistryValue>& value);

// Never fails: what cannot be read counts as not set.
SystemProxySettings read_system_proxy(const SystemProxySource& source);

// `host` is normalized (normalize_host).
bool bypasses_proxy(std::string_view host, const SystemProxySettings& settings);

}  // namespace kestrune
