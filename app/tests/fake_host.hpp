#pragma once
// An in-process host for tests: the test thread plays the host's main thread. Calls are
// delivered on it; answers and channel messages come back through one FIFO, as in the real
// hosts, and are collected while the test waits for an answer.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "app/app_state.hpp"
#include "app/blocking_pool.hpp"
#include "app/call.hpp"
#include "app/dispatcher.hpp"
#include "json/value.hpp"

namespace kestrune::testing {

struct Reply {
  bool ok = false;
  std::string text;       // the answer's JSON text when resolved
  json::Value rejection;  // the rejection value when rejected
  // (channel id, message text) sent on the call's channels before its answer, in order.
  std::vector<std::pair<std::uint64_t, std::string>> channel_messages;
};

class FakeHost final : public HostPort {
 public:
  explicit FakeHost(std::filesystem::path data_dir = "/nonexistent/kestrune-fake-host",
                    std::span<const CommandEntry> table = command_table(),
                    Endpoints endpoints = product_endpoints())
      : state_(make_app_state(std::move(data_dir), endpoints)),
        table_(table),
        main_thread_(std::this_thread::get_id()),
        pool_(std::make_unique<BlockingPool>()) {}

  explicit FakeHost(std::span<const CommandEntry> table)
      : FakeHost("/nonexistent/kestrune-fake-host", table) {}

  // Joins the pool before anything its jobs could reach goes away.
  ~FakeHost() override { pool_.reset(); }

  AppState& state() { return *state_; }
  BlockingPool& pool() { return *pool_; }

  // Delivers a call on this thread and gives its id; an unknown name is rejected the way the
  // hosts do it.
  std::uint64_t deliver(std::string name, Payload payload) {
    const std::uint64_t id = next_id_++;
    Call call{
        .name = std::move(name),
        .payload = std::move(payload),
        .responder = Responder([this, id](Answer answer) {
          post_to_main(
              [this, id, answer = std::move(answer)]() mutable { record(id, std::move(answer)); });
        }),
        .channel_from = [this, id](const json::Value& value) -> std::optional<Channel> {
          auto channel_id = channel_reference_id(value);
          if (!channel_id) return std::nullopt;
          return Channel(*channel_id, [this, id, ch = *channel_id](std::string text) {
            post_to_main([this, id, ch, text = std::move(text)]() mutable {
              pending_messages_[id].emplace_back(ch, std::move(text));
            });
          });
        },
    };
    const std::string name_copy = call.name;
    if (!dispatch_call(table_, *state_, *this, *pool_, std::move(call))) {
      call.responder.reject(json::Value(command_not_found_text(name_copy)));
    }
    return id;
  }

  // Runs main-thread jobs until call `id` is answered.
  Reply wait(std::uint64_t id) {
    for (;;) {
      if (auto found = replies_.find(id); found != replies_.end()) {
        Reply reply = std::move(found->second);
        replies_.erase(found);
        return reply;
      }
      run_one_main_job();
    }
  }

  // Runs what is queued for the main thread without waiting, then tells whether `id` is answered.
  bool answered_now(std::uint64_t id) {
    while (run_one_main_job_if_any()) {
    }
    return replies_.contains(id);
  }

  Reply call(std::string name, json::Value args = json::Value(json::Object{})) {
    return wait(deliver(std::move(name), std::move(args)));
  }

  void post_to_main(std::move_only_function<void()> job) override {
    {
      std::lock_guard guard(lock_);
      main_jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

  bool on_main() const override { return std::this_thread::get_id() == main_thread_; }

  SaveDialog* save_dialog() override { return save_dialog_; }
  void set_save_dialog(SaveDialog* dialog) { save_dialog_ = dialog; }

 private:
  void record(std::uint64_t id, Answer answer) {
    Reply reply;
    if (auto* resolved = std::get_if<Resolution>(&answer)) {
      reply.ok = true;
      reply.text = std::move(resolved->json_text);
    } else {
      reply.rejection = std::move(std::get<Rejection>(answer).value);
    }
    if (auto messages = pending_messages_.find(id); messages != pending_messages_.end()) {
      reply.channel_messages = std::move(messages->second);
      pending_messages_.erase(messages);
    }
    replies_.emplace(id, std::move(reply));
  }

  void run_one_main_job() {
    std::unique_lock lock(lock_);
    wake_.wait(lock, [this] { return !main_jobs_.empty(); });
    auto job = std::move(main_jobs_.front());
    main_jobs_.pop_front();
    lock.unlock();
    job();
  }

  bool run_one_main_job_if_any() {
    std::unique_lock lock(lock_);
    if (main_jobs_.empty()) return false;
    auto job = std::move(main_jobs_.front());
    main_jobs_.pop_front();
    lock.unlock();
    job();
    return true;
  }

  std::unique_ptr<AppState> state_;
  std::span<const CommandEntry> table_;
  SaveDialog* save_dialog_ = nullptr;
  std::thread::id main_thread_;
  std::uint64_t next_id_ = 1;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::move_only_function<void()>> main_jobs_;
  std::map<std::uint64_t, Reply> replies_;
  std::map<std::uint64_t, std::vector<std::pair<std::uint64_t, std::string>>> pending_messages_;
  std::unique_ptr<BlockingPool> pool_;  // last: destroyed (joined) first
};

}  // namespace kestrune::testing
