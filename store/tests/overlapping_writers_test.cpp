// Two processes storing the same day of one series, released together round after round:
// both succeed, and the day file is always one writer's whole day, never a mix.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "files/testing/temp_folder.hpp"
#include "store/cache_layout.hpp"
#include "store/read_cached_days.hpp"
#include "store/testing/writer_day.hpp"
#include "store/write_cached_days.hpp"

extern char** environ;

namespace kestrune {
namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 10;

// One kestrune-day-writer, its input the gate: each line written to it is one write.
class WriterProcess {
 public:
  WriterProcess(const fs::path& data_dir, int writer) {
    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    std::array<std::string, 3> words = {KESTRUNE_DAY_WRITER, data_dir.string(),
                                        std::to_string(writer)};
    std::array<char*, 4> argv{words[0].data(), words[1].data(), words[2].data(), nullptr};
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    input_ = to_child[1];
    output_ = from_child[0];
    if (spawned != 0) throw std::runtime_error("spawn");
  }
  WriterProcess(const WriterProcess&) = delete;
  WriterProcess& operator=(const WriterProcess&) = delete;
  ~WriterProcess() {
    ::close(input_);
    ::close(output_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

  void release() { ASSERT_EQ(::write(input_, "\n", 1), 1); }

  std::string answer() {
    std::string line;
    char c = 0;
    while (::read(output_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

 private:
  pid_t pid_ = 0;
  int input_ = -1;
  int output_ = -1;
};

DayReadRequest whole_day() {
  DayReadRequest request;
  request.max_dte = 30;
  request.session_start_minute = 570;
  request.session_end_minute = 960;
  return request;
}

std::vector<ChainSnapshot> read_back(const fs::path& data_dir) {
  const auto path = day_file_path(data_dir, testing::writer_series(), testing::kWriterDay);
  const auto days = read_cached_days({{testing::kWriterDay, *path}}, whole_day());
  if (!days) return {};
  EXPECT_TRUE(days->unserved.empty());
  return days->days.at(0);
}

// Each writer's day as it reads back when written alone.
std::vector<ChainSnapshot> alone(std::uint64_t writer) {
  testing::TempFolder data;
  fs::create_directories(*series_dir(data.path(), testing::writer_series()));
  const std::int32_t day = testing::kWriterDay;
  EXPECT_TRUE(write_cached_days(data.path(), testing::writer_series(), "SPX",
                                testing::writer_coverage(), day, day, testing::writer_day(writer),
                                day));
  return read_back(data.path());
}

TEST(OverlappingWriters, TwoProcessesWritingOneDayLeaveOneWholeDay) {
  const std::array<std::vector<ChainSnapshot>, 2> days = {alone(0), alone(1)};
  ASSERT_FALSE(days[0].empty());
  ASSERT_NE(days[0], days[1]);

  testing::TempFolder data;
  WriterProcess first(data.path(), 0);
  WriterProcess second(data.path(), 1);
  // Counted rather than stopped at, so a failure shows how often each fault came up.
  int failed_writes = 0;
  int mixed = 0;
  int false_successes = 0;  // a writer failed, yet its bytes are the day file
  for (int round = 0; round < kRounds; ++round) {
    first.release();
    second.release();
    const bool ok[2] = {first.answer() == "ok", second.answer() == "ok"};
    const std::vector<ChainSnapshot> stored = read_back(data.path());
    failed_writes += !ok[0] + !ok[1];
    if (stored != days[0] && stored != days[1]) {
      ++mixed;
    } else if (!ok[stored == days[0] ? 0 : 1]) {
      ++false_successes;
    }
  }
  EXPECT_EQ(failed_writes, 0);
  EXPECT_EQ(mixed, 0);
  EXPECT_EQ(false_successes, 0);
  const fs::path folder = *series_dir(data.path(), testing::writer_series());
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().extension(), ".parquet") << entry.path();
  }
}

}  // namespace
}  // namespace kestrune
