/*
 * Tests read_testhost_options, which turns the test host's command line into TesthostOptions.
 * Options may come in any order, each valued option takes the next argument, and any bad or
 * unknown argument refuses the whole line.
 */
#include "platform/testhost_options.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {

// Lets each case pass a braced list of arguments.
std::expected<TesthostOptions, std::string> read(std::vector<std::string_view> args) {
  return read_testhost_options(args);
}

TEST(TesthostOptions, ReadsEveryOption) {
  const auto options = read({"--port", "8123", "--data-dir", "/d", "--save-dir", "/s"});
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->data_dir, "/d");
  EXPECT_EQ(options->port, 8123);
  EXPECT_EQ(options->save_dir, std::filesystem::path("/s"));
  EXPECT_FALSE(options->save_cancel);
  EXPECT_FALSE(options->databento_url);
  EXPECT_FALSE(options->terminal_ports);
  // Without --update-url the update address is empty text.
  EXPECT_EQ(options->update_url, "");

  // --update-url and --update-key come together; either one alone is refused below.
  const auto updates =
      read({"--data-dir", "/d", "--update-url", "http://127.0.0.1:9/u.json", "--update-key", "K"});
  ASSERT_TRUE(updates) << updates.error();
  EXPECT_EQ(updates->update_url, "http://127.0.0.1:9/u.json");
  EXPECT_EQ(updates->update_key, "K");

  // Without --port the port is 0, and --save-cancel is a flag that takes no value.
  const auto cancel = read({"--data-dir", "/d", "--save-cancel"});
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->port, 0);
  EXPECT_TRUE(cancel->save_cancel);
  EXPECT_FALSE(cancel->save_dir);

  const auto databento = read({"--databento-url", "http://127.0.0.1:9", "--data-dir", "/d"});
  ASSERT_TRUE(databento);
  EXPECT_EQ(databento->databento_url, "http://127.0.0.1:9");
  const auto terminal = read({"--data-dir", "/d", "--terminal-ports", "40003,40010"});
  ASSERT_TRUE(terminal) << terminal.error();
  // --terminal-ports takes two ports joined by one comma.
  EXPECT_EQ(terminal->terminal_ports, (std::pair<std::uint16_t, std::uint16_t>{40003, 40010}));
}

TEST(TesthostOptions, RefusesBadCommandLines) {
  // --data-dir is required and must not be empty. A port must be whole digits no greater than
  // 65535. A terminal port of 0 is refused. --save-dir and --save-cancel exclude each other. A
  // valued option fails when its value is missing or empty.
  const std::vector<std::vector<std::string_view>> cases = {
      {},
      {"--port", "80"},
      {"--data-dir"},
      {"--data-dir", ""},
      {"--data-dir", "/d", "--port", "65536"},
      {"--data-dir", "/d", "--port", "-1"},
      {"--data-dir", "/d", "--port", "80x"},
      {"--data-dir", "/d", "--port", ""},
      {"--data-dir", "/d", "--verbose"},
      {"--data-dir", "/d", "--save-dir", "/s", "--save-cancel"},
      {"--data-dir", "/d", "--databento-url"},
      {"--data-dir", "/d", "--databento-url", ""},
      {"--data-dir", "/d", "--terminal-ports", "40003"},
      {"--data-dir", "/d", "--terminal-ports", "40003,"},
      {"--data-dir", "/d", "--terminal-ports", "0,40010"},
      {"--data-dir", "/d", "--terminal-ports", "40003,70000"},
      {"--data-dir", "/d", "--terminal-ports", "40003,40010,40011"},
      {"--data-dir", "/d", "--update-url", "http://127.0.0.1:9/u.json"},
      {"--data-dir", "/d", "--update-key", "K"},
  };
  // The last argument labels each failure.
  for (const auto& args : cases) EXPECT_FALSE(read(args)) << (args.empty() ? "" : args.back());
}

}  // namespace
}  // namespace kestrune
