#pragma once
// What the test host accepts besides the core's commands: the shell operations and
// `testhost_echo`, which exists only here so browser tests can watch channel messages cross
// threads and arrive ahead of their call's answer.

#include <vector>

#include "app/dispatcher.hpp"

namespace kestrune {

// testhost_echo {channel, messages: [...], answer?, reject?}: on a pool thread, sends each
// message on the channel, then rejects with `reject` when given, else answers `answer` (null).
std::vector<CommandEntry> testhost_commands();

}  // namespace kestrune
