// kestrune-day-writer DATA_DIR WRITER: stores the writer's day in its series each time a line
// arrives on standard input, answering "ok" or "error <cause>" on a line of standard output;
// ends with its input. Two of these on one data folder, released by the same line, are two
// processes writing one day at once. A test program, never installed.

#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "files/file_io.hpp"
#include "store/cache_layout.hpp"
#include "store/testing/writer_day.hpp"
#include "store/write_cached_days.hpp"

namespace {

using namespace kestrune;

// False at the end of the input.
bool next_line() {
  char c = 0;
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got <= 0) return false;
    if (c == '\n') return true;
  }
}

void answer(std::string_view line) {
  while (!line.empty()) {
    const ssize_t put = ::write(STDOUT_FILENO, line.data(), line.size());
    if (put <= 0) return;
    line.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::filesystem::path data_dir = argv[1];
  const std::string_view writer_text = argv[2];
  std::uint64_t writer = 0;
  if (std::from_chars(writer_text.data(), writer_text.data() + writer_text.size(), writer).ec !=
      std::errc()) {
    return 2;
  }
  const SeriesKey key = testing::writer_series();
  if (!create_folders(*series_dir(data_dir, key))) return 1;
  const auto snapshots = testing::writer_day(writer);
  while (next_line()) {
    const auto written =
        write_cached_days(data_dir, key, "SPX", testing::writer_coverage(), testing::kWriterDay,
                          testing::kWriterDay, snapshots, testing::kWriterDay);
    answer(written ? std::string("ok\n") : "error " + written.error().cause + "\n");
  }
  return 0;
}
