/*
 * Tests terminal_api_error, which turns a status and a response body into an api TerminalError.
 * The status becomes a name, with UNKNOWN for any status not on the list, 500, 2xx codes, 0 and
 * 65535 among them. The body is trimmed of whitespace, Unicode spaces and separators included. It
 * is then cut to 400 characters, counted as code points rather than bytes.
 */
#include "thetadata/terminal_api_error.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kestrune {
namespace {

TEST(TerminalApiError, NamesEveryStatus) {
  const struct {
    std::uint16_t status;
    const char* name;
  } cases[] = {
      {403, "PERMISSION"},      {404, "NO_IMPL"},        {429, "OS_LIMIT"},
      {470, "GENERAL"},         {471, "PERMISSION"},     {472, "NO_DATA"},
      {473, "INVALID_PARAMS"},  {474, "DISCONNECTED"},   {475, "TERMINAL_PARSE"},
      {476, "WRONG_IP"},        {477, "NO_PAGE_FOUND"},  {570, "LARGE_REQUEST"},
      {571, "SERVER_STARTING"}, {572, "UNCAUGHT_ERROR"}, {500, "UNKNOWN"},
      {204, "UNKNOWN"},         {478, "UNKNOWN"},        {200, "UNKNOWN"},
      {0, "UNKNOWN"},           {65535, "UNKNOWN"},
  };
  for (const auto& c : cases) {
    const TerminalError error = terminal_api_error(c.status, "x");
    EXPECT_EQ(error, TerminalError::api(c.status, c.name, "x")) << c.status;
  }
}

TEST(TerminalApiError, MessageIsTrimmedThenCutToFourHundredCharacters) {
  const std::string letters(1000, 'a');
  std::string accented;
  for (int i = 0; i < 200; ++i) accented += "e\u00e9";  // 400 characters, 600 bytes
  const struct {
    std::string body;
    std::string message;
  } cases[] = {
      {"  Too many requests \n", "Too many requests"},
      {"\u3000\u00a0busy\u2029", "busy"},
      {letters, letters.substr(0, 400)},
      {"  " + letters, letters.substr(0, 400)},
      {accented, accented},
      {accented + "\u20ac", accented},
      {"", ""},
      {" \t\r\n", ""},
  };
  // Trimming comes before the cut: two spaces before 1000 letters still leave 400 letters. The
  // 401-character accented text loses only its final euro sign, so no multi-byte character is
  // split.
  for (const auto& c : cases) {
    EXPECT_EQ(terminal_api_error(429, c.body).message, c.message) << c.body.size();
  }
}

}  // namespace
}  // namespace kestrune
