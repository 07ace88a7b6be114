/*
 * Moves a file over its target, retrying failed moves with increasing sleeps. The move and sleep
 * functions are injectable, so tests can replace them.
 */
#include "files/rename_with_retry.hpp"

#include <thread>

namespace kestrune {
namespace {

// Five attempts allow four sleeps of 50, 100, 150 and 200 ms, 500 ms in all. No sleep follows the
// last failure.
constexpr int kAttempts = 5;

std::error_code rename_once(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  return error;
}

void sleep_for(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

}  // namespace

std::expected<void, std::error_code> rename_with_retry(const std::filesystem::path& from,
                                                       const std::filesystem::path& to) {
  return rename_with_retry(from, to, rename_once, sleep_for);
}

std::expected<void, std::error_code> rename_with_retry(const std::filesystem::path& from,
                                                       const std::filesystem::path& to,
                                                       const MoveFile& move,
                                                       const SleepFor& sleep) {
  for (int attempt = 1;; ++attempt) {
    const std::error_code error = move(from, to);
    if (!error) return {};
    // A missing source is final, since sleeping cannot make it appear.
    if (error == std::errc::no_such_file_or_directory || attempt == kAttempts) {
      return std::unexpected(error);
    }
    sleep(std::chrono::milliseconds(50 * attempt));
  }
}

}  // namespace kestrune
