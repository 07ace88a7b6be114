/*
 * Tests run_on_thread_with_stack, which runs the work on a new thread with the stack size asked
 * for and returns once it has finished. It rethrows the work's exception in the caller, and it
 * reports a thread the system refuses to create as an error.
 */
#include "platform/startup_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <limits>
#include <stdexcept>

namespace kestrune {
namespace {

TEST(StartupThread, WorkRunsOnAThreadWithTheStackAskedFor) {
  const pthread_t caller = ::pthread_self();
  bool other_thread = false;
  std::size_t stack = 0;
  auto ran = run_on_thread_with_stack(kStartupStackBytes, [&] {
    other_thread = ::pthread_equal(::pthread_self(), caller) == 0;
    pthread_attr_t attributes;
    ASSERT_EQ(::pthread_getattr_np(::pthread_self(), &attributes), 0);
    ::pthread_attr_getstacksize(&attributes, &stack);
    ::pthread_attr_destroy(&attributes);
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_TRUE(other_thread);
  // 8388608 bytes is 8 MiB, the smallest stack the work may be given.
  EXPECT_GE(stack, std::size_t{8388608});
}

TEST(StartupThread, AFaultOfTheWorkReachesTheCaller) {
  EXPECT_THROW(
      (void)run_on_thread_with_stack(kStartupStackBytes, [] { throw std::runtime_error("x"); }),
      std::runtime_error);
}

TEST(StartupThread, AStackTheSystemCannotGiveIsTheSystemsError) {
  bool ran = false;
  // Half of SIZE_MAX cannot be given as a stack, so thread creation fails, the work never runs,
  // and the error carries the system's code.
  auto made =
      run_on_thread_with_stack(std::numeric_limits<std::size_t>::max() / 2, [&ran] { ran = true; });
  ASSERT_FALSE(made);
  EXPECT_FALSE(ran);
  EXPECT_NE(made.error().find("(os error "), std::string::npos) << made.error();
}

}  // namespace
}  // namespace kestrune
