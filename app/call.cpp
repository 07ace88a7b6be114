/*
 * Gives each call a once-only answer and each channel ordered sends. A Responder gives up its sink
 * on the first answer, and a move hands the sink over, so only one object can still answer. A
 * responder that is destroyed or overwritten while it still holds a sink rejects first. Channel
 * copies share one lock and one sink.
 */
#include "app/call.hpp"

#include <utility>

#include "app/command_error.hpp"

namespace kestrune {

Responder::Responder(Responder&& other) noexcept : sink_(std::move(other.sink_)) {
  other.sink_ = nullptr;
}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    reject_unanswered();
    sink_ = std::move(other.sink_);
    other.sink_ = nullptr;
  }
  return *this;
}

Responder::~Responder() {
  reject_unanswered();
}

void Responder::resolve(std::string compact_json) {
  answer(Resolution{std::move(compact_json)});
}

void Responder::reject(json::Value value) {
  answer(Rejection{std::move(value)});
}

void Responder::answer(Answer answer) {
  if (!sink_) return;
  // Cleared before the call so that a sink that throws still counts as answered.
  Sink sink = std::move(sink_);
  sink_ = nullptr;
  sink(std::move(answer));
}

void Responder::reject_unanswered() noexcept {
  if (!sink_) return;
  try {
    reject(to_invoke_error(CommandError::internal("the command ended without an answer")));
  } catch (...) {
    // A destructor must not throw; the host's sink failing here leaves nothing more to do.
  }
}

Channel::Channel(std::uint64_t id, Sink sink) : id_(id), shared_(std::make_shared<Shared>()) {
  shared_->sink = std::move(sink);
}

void Channel::send(std::string json_text) const {
  std::lock_guard guard(shared_->lock);
  // Holding the shared lock through the sink call stops concurrent senders from interleaving their
  // messages.
  shared_->sink(std::move(json_text));
}

std::optional<std::uint64_t> channel_reference_id(const json::Value& value) {
  if (value.kind() != json::Kind::object) return std::nullopt;
  const json::Object& members = value.as_object();
  // Only an object whose single member is __channel with an unsigned id counts; {"__channel": 1,
  // "x": 2} gives nothing.
  if (members.size() != 1 || members.front().name != "__channel") return std::nullopt;
  const json::Value& id = members.front().value;
  if (id.kind() != json::Kind::u64) return std::nullopt;
  return id.as_u64();
}

}  // namespace kestrune
