// The fake service as a program: it prints its base URL, serves, and ends when its standard
// input closes.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <string>

#include "feed/basic_authorization.hpp"
#include "files/testing/line_process.hpp"

namespace kestrune {
namespace {

TEST(FakeDatabentoProgram, PrintsItsAddressServesAndEndsWithItsInput) {
  testing::LineProcess fake({KESTRUNE_FAKE_DATABENTO, "--key", "smoke-key", "--sessions", "1"});
  const std::string line = fake.answer();
  ASSERT_TRUE(line.starts_with("http://127.0.0.1:")) << line;

  httplib::Client client(line);
  const auto listed = client.Get("/v0/metadata.list_datasets",
                                 {{"Authorization", basic_authorization("smoke-key")}});
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status, 200);
  EXPECT_EQ(listed->body, R"(["OPRA.PILLAR","XNAS.ITCH"])");
  const auto refused =
      client.Get("/v0/metadata.list_datasets", {{"Authorization", basic_authorization("other")}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);

  const int status = fake.finish();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kestrune
