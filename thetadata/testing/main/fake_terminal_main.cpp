// kestrune-fake-terminal: a fake ThetaData Terminal on 127.0.0.1 for tests and tools. Prints
// the v3 and the v2 base URL on one line, separated by a space, and serves until standard input
// closes.
//
//   kestrune-fake-terminal [--start-date YYYY-MM-DD] [--sessions N] [--bar-minutes N]
//                          [--strikes-each-side N] [--expiries-ahead N] [--day-delay-ms N]
//
// --day-delay-ms holds every underlying price answer that long. A fetch asks for the prices once,
// so a large request, fetched a day at a time, takes at least that long per day: long enough for
// a test to cancel between days.

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/civil_date.hpp"
#include "thetadata/testing/fake_terminal.hpp"

namespace {

template <class T>
std::optional<T> read_number(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// YYYY-MM-DD as a day number.
std::optional<std::int32_t> read_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = read_number<std::int32_t>(text.substr(0, 4));
  const auto month = read_number<std::uint32_t>(text.substr(5, 2));
  const auto day = read_number<std::uint32_t>(text.substr(8, 2));
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(kestrune::days_from_civil(*year, *month, *day));
}

struct ProgramOptions {
  kestrune::testing::FakeTerminalOptions terminal;
  std::chrono::milliseconds day_delay{0};
};

std::optional<ProgramOptions> read_options(int argc, char** argv) {
  ProgramOptions program;
  kestrune::testing::FakeTerminalOptions& options = program.terminal;
  kestrune::SynthConfig& market = options.market;
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 == argc) return std::nullopt;
    const std::string_view name = argv[i];
    const std::string_view value = argv[i + 1];
    bool read = false;
    if (name == "--start-date") {
      const auto date = read_date(value);
      if ((read = date.has_value())) market.start_date = *date;
    } else if (name == "--sessions") {
      const auto sessions = read_number<std::uint64_t>(value);
      if ((read = sessions.has_value())) market.sessions = *sessions;
    } else if (name == "--bar-minutes") {
      const auto minutes = read_number<std::uint16_t>(value);
      if ((read = minutes.has_value())) market.bar_minutes = *minutes;
    } else if (name == "--strikes-each-side") {
      const auto strikes = read_number<std::uint64_t>(value);
      if ((read = strikes.has_value())) market.strikes_each_side = *strikes;
    } else if (name == "--expiries-ahead") {
      const auto expiries = read_number<std::uint64_t>(value);
      if ((read = expiries.has_value())) market.expiries_ahead = *expiries;
    } else if (name == "--day-delay-ms") {
      const auto delay = read_number<std::uint32_t>(value);
      if ((read = delay.has_value())) program.day_delay = std::chrono::milliseconds(*delay);
    }
    if (!read) return std::nullopt;
  }
  return program;
}

// Both servers' price endpoints, index and stock.
void delay_prices(kestrune::testing::FakeTerminal& terminal, std::chrono::milliseconds delay) {
  const std::pair<kestrune::testing::FakeTerminalServer*, const char*> paths[] = {
      {&terminal.v3(), "/v3/index/history/price"},
      {&terminal.v3(), "/v3/stock/history/ohlc"},
      {&terminal.v2(), "/v2/hist/index/price"},
      {&terminal.v2(), "/v2/hist/stock/ohlc"},
  };
  for (const auto& [server, path] : paths) {
    kestrune::testing::FakeRule rule;
    rule.path = path;
    rule.times = std::numeric_limits<std::uint64_t>::max();
    rule.delay = delay;
    server->add(std::move(rule));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = read_options(argc, argv);
  if (!options) {
    std::fputs(
        "usage: kestrune-fake-terminal [--start-date YYYY-MM-DD] [--sessions N] "
        "[--bar-minutes N] [--strikes-each-side N] [--expiries-ahead N] [--day-delay-ms N]\n",
        stderr);
    return 2;
  }
  kestrune::testing::FakeTerminal terminal(options->terminal);
  if (options->day_delay.count() > 0) delay_prices(terminal, options->day_delay);
  const std::string line = terminal.v3().base_url() + " " + terminal.v2().base_url() + "\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
  char buffer[256];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0 || (got < 0 && errno != EINTR)) break;
  }
  return EXIT_SUCCESS;
}
