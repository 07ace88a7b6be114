#pragma once
// What a command's body works with: its call, the shared state and the host, and the reading
// of its arguments by the bridge's rules, with the bridge's refusal texts.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/app_state.hpp"
#include "app/blocking_pool.hpp"
#include "app/call.hpp"
#include "json/argument.hpp"
#include "json/read.hpp"
#include "json/value.hpp"

namespace kestrune {

struct CommandError;

class CallContext {
 public:
  CallContext(Call call, AppState& state, HostPort& host, BlockingPool& pool)
      : call_(std::move(call)), state_(state), host_(host), pool_(pool) {}

  const std::string& command() const { return call_.name; }
  const Payload& payload() const { return call_.payload; }
  AppState& state() const { return state_; }
  HostPort& host() const { return host_; }
  BlockingPool& pool() const { return pool_; }

  // The value of argument `key` (raw-bytes payload, not an object, or no such member are
  // refused). On refusal the call is rejected with the invalid-args text and nothing is given.
  const json::Value* arg_value(std::string_view key);

  // The argument read by `reader` in argument mode; on refusal the call is rejected with the
  // invalid-args text holding the reader's message.
  template <class Reader>
  std::optional<json::read_type<Reader>> arg(std::string_view key, const Reader& reader) {
    const json::Value* value = arg_value(key);
    if (value == nullptr) return std::nullopt;
    auto read = reader(*value, json::Mode::argument);
    if (!read) {
      reject_text(json::invalid_args_text(key, command(), read.error().message));
      return std::nullopt;
    }
    return std::move(*read);
  }

  // The host's channel for argument `key`; a value that is not a channel reference is refused.
  std::optional<Channel> channel_arg(std::string_view key);

  void resolve_json(std::string compact_json) { call_.responder.resolve(std::move(compact_json)); }
  void reject(const CommandError& error);
  void reject_value(json::Value value) { call_.responder.reject(std::move(value)); }
  // A bridge failure: a plain JSON string.
  void reject_text(std::string text) { reject_value(json::Value(std::move(text))); }
  bool answered() const { return call_.responder.answered(); }

 private:
  Call call_;
  AppState& state_;
  HostPort& host_;
  BlockingPool& pool_;
};

}  // namespace kestrune
