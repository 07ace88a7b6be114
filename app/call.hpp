#pragma once
// One command call from the page, as every host hands it to the core: the name, the
// arguments (a parsed JSON value, or raw bytes), the responder that answers it exactly once,
// and the host's way of turning a channel reference among the arguments into a channel.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/value.hpp"

namespace kestrune {

using Bytes = std::vector<std::uint8_t>;
using Payload = std::variant<json::Value, Bytes>;

// What the page's promise settles with: resolved with the answer's compact JSON text, or
// rejected with a JSON value (a string for bridge failures, an object for errors).
struct Resolution {
  std::string json_text;
};
struct Rejection {
  json::Value value;
};
using Answer = std::variant<Resolution, Rejection>;

// Answers one call exactly once. The host's sink may be called from any thread; it must put
// the answer behind every channel message of the call already sent. A responder dropped
// unanswered rejects with kind internal, so no promise of the page ever hangs.
class Responder {
 public:
  using Sink = std::move_only_function<void(Answer)>;

  Responder() = default;
  explicit Responder(Sink sink) : sink_(std::move(sink)) {}
  Responder(Responder&& other) noexcept;
  Responder& operator=(Responder&& other) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void resolve(std::string compact_json);
  void reject(json::Value value);
  // True once answered (or when it never had a sink).
  bool answered() const { return !sink_; }

 private:
  void answer(Answer answer);
  void reject_unanswered() noexcept;

  Sink sink_;
};

// A message channel the page passed as an argument. `send` may be called from any thread;
// messages reach the page one at a time, in the order `send` was called. Copies share one
// channel.
class Channel {
 public:
  using Sink = std::function<void(std::string json_text)>;

  Channel(std::uint64_t id, Sink sink);

  void send(std::string json_text) const;
  std::uint64_t id() const { return id_; }

 private:
  struct Shared {
    std::mutex lock;
    Sink sink;
  };
  std::uint64_t id_;
  std::shared_ptr<Shared> shared_;
};

// The id of a channel reference {"__channel": id}, or nothing for any other value.
std::optional<std::uint64_t> channel_reference_id(const json::Value& value);

struct Call {
  std::string name;
  Payload payload;
  Responder responder;
  // The host's channel for an argument value, or nothing when the value is not one of its
  // channel references.
  std::function<std::optional<Channel>(const json::Value&)> channel_from;
};

class SaveDialog;
class UpdateService;
class RestartService;

// What the core may ask of the host's event loop.
class HostPort {
 public:
  virtual ~HostPort() = default;
  // Runs `job` later on the main thread, in posting order.
  virtual void post_to_main(std::move_only_function<void()> job) = 0;
  virtual bool on_main() const = 0;
  // The host's save-file dialog for the exports; none in a host that cannot ask the user.
  virtual SaveDialog* save_dialog() { return nullptr; }
  // The host's updater and restarter for the shell operations; none in a host without them.
  virtual UpdateService* updates() { return nullptr; }
  virtual RestartService* restarter() { return nullptr; }
};

}  // namespace kestrune
