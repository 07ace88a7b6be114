// Damaged pages through every reader: rows or a parse failure, never a crash (run it under the
// sanitizer preset).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "thetadata/tests/page_reader.hpp"

namespace kestrune {
namespace {

// Expiration lists, index and stock prices, and quote pages, in both Terminal versions.
const char* const kFixtures[] = {
    "v2_expirations.json", "v3_expirations.json",   "v2_index_price.json",
    "v2_stock_ohlc.json",  "v3_index_price.json",   "v3_stock_ohlc.json",
    "v2_bulk_quote.json",  "v3_grouped_quote.json", "v3_flat_quote.json",
};

std::string fixture(const std::string& name) {
  // KESTRUNE_TERMINAL_PAGES is a macro naming the fixture directory; binary mode keeps the bytes
  // as stored.
  std::ifstream file(std::string(KESTRUNE_TERMINAL_PAGES) + "/" + name, std::ios::binary);
  // A missing fixture fails the test but returns an empty page, which the loops below then pass
  // over.
  EXPECT_TRUE(file) << name;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void read_everywhere(simdjson::dom::parser& parser, const std::string& page) {
  for (const testing::Reader reader : testing::kReaders) testing::read_page(parser, reader, page);
}

TEST(PageDamage, Truncations) {
  simdjson::dom::parser parser;
  for (const char* name : kFixtures) {
    const std::string page = fixture(name);
    // Lengths run from the empty page to one byte short, so the whole page is never read here.
    for (std::size_t length = 0; length < page.size(); ++length) {
      read_everywhere(parser, page.substr(0, length));
    }
  }
}

TEST(PageDamage, ByteFlips) {
  // Bit flips, and bytes that change the structure or a number's kind.
  const char replacements[] = {'\x01', '\x80', '"', ',', '}', ']', '0', '-', '.', 'e', ' '};
  simdjson::dom::parser parser;
  for (const char* name : kFixtures) {
    std::string page = fixture(name);
    for (std::size_t at = 0; at < page.size(); ++at) {
      const char original = page[at];
      for (const char replacement : replacements) {
        // The bytes \x01 and \x80 are XORed in, flipping the lowest or highest bit; every other
        // replacement overwrites the byte.
        page[at] = replacement == '\x01' || replacement == '\x80'
                       ? static_cast<char>(original ^ replacement)
                       : replacement;
        read_everywhere(parser, page);
      }
      // Restoring the byte keeps each damaged page exactly one change away from the fixture.
      page[at] = original;
    }
  }
}

}  // namespace
}  // namespace kestrune
