#pragma once
// A source that load_chain may own and destroy while the test keeps the ScriptedFetcher it
// forwards to, and the scripted choice of sources behind a command table of its own.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "app/call_context.hpp"
#include "app/load_chain.hpp"
#include "app/tests/loader_fixture.hpp"
#include "app/tests/scripted_fetcher.hpp"

namespace kestrune::testing {

// The sources load_chain is handed, in delivery order, and what happened to them.
class ScriptedSources {
 public:
  // The next load takes this fetcher; none: the cache alone. With `release`, the load stops
  // at that gate when it destroys the fetcher, after its loader and before its swap.
  void lend(ScriptedFetcher* fetcher, FetchGate* release = nullptr) {
    std::lock_guard guard(lock_);
    lent_.push_back({fetcher, release});
  }

  std::expected<std::unique_ptr<ChainFetcher>, CommandError> choose(std::mutex& load_lock) {
    std::lock_guard guard(lock_);
    const Loan loan = lent_.empty() ? Loan{} : lent_.front();
    if (!lent_.empty()) lent_.pop_front();
    ++chosen_;
    changed_.notify_all();
    if (loan.fetcher == nullptr) return nullptr;
    return std::make_unique<Lent>(*loan.fetcher, loan.release, load_lock, *this);
  }

  void wait_until_chosen(int loads) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return chosen_ >= loads; });
  }

  // For each source destroyed so far, whether load_lock was free at that moment.
  std::vector<bool> released_with_lock_free() const {
    std::lock_guard guard(lock_);
    return released_;
  }

 private:
  struct Loan {
    ScriptedFetcher* fetcher = nullptr;
    FetchGate* release = nullptr;
  };

  class Lent final : public ChainFetcher {
   public:
    Lent(ScriptedFetcher& to, FetchGate* release, std::mutex& load_lock, ScriptedSources& sources)
        : to_(to), release_(release), load_lock_(load_lock), sources_(sources) {}
    ~Lent() override {
      const bool free = load_lock_.try_lock();
      if (free) load_lock_.unlock();
      {
        std::lock_guard guard(sources_.lock_);
        sources_.released_.push_back(free);
      }
      if (release_ != nullptr) release_->pass();
    }
    Source pulled_from() const override { return to_.pulled_from(); }
    std::expected<std::vector<ChainSnapshot>, CommandError> fetch(
        const ChainRequest& day_job) const override {
      return to_.fetch(day_job);
    }
    ChainRequest served_request(const ChainRequest& request) override {
      return to_.served_request(request);
    }
    std::expected<void, CommandError> check_missing_days(std::uint64_t days) override {
      return to_.check_missing_days(days);
    }
    std::uint64_t parallel_days(const ChainRequest& served) override {
      return to_.parallel_days(served);
    }

   private:
    ScriptedFetcher& to_;
    FetchGate* release_;
    std::mutex& load_lock_;
    ScriptedSources& sources_;
  };

  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Loan> lent_;
  int chosen_ = 0;
  std::vector<bool> released_;
};

// The sources of the scripted table's load_chain; the test that uses it sets it first.
inline ScriptedSources* scripted_sources = nullptr;

// load_chain over the scripted sources and the fixed clock of the loader's tests.
inline void scripted_load_chain(CallContext& context) {
  std::mutex& load_lock = *context.state().load_lock;
  load_chain(
      context, [&load_lock](const Source&) { return scripted_sources->choose(load_lock); },
      [] { return kFriday10am; });
}

}  // namespace kestrune::testing
