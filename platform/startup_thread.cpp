/*
 * Runs a callable on a newly made POSIX thread with an explicit stack size, blocks until it ends,
 * and carries any exception it throws back to the caller. The callable and its caught exception
 * share one ThreadWork record on the caller's stack, which stays valid because the caller joins
 * the thread before that record goes out of scope.
 */
#include "platform/startup_thread.hpp"

#include <pthread.h>

#include <exception>

#include "files/os_error.hpp"

namespace kestrune {
namespace {

struct ThreadWork {
  std::move_only_function<void()> work;
  std::exception_ptr fault;
};

void* run(void* data) {
  auto& job = *static_cast<ThreadWork*>(data);
  try {
    job.work();
  } catch (...) {
    job.fault = std::current_exception();
  }
  return nullptr;
}

}  // namespace

std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes,
                                                          std::move_only_function<void()> work) {
  pthread_attr_t attributes;
  if (const int error = ::pthread_attr_init(&attributes); error != 0) {
    return std::unexpected(os_error_text(error));
  }
  ThreadWork job{std::move(work), nullptr};
  pthread_t thread{};
  // A size below the system's minimum makes this fail, so no thread is made and the moved-in work
  // is destroyed unrun.
  int error = ::pthread_attr_setstacksize(&attributes, stack_bytes);
  if (error == 0) error = ::pthread_create(&thread, &attributes, run, &job);
  ::pthread_attr_destroy(&attributes);
  if (error != 0) return std::unexpected(os_error_text(error));
  ::pthread_join(thread, nullptr);
  if (job.fault) std::rethrow_exception(job.fault);
  return {};
}

}  // namespace kestrune
