#pragma once
// A save dialog that answers from a script and keeps every request it was shown.

#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

#include "app/save_dialog.hpp"

namespace kestrune::testing {

struct Cancel {};
struct Drop {};  // the host loses the request: `ask` fails as a broken wait does
using ScriptedAnswer = std::variant<SaveLocation, Cancel, Drop>;

class ScriptedSaveDialog final : public SaveDialog {
 public:
  void push(ScriptedAnswer answer) {
    std::lock_guard guard(lock_);
    answers_.push_back(std::move(answer));
  }

  std::optional<SaveLocation> ask(const SaveDialogRequest& request) override {
    std::lock_guard guard(lock_);
    requests_.push_back(request);
    if (answers_.empty()) throw std::logic_error("no scripted answer left");
    ScriptedAnswer answer = std::move(answers_.front());
    answers_.pop_front();
    if (std::holds_alternative<Drop>(answer)) {
      throw std::future_error(std::future_errc::broken_promise);
    }
    if (std::holds_alternative<Cancel>(answer)) return std::nullopt;
    return std::get<SaveLocation>(std::move(answer));
  }

  std::vector<SaveDialogRequest> requests() const {
    std::lock_guard guard(lock_);
    return requests_;
  }

 private:
  mutable std::mutex lock_;
  std::deque<ScriptedAnswer> answers_;
  std::vector<SaveDialogRequest> requests_;
};

}  // namespace kestrune::testing
