// kestrune-fake-update-server --payload FILE --version V [--fault NAME]
// Serves an update of FILE as version V on 127.0.0.1, prints "MANIFEST_URL PUBLIC_KEY" on one
// line, and exits when standard input closes. Never installed.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_io.hpp"
#include "platform/testing/fake_update_server.hpp"

namespace {

[[noreturn]] void usage(std::string_view problem) {
  std::fprintf(stderr, "kestrune-fake-update-server: %.*s\n", static_cast<int>(problem.size()),
               problem.data());
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrune;
  std::optional<std::string> payload_file;
  testing::FakeUpdateOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (i + 1 == argc) usage("option " + std::string(name) + " needs a value");
    const std::string_view value = argv[++i];
    if (name == "--payload") {
      payload_file = std::string(value);
    } else if (name == "--version") {
      options.version = std::string(value);
    } else if (name == "--fault") {
      auto fault = testing::update_fault_named(value);
      if (!fault) usage("unknown fault " + std::string(value));
      options.fault = *fault;
    } else {
      usage("unknown option " + std::string(name));
    }
  }
  if (!payload_file || options.version.empty()) usage("--payload FILE and --version V are needed");
  auto payload = read_file_if_exists(*payload_file);
  if (!payload || !*payload) usage("cannot read " + *payload_file);
  options.payload = std::move(**payload);

  try {
    testing::FakeUpdateServer server(std::move(options));
    const std::string line = server.manifest_url() + " " + server.public_key() + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (got == 0 || (got < 0 && errno != EINTR)) break;
    }
  } catch (const std::exception& fault) {
    usage(fault.what());
  }
  return 0;
}
