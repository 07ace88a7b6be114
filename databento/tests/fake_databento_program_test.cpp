// The fake service as a program: it prints its base URL, serves, and ends when its standard
// input closes.

#include <gtest/gtest.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>

#include "databento/testing/fake_databento.hpp"

extern char** environ;

namespace kestrune {
namespace {

TEST(FakeDatabentoProgram, PrintsItsAddressServesAndEndsWithItsInput) {
  int to_child[2];
  int from_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  posix_spawn_file_actions_addclose(&actions, to_child[1]);
  posix_spawn_file_actions_addclose(&actions, from_child[0]);
  std::array<std::string, 5> words = {KESTRUNE_FAKE_DATABENTO, "--key", "smoke-key", "--sessions",
                                      "1"};
  std::array<char*, 6> argv{};
  for (std::size_t i = 0; i < words.size(); ++i) argv[i] = words[i].data();
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  close(from_child[1]);

  std::string line;
  char c = 0;
  while (read(from_child[0], &c, 1) == 1 && c != '\n') line += c;
  close(from_child[0]);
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

  close(to_child[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kestrune
