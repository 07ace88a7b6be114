// kestrune-saved-files-writer DATA_DIR: changes the strategy library and the data settings of
// DATA_DIR on orders read a line at a time from standard input, as the commands do; ends with
// its input. Two of these released by the same line are two processes changing one file at
// once, a third watching is a reader in another process. A test program, never installed.
//
//   save PREFIX COUNT    saves PREFIX-0 … PREFIX-(COUNT-1): "ok NAME" or "error NAME TEXT"
//                        a save, then "end"
//   delete PREFIX COUNT  the same for deletes of those names
//   keys PREFIX COUNT    COUNT settings writes, a key PREFIX-i for even i and a clear for odd i
//   watch                reads both files until the next line arrives, then answers
//                        "reads N bad M" and the first bad read's error on the same line

#include <poll.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.hpp"
#include "app/data_settings.hpp"
#include "app/library_file.hpp"
#include "app/strategy_library.hpp"
#include "engine/default_strategy.hpp"

namespace {

using namespace kestrune;

std::optional<std::string> next_line() {
  std::string line;
  char c = 0;
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got <= 0) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
}

// The line's word at `index`, words parted by single spaces; empty past the last.
std::string_view word(std::string_view line, int index) {
  for (; index > 0; --index) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return {};
    line.remove_prefix(space + 1);
  }
  return line.substr(0, line.find(' '));
}

bool input_waiting() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return ::poll(&input, 1, 0) > 0;
}

void answer(std::string line) {
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t put = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (put <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
}

struct Files {
  StrategyStore library;
  SettingsStore settings;
};

template <class Change>
void each_name(std::string_view prefix, int count, Change change) {
  for (int i = 0; i < count; ++i) {
    const std::string name = std::string(prefix) + "-" + std::to_string(i);
    const std::optional<std::string> failure = change(i, name);
    answer(failure ? "error " + name + " " + *failure : "ok " + name);
  }
  answer("end");
}

template <class Answer>
std::optional<std::string> failure_of(const Answer& answered) {
  if (answered) return std::nullopt;
  return answered.error().detail;
}

void watch(const Files& files) {
  long reads = 0;
  long bad = 0;
  std::string first_bad;
  while (!input_waiting()) {
    ++reads;
    const auto library = strategy_file_reader(files.library.path);
    const auto settings = read_data_settings(files.settings.path);
    if (library && settings) continue;
    if (bad++ == 0) first_bad = library ? settings.error().detail : library.error().detail;
  }
  answer("reads " + std::to_string(reads) + " bad " + std::to_string(bad) + " " + first_bad);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path data_dir = argv[1];
  Files files{{data_dir / "strategies.json", {}}, {data_dir / "data-settings.json", {}}};
  while (const std::optional<std::string> line = next_line()) {
    const std::string_view order = word(*line, 0);
    const std::string_view prefix = word(*line, 1);
    const std::string_view count_text = word(*line, 2);
    int count = 0;
    std::from_chars(count_text.data(), count_text.data() + count_text.size(), count);
    if (order == "save") {
      each_name(prefix, count, [&](int, const std::string& name) {
        StrategySpec spec = default_strategy_spec();
        spec.name = name;
        return failure_of(save_strategy_task(files.library, std::move(spec)));
      });
    } else if (order == "delete") {
      each_name(prefix, count, [&](int, const std::string& name) {
        return failure_of(delete_strategy_task(files.library, name));
      });
    } else if (order == "keys") {
      each_name(prefix, count, [&](int i, const std::string& name) {
        const auto key = i % 2 == 0 ? std::optional<std::string_view>(name) : std::nullopt;
        return failure_of(settings_file_writer(files.settings, key, true));
      });
    } else if (order == "watch") {
      watch(files);
      (void)next_line();
    } else {
      answer("unknown order " + *line);
    }
  }
  return 0;
}
