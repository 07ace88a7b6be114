#pragma once
// The host side of HostPort on the GLib main loop: jobs posted from any thread run on the main
// context strictly in posting order (one queue, one idle source at a time), which is what keeps
// a call's channel messages ahead of its answer.

#include <glib.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/call.hpp"
#include "app/save_dialog.hpp"

namespace kestrune {

class MainQueue final : public HostPort {
 public:
  // Must be made on the thread that runs the default main context.
  MainQueue();
  ~MainQueue() override;
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  void post_to_main(std::move_only_function<void()> job) override;
  bool on_main() const override;
  SaveDialog* save_dialog() override { return save_dialog_; }

  UpdateService* updates() override { return updates_; }
  RestartService* restarter() override { return restarter_; }

  // The host's dialog for the exports, updater and restarter; set at start-up, before the first
  // call.
  void set_save_dialog(SaveDialog* dialog) { save_dialog_ = dialog; }
  void set_updates(UpdateService* updates) { updates_ = updates; }
  void set_restarter(RestartService* restarter) { restarter_ = restarter; }

 private:
  struct Shared {
    std::mutex lock;
    std::deque<std::move_only_function<void()>> jobs;
    bool scheduled = false;
    bool closed = false;
  };
  static gboolean drain(gpointer data);

  std::shared_ptr<Shared> shared_;
  std::thread::id main_thread_;
  SaveDialog* save_dialog_ = nullptr;
  UpdateService* updates_ = nullptr;
  RestartService* restarter_ = nullptr;
};

}  // namespace kestrune
