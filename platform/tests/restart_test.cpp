/*
 * Tests spawn_program, which starts a RestartTarget's program as a new process with its recorded
 * argument list and any added environment. Also tests record_restart_target, which builds that
 * target from this process's own argv. The helpers write small shell scripts into a temporary
 * folder, and the tests read back what the scripts print into a file.
 */
#include "platform/restart.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "files/testing/temp_folder.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::file_text;
using testing::TempFolder;
using testing::write_text;

// Runs the target and waits for the process it started.
int run_to_end(const RestartTarget& target) {
  auto child = spawn_program(target);
  EXPECT_TRUE(child) << child.error();
  if (!child) return -1;
  int status = 0;
  EXPECT_EQ(::waitpid(*child, &status, 0), *child);
  // A failed spawn, or a child that ends by a signal, gives -1, which fails each comparison
  // against 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write_script(const fs::path& path, const std::string& body) {
  write_text(path, "#!/bin/sh\n" + body);
  // The script needs its executable bits to be started by its path.
  fs::permissions(path, fs::perms(0755));
}

TEST(Restart, RunsTheRecordedProgramWithItsArguments) {
  TempFolder folder;
  const fs::path program = folder / "kestrune";
  const fs::path out = folder / "out";
  // The script prints $0 and then each argument, each followed by '|', so argv[0] and an empty
  // last argument stay visible.
  write_script(program, "printf '%s|' \"$0\" \"$@\" > " + out.string() + "\n");
  const RestartTarget target{program, {program.string(), "--data-dir", "a b", ""}};

  EXPECT_EQ(run_to_end(target), 0);
  // argv[0] is passed as recorded, "a b" stays one argument, and the empty argument shows as "||".
  EXPECT_EQ(file_text(out), program.string() + "|--data-dir|a b||");

  // Replaced by a rename, as an install does: the new file runs.
  const fs::path replacement = folder / "kestrune.update";
  write_script(replacement, "echo replaced > " + out.string() + "\n");
  // The unchanged target now starts the file renamed into place, because the program is started by
  // its path.
  fs::rename(replacement, program);
  EXPECT_EQ(run_to_end(target), 0);
  EXPECT_EQ(file_text(out), "replaced\n");
}

TEST(Restart, TheNewProcessGetsTheAddedEnvironmentOnTopOfThisOne) {
  TempFolder folder;
  const fs::path out = folder / "out";
  ::setenv("KESTRUNE_RESTART_TEST_KEPT", "kept", 1);
  // The third member lists NAME=value entries added to the child's environment.
  const RestartTarget target{"/bin/sh",
                             {"sh", "-c",
                              "printf '%s|%s' \"$KESTRUNE_RESTART_TEST_KEPT\" "
                              "\"$KESTRUNE_RESTART_TEST_ADDED\" > " +
                                  out.string()},
                             {"KESTRUNE_RESTART_TEST_ADDED=a b"}};
  EXPECT_EQ(run_to_end(target), 0);
  ::unsetenv("KESTRUNE_RESTART_TEST_KEPT");
  // Both the inherited variable and the added one, space included, reach the shell.
  EXPECT_EQ(file_text(out), "kept|a b");
  // The added entry goes only to the child; this process's environment stays as it was.
  EXPECT_EQ(std::getenv("KESTRUNE_RESTART_TEST_ADDED"), nullptr);
}

TEST(Restart, TheNewProcessInheritsNoDescriptorAboveTheStandardOnes) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // Inheritable and out of the way of the shell's own descriptors, as a toolkit's socket may be.
  constexpr int kLeak = 100;
  // dup2 gives a descriptor without close-on-exec, so it would reach the child unless
  // spawn_program closes it.
  ASSERT_EQ(::dup2(ends[1], kLeak), kLeak);
  const auto open_in_child = [](int fd) {
    // $$ is the shell's own pid, so /proc/$$/fd/N exists only if descriptor N is open in the new
    // process; exit status 0 means it is open.
    return run_to_end({"/bin/sh", {"sh", "-c", "test -e /proc/$$/fd/" + std::to_string(fd)}}) == 0;
  };
  // Standard error must still be inherited, which also shows that the probe works.
  EXPECT_TRUE(open_in_child(2));
  EXPECT_FALSE(open_in_child(kLeak));
  for (int fd : {ends[0], ends[1], kLeak}) ::close(fd);
}

TEST(Restart, AMissingProgramIsAnError) {
  TempFolder folder;
  const RestartTarget target{folder / "gone", {"gone"}};
  auto started = spawn_program(target);
  ASSERT_FALSE(started);
  // The message names the full path, the system's error text and errno 2.
  EXPECT_EQ(started.error(), "cannot start " + (folder / "gone").string() +
                                 ": No such file or directory (os error 2)");
}

TEST(Restart, RecordsTheRealPathOfThisProgram) {
  char arg0[] = "./relative-name";
  char arg1[] = "--flag";
  char* argv[] = {arg0, arg1, nullptr};
  auto target = record_restart_target(2, argv);
  ASSERT_TRUE(target) << target.error();
  EXPECT_TRUE(target->program.is_absolute());
  // The program is the canonical path of the running executable, whatever argv[0] says; the
  // arguments are kept exactly as given.
  EXPECT_EQ(target->program, fs::canonical("/proc/self/exe"));
  EXPECT_EQ(target->argv, (std::vector<std::string>{"./relative-name", "--flag"}));
}

}  // namespace
}  // namespace kestrune
