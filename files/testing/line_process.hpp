#pragma once
// A test program started by a test and driven a line at a time: each line written to its
// standard input is one order, each line it writes to its standard output one answer. Its input
// is the gate that releases several of them at once. The program ends with its input, and the
// test waits for it.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace kestrune::testing {

class LineProcess {
 public:
  explicit LineProcess(std::vector<std::string> words) {
    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    input_ = to_child[1];
    output_ = from_child[0];
    if (spawned != 0) throw std::runtime_error("cannot start " + words[0]);
  }
  LineProcess(const LineProcess&) = delete;
  LineProcess& operator=(const LineProcess&) = delete;
  ~LineProcess() { (void)finish(); }

  // Closes the program's input and waits for its end; its wait status, or -1 when it has been
  // waited for already.
  int finish() {
    if (pid_ == 0) return -1;
    ::close(input_);
    ::close(output_);
    int status = 0;
    const pid_t ended = ::waitpid(std::exchange(pid_, 0), &status, 0);
    return ended > 0 ? status : -1;
  }

  // Sends `line` and its line end.
  void send(std::string_view line) {
    std::string whole(line);
    whole += '\n';
    std::string_view rest = whole;
    while (!rest.empty()) {
      const ssize_t put = ::write(input_, rest.data(), rest.size());
      if (put <= 0) throw std::runtime_error("the test program's input is closed");
      rest.remove_prefix(static_cast<std::size_t>(put));
    }
  }

  // The next answer without its line end; empty once the program has ended.
  std::string answer() {
    std::string line;
    char c = 0;
    while (::read(output_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

 private:
  pid_t pid_ = 0;
  int input_ = -1;
  int output_ = -1;
};

}  // namespace kestrune::testing
