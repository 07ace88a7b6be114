#include "platform/main_queue.hpp"

namespace kestrune {

MainQueue::MainQueue()
    : shared_(std::make_shared<Shared>()), main_thread_(std::this_thread::get_id()) {}

MainQueue::~MainQueue() {
  std::lock_guard guard(shared_->lock);
  shared_->closed = true;
  shared_->jobs.clear();
}

void MainQueue::post_to_main(std::move_only_function<void()> job) {
  {
    std::lock_guard guard(shared_->lock);
    if (shared_->closed) return;
    shared_->jobs.push_back(std::move(job));
    if (shared_->scheduled) return;
    shared_->scheduled = true;
  }
  // The source owns a reference, so a queue destroyed meanwhile leaves it harmless.
  g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::drain, new std::shared_ptr<Shared>(shared_),
                  [](gpointer data) { delete static_cast<std::shared_ptr<Shared>*>(data); });
}

bool MainQueue::on_main() const {
  return std::this_thread::get_id() == main_thread_;
}

gboolean MainQueue::drain(gpointer data) {
  Shared& shared = **static_cast<std::shared_ptr<Shared>*>(data);
  std::deque<std::move_only_function<void()>> batch;
  {
    std::lock_guard guard(shared.lock);
    batch.swap(shared.jobs);
    shared.scheduled = false;
  }
  for (auto& job : batch) job();
  return G_SOURCE_REMOVE;
}

}  // namespace kestrune
