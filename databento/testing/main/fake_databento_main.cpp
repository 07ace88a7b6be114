// kestrune-fake-databento: a fake Databento historical service on 127.0.0.1 for tests and
// tools. Prints its base URL on one line of standard output and serves until standard input
// closes.
//
//   kestrune-fake-databento [--key KEY] [--root ROOT] [--start-date YYYY-MM-DD]
//                           [--sessions N] [--bar-minutes N] [--strikes-each-side N]
//                           [--body zstd|two-frames|plain|zstd-cut|connection-cut]
//                           [--datasets listed|empty|not-a-list|forbidden|without-opra|
//                                       not-all-texts|connection-cut] [--busy N]

#include <charconv>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "databento/testing/fake_databento_server.hpp"
#include "databento/utc_timestamp.hpp"

namespace {

using kestrune::FakeBodyForm;
using kestrune::FakeDatabentoOptions;
using kestrune::FakeDatasets;

// Accepts only text that from_chars consumes whole. An empty value, a sign on an unsigned type,
// trailing characters or a value outside T's range all give nullopt.
template <class T>
std::optional<T> read_count(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Appends a midnight time so the timestamp parser accepts a bare date, then divides the instant by
// 86400 to get a whole day count.
std::optional<std::int32_t> read_date(std::string_view text) {
  const auto instant = kestrune::parse_utc_timestamp(std::string(text) + "T00:00");
  if (!instant) return std::nullopt;
  return static_cast<std::int32_t>(*instant / 86400);
}

// The lookup is exact and case-sensitive, so any word not in the map is rejected.
template <class E>
std::optional<E> read_word(std::string_view text, const std::map<std::string_view, E>& words) {
  const auto found = words.find(text);
  if (found == words.end()) return std::nullopt;
  return found->second;
}

// The options, the number of busy answers to script, or none after a usage line.
std::optional<std::pair<FakeDatabentoOptions, int>> read_options(int argc, char** argv) {
  const std::map<std::string_view, FakeBodyForm> forms = {
      {"zstd", FakeBodyForm::zstd},
      {"two-frames", FakeBodyForm::zstd_two_frames},
      {"plain", FakeBodyForm::plain},
      {"zstd-cut", FakeBodyForm::zstd_cut},
      {"connection-cut", FakeBodyForm::connection_cut}};
  const std::map<std::string_view, FakeDatasets> datasets = {
      {"listed", FakeDatasets::listed},
      {"empty", FakeDatasets::empty},
      {"not-a-list", FakeDatasets::not_a_list},
      {"forbidden", FakeDatasets::forbidden},
      {"without-opra", FakeDatasets::without_opra},
      {"not-all-texts", FakeDatasets::not_all_texts},
      {"connection-cut", FakeDatasets::connection_cut}};
  FakeDatabentoOptions options;
  // bar_minutes is set to 1 before the flags are read, so --bar-minutes can still override it.
  options.market.bar_minutes = 1;
  int busy = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    // Every flag takes a value. A flag in last place with no value ends parsing, and main then
    // prints the usage line.
    if (i + 1 >= argc) return std::nullopt;
    const std::string_view value = argv[++i];
    bool read = true;
    if (name == "--key") {
      options.key = value;
    } else if (name == "--root") {
      options.root = value;
    } else if (name == "--start-date") {
      const auto date = read_date(value);
      read = date.has_value();
      if (date) options.market.start_date = *date;
    } else if (name == "--sessions") {
      const auto sessions = read_count<std::uint64_t>(value);
      read = sessions.has_value();
      if (sessions) options.market.sessions = *sessions;
    } else if (name == "--bar-minutes") {
      const auto minutes = read_count<std::uint16_t>(value);
      read = minutes.has_value();
      if (minutes) options.market.bar_minutes = *minutes;
    } else if (name == "--strikes-each-side") {
      const auto strikes = read_count<std::uint64_t>(value);
      read = strikes.has_value();
      if (strikes) options.market.strikes_each_side = *strikes;
    } else if (name == "--body") {
      const auto form = read_word(value, forms);
      read = form.has_value();
      if (form) options.form = *form;
    } else if (name == "--datasets") {
      const auto mode = read_word(value, datasets);
      read = mode.has_value();
      if (mode) options.datasets = *mode;
    } else if (name == "--busy") {
      const auto count = read_count<int>(value);
      read = count.has_value();
      if (count) busy = *count;
    } else {
      read = false;
    }
    // An unknown flag or an unreadable value stops parsing at once. A flag given twice keeps its
    // last value.
    if (!read) return std::nullopt;
  }
  return std::pair{options, busy};
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = read_options(argc, argv);
  if (!options) {
    std::fputs(
        "usage: kestrune-fake-databento [--key KEY] [--root ROOT] [--start-date YYYY-MM-DD] "
        "[--sessions N] [--bar-minutes N] [--strikes-each-side N] [--body FORM] "
        "[--datasets MODE] [--busy N]\n",
        stderr);
    // Exit status 2 marks a usage error, distinct from the 0 of a normal end.
    return 2;
  }
  kestrune::FakeDatabentoServer server(options->first);
  // Queues the requested number of answers with status 429 and a busy detail on the service.
  std::vector<kestrune::FakeScript> busy(static_cast<std::size_t>(options->second),
                                         kestrune::FakeScript{429, R"({"detail":"busy"})"});
  server.service().script(std::move(busy));
  // The URL is written and flushed at once, so a parent reading the pipe can connect before it
  // closes standard input.
  std::fputs((server.base_url() + "\n").c_str(), stdout);
  std::fflush(stdout);
  // Blocks reading standard input until end of file; the server's destructor then stops and joins
  // the listening thread.
  for (char c; std::cin.get(c);) {
  }
  return 0;
}
