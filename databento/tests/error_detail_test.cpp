/*
 * Checks databento_error_detail. A JSON body's string detail is kept as is, with its spaces. Any
 * other body (null or numeric detail, a repeated key, or text that is not JSON) comes back whole,
 * trimmed of whitespace, Unicode spaces included. Either way the result is cut to 400 characters.
 */
#include "databento/error_detail.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

TEST(DatabentoErrorDetail, DetailElseTheTrimmedBody) {
  const struct {
    std::string body;
    std::string detail;
  } cases[] = {
      {R"({"detail":"  No data in range  ","case_id":7})", "  No data in range  "},
      {R"({"detail":null})", R"({"detail":null})"},
      {" \n{\"detail\":5}\u3000", R"({"detail":5})"},
      {R"({"detail":"a","detail":"b"})", R"({"detail":"a","detail":"b"})"},
      {"\t<html>Bad Gateway</html>\r\n", "<html>Bad Gateway</html>"},
      {"", ""},
      {std::string(1000, 'x'), std::string(400, 'x')},
      {R"({"detail":")" + std::string(1000, 'y') + R"("})", std::string(400, 'y')},
  };
  for (const auto& c : cases) EXPECT_EQ(databento_error_detail(c.body), c.detail) << c.body;
}

TEST(DatabentoErrorDetail, CutsAtCharactersNotBytes) {
  std::string body;
  // 500 two-byte characters cut to 400 characters leave 800 bytes, so the cut counts characters.
  for (int i = 0; i < 500; ++i) body += "\xC3\xA9";  // é
  const std::string detail = databento_error_detail(body);
  EXPECT_EQ(detail.size(), 800u);
  // The four-byte character counts once: with 399 'a's it makes 400 characters, so the 'b' is
  // dropped.
  EXPECT_EQ(databento_error_detail("\xF0\x9F\x98\x80" + std::string(399, 'a') + "b"),
            "\xF0\x9F\x98\x80" + std::string(399, 'a'));
}

}  // namespace
}  // namespace kestrune
