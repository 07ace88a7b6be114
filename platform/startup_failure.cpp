#include "platform/startup_failure.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kestrune {

void fail_startup(std::string_view program, std::string_view reason) {
  std::string line(program);
  line += ": ";
  line += reason;
  line += '\n';
  // One write, so the line cannot interleave with anything else.
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  std::_Exit(kStartupFailureExit);
}

}  // namespace kestrune
