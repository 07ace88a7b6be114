/*
 * Tests the strategy library file from three sides: strategy_file_reader turning a file's text
 * into specs or a malformed or io error, strategy_file_text producing the pretty layout, and
 * strategy_file_writer writing through a sibling "strategies.saving" while holding the folder from
 * lock_target_folder. Each test works in its own TempFolder. Reader cases write a text to one
 * path, read it back and compare either the names read or the error detail. Writer tests check
 * that a written list reads back equal and that a failed write leaves the old bytes in place.
 */
#include "app/library_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/tests/library_fixture.hpp"
#include "files/replace_file.hpp"
#include "files/testing/temp_folder.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::compact_json;
using testing::file_text;
using testing::named;
using testing::names_of;
using testing::TempFolder;
using testing::with_member_first;
using testing::write_text;

// True only for a non-empty run of ASCII digits, so an empty line or column number such as " at
// line  column " does not count as a position.
bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "... at line L column C"
bool has_position_suffix(std::string_view text) {
  const std::size_t line = text.rfind(" at line ");
  const std::size_t column = text.rfind(" column ");
  if (line == std::string_view::npos || line == 0 || column == std::string_view::npos ||
      column < line) {
    return false;
  }
  // " at line " is 9 bytes and " column " is 8, so the first part is the text between the markers
  // ("1" in the example) and the second runs to the end ("4"); anything after the column number
  // fails the check.
  return all_digits(text.substr(line + 9, column - line - 9)) &&
         all_digits(text.substr(column + 8));
}

TEST(StrategyFileReader, Table) {
  // The default spec's compact text; the two texts derived below edit copies of it.
  const std::string one = compact_json(named("One"));
  std::string without_config = one;
  // Cutting from ",\"config\":" to the end also drops the object's closing brace, so the brace is
  // put back; this relies on config being the last member of the compact form.
  without_config.erase(without_config.find(",\"config\":"));
  without_config += '}';
  std::string overflowing = one;
  // Replaces the first "100000.0", the default starting capital shown in the pretty layout below,
  // with 1e400, a number beyond the double range, while the rest of the text stays valid.
  overflowing.replace(overflowing.find("100000.0"), 8, "1e400");

  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> names;  // when it reads
    // An empty `malformed` means the case must read; otherwise it must fail as malformed.
    std::string malformed;           // the whole text, or "*" for any text with a position
  };
  // The reader keeps two entries of one name, skips unknown members and fills a missing config. It
  // refuses a byte-order mark, a form feed and a second array after the first, a duplicate member,
  // and any top level that is not an array of objects.
  const std::vector<Case> cases = {
      {"empty array", "[]", {}, {}},
      {"white space around", " \t\r\n[ ]\n\r\t ", {}, {}},
      {"two entries of one name", "[" + one + "," + one + "]", {"One", "One"}, {}},
      {"unknown member", "[" + with_member_first(named("N"), "\"notes\":[1,{}]") + "]", {"N"}, {}},
      {"no config", "[" + without_config + "]", {"One"}, {}},
      {"zero bytes", "", {}, "EOF while parsing a value at line 1 column 0"},
      {"white space only", "  \n ", {}, "EOF while parsing a value at line 2 column 1"},
      {"byte-order mark", "\xEF\xBB\xBF[]", {}, "*"},
      {"object", "{}", {}, "*"},
      {"null", "null", {}, "*"},
      {"trailing text", "[] x", {}, "trailing characters at line 1 column 4"},
      {"second array", "[][]", {}, "trailing characters at line 1 column 3"},
      {"form-feed after", "[]\f", {}, "*"},
      {"cut short", "[" + one, {}, "*"},
      {"duplicate member",
       "[" + with_member_first(named("D"), "\"name\":\"D\"") + "]",
       {},
       "duplicate field `name` at line 1 column 19"},
      {"missing legs",
       R"([{"name":"x","underlying":"SPX"}])",
       {},
       "missing field `legs` at line 1 column 32"},
      {"number past the double range", "[" + overflowing + "]", {}, "*"},
      {"lone surrogate", "[" + with_member_first(named("x"), R"("notes":"\ud800")") + "]", {}, "*"},
      {"element not an object", "[1]", {}, "*"},
  };
  TempFolder folder;
  const fs::path path = folder / "strategies.json";
  // Every case rewrites the same path, so each read sees only that case's text.
  for (const Case& c : cases) {
    write_text(path, c.text);
    const auto read = strategy_file_reader(path);
    if (c.malformed.empty()) {
      // The detail is streamed only when the check fails, which is when `read` holds an error.
      ASSERT_TRUE(read.has_value()) << c.what << ": " << read.error().detail;
      EXPECT_EQ(names_of(*read), c.names) << c.what;
      continue;
    }
    ASSERT_FALSE(read.has_value()) << c.what;
    EXPECT_EQ(read.error().kind, LibraryError::Kind::malformed) << c.what;
    // "*" is used where the wording is not pinned and only the trailing position is checked.
    if (c.malformed == "*") {
      EXPECT_TRUE(has_position_suffix(read.error().detail))
          << c.what << ": " << read.error().detail;
    } else {
      EXPECT_EQ(read.error().detail, c.malformed) << c.what;
    }
  }
}

TEST(StrategyFileReader, MissingFileOrFolderIsEmptyAndCreatesNothing) {
  TempFolder folder;
  // A missing file and a file inside a missing folder both read as an empty library; the emptiness
  // check afterwards shows that reading created neither the file nor the folder.
  for (const fs::path& path : {folder / "strategies.json", folder / "no" / "strategies.json"}) {
    const auto read = strategy_file_reader(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->empty());
  }
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(StrategyFileReader, FolderInPlaceOfTheFileIsIo) {
  TempFolder folder;
  // A folder in the file's place is an io error rather than malformed, and its detail ends with
  // the system's error code text.
  fs::create_directory(folder / "strategies.json");
  const auto read = strategy_file_reader(folder / "strategies.json");
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, LibraryError::Kind::io);
  EXPECT_TRUE(read.error().detail.ends_with(" (os error 21)")) << read.error().detail;
}

TEST(StrategyFileReader, MissingConfigTakesTheDefaults) {
  TempFolder folder;
  std::string text = compact_json(named("A"));
  // The same cut as the "no config" case above; the brace is restored in the written text.
  text.erase(text.find(",\"config\":"));
  write_text(folder / "strategies.json", "[" + text + "}]");
  const auto read = strategy_file_reader(folder / "strategies.json");
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ(read->front().config, BacktestConfig{});
}

// The empty library is exactly "[]", with no newline or spaces.
TEST(StrategyFileText, EmptyLibraryIsTwoBytes) {
  EXPECT_EQ(strategy_file_text({}), "[]");
}

// The expected text shows two-space indentation, ": " after names, floats written with ".0",
// absent optional fields written as null, escaped quotes and newline, and non-ASCII characters
// written as they are. Each frequency and sizing object has a "value" member only where its mode
// takes one.
TEST(StrategyFileText, PrettyLayout) {
  StrategySpec first = named("A \"quoted\"\nname");
  first.legs.clear();
  first.underlying = "SPX";
  StrategySpec second = first;
  second.name = "Zürich ✓";
  second.entry.frequency = {.mode = FrequencyMode::every_n_days, .every_n_days = 3};
  second.exit.at_dte = 2;
  second.sizing = {.mode = SizingMode::percent_of_capital, .contracts = 0, .percent = 2.5};
  second.config.margin_model = MarginModel::cash;
  second.config.settlement = Settlement::am;
  const std::string expected = R"([
  {
    "name": "A \"quoted\"\nname",
    "underlying": "SPX",
    "legs": [],
    "entry": {
      "dte": 0,
      "time_et": "09:35",
      "frequency": {
        "mode": "daily"
      },
      "max_concurrent": 1
    },
    "exit": {
      "profit_target_pct": 50.0,
      "stop_loss_pct": 200.0,
      "time_et": "15:45",
      "at_dte": null,
      "max_days_in_trade": null
    },
    "sizing": {
      "mode": "contracts",
      "value": 1
    },
    "config": {
      "starting_capital": 100000.0,
      "commission_per_contract": 0.65,
      "slippage": 0.5,
      "contract_multiplier": 100.0,
      "margin_model": "index",
      "settlement": "pm"
    }
  },
  {
    "name": "Zürich ✓",
    "underlying": "SPX",
    "legs": [],
    "entry": {
      "dte": 0,
      "time_et": "09:35",
      "frequency": {
        "mode": "every_n_days",
        "value": 3
      },
      "max_concurrent": 1
    },
    "exit": {
      "profit_target_pct": 50.0,
      "stop_loss_pct": 200.0,
      "time_et": "15:45",
      "at_dte": 2,
      "max_days_in_trade": null
    },
    "sizing": {
      "mode": "percent_of_capital",
      "value": 2.5
    },
    "config": {
      "starting_capital": 100000.0,
      "commission_per_contract": 0.65,
      "slippage": 0.5,
      "contract_multiplier": 100.0,
      "margin_model": "cash",
      "settlement": "am"
    }
  }
])";
  EXPECT_EQ(strategy_file_text({first, second}), expected);
}

TEST(StrategyFileWriter, WritesAndReadsBack) {
  TempFolder folder;
  // The "data" folder does not exist beforehand; the lock and the write are still expected to
  // succeed.
  const fs::path path = folder / "data" / "strategies.json";
  StrategySpec odd = named("Wörd \"q\"\t\x01");
  odd.exit.stop_loss_pct = std::nullopt;
  // 0.1 + 0.2 is not exactly 0.3 as a double, so reading back equal shows the number text keeps
  // full precision; the tab and the byte 0x01 in the name must likewise survive escaping.
  odd.config.slippage = 0.1 + 0.2;
  const std::vector<StrategySpec> list = {named("plain"), odd};
  auto held = lock_target_folder(path);
  ASSERT_TRUE(held.has_value());
  ASSERT_TRUE(strategy_file_writer(*held, path, list).has_value());
  EXPECT_EQ(file_text(path), strategy_file_text(list));
  // After a successful write the sibling used for saving is gone.
  EXPECT_FALSE(fs::exists(folder / "data" / "strategies.saving"));
  const auto read = strategy_file_reader(path);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, list);
}

TEST(StrategyFileWriter, FailureLeavesTheFileByteForByte) {
  TempFolder folder;
  const fs::path path = folder / "strategies.json";
  const std::string before = "[ ] ";
  write_text(path, before);
  // The sibling's name is taken by a folder that holds something of someone else's.
  fs::create_directories(folder / "strategies.saving" / "inside");
  auto held = lock_target_folder(path);
  ASSERT_TRUE(held.has_value());
  const auto written = strategy_file_writer(*held, path, {named("x")});
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().kind, LibraryError::Kind::io);
  // The io detail names the sibling's path, not the library file's.
  EXPECT_EQ(written.error().detail,
            (folder / "strategies.saving").string() + ": Is a directory (os error 21)");
  EXPECT_EQ(file_text(path), before);
}

}  // namespace
}  // namespace kestrune
