// A 64 MiB update installed from the fake update server (streamed to a sibling, hashed as it
// arrives, signature checked, flushed, renamed over the program) against a plain download of the
// same bytes with the same HTTP settings, flushed and renamed. Three runs of each, alternating,
// on loopback; prints the medians and their ratio (goal: at most 1.5).
//   ./build/release/bench/update_bench

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files/file_io.hpp"
#include "files/rename_with_retry.hpp"
#include "platform/testing/fake_update_server.hpp"
#include "platform/updater/update_install.hpp"
#include "platform/updater/updater.hpp"

namespace {

using namespace kestrune;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string payload_bytes() {
  std::mt19937_64 random(7);
  std::string bytes(64 << 20, '\0');
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    const std::uint64_t word = random();
    std::memcpy(bytes.data() + i, &word, 8);
  }
  return bytes;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "update_bench: %s\n", why.c_str());
  std::exit(1);
}

// The reference: the same GET into a file, flushed and renamed into place.
double plain_download(const std::string& url, const TransferLimits& limits,
                      const fs::path& target) {
  const fs::path sibling = target.string() + ".download";
  const auto start = Clock::now();
  {
    auto file = create_or_truncate(sibling);
    if (!file) fail(file.error());
    TransferSink sink{
        .started = [](std::optional<std::uint64_t>) -> std::expected<void, std::string> {
          return {};
        },
        .chunk = [&](std::span<const std::uint8_t> bytes) -> std::expected<void, std::string> {
          return write_all(*file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        },
    };
    if (auto got = update_http_get(url, limits, sink); !got) fail(got.error());
    if (auto synced = sync_file(*file); !synced) fail(synced.error());
  }
  if (!rename_with_retry(sibling, target)) fail("rename failed");
  return seconds_since(start);
}

}  // namespace

int main() {
  char pattern[] = "/tmp/kestrune-update-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) fail("mkdtemp failed");
  const fs::path folder = pattern;
  const fs::path program = folder / "kestrune";
  const std::string payload = payload_bytes();

  testing::FakeUpdateServer server({payload, "1.0.7", testing::UpdateFault::none});
  auto settings = make_updater_settings(server.manifest_url(), server.public_key(), program);
  if (!settings) fail(settings.error());
  Updater updater(*settings);
  {
    auto program_file = create_or_truncate(program);
    if (!program_file) fail(program_file.error());
  }
  if (auto found = updater.check(); !found || !*found) fail("the check found no update");

  const auto install_once = [&] {
    const auto start = Clock::now();
    if (auto installed = updater.install([](const DownloadEvent&) {}); !installed) {
      fail(installed.error());
    }
    return seconds_since(start);
  };
  const auto plain_once = [&] {
    return plain_download(server.payload_url(), settings->payload_limits, folder / "plain");
  };
  // Whichever transfer runs second after another is markedly faster here (page cache and
  // writeback), so after a warm-up the two alternate: plain, install, install, plain, plain,
  // install; the medians are compared.
  plain_once();
  std::vector<double> plain;
  std::vector<double> install;
  for (const bool plain_first : {true, false, true}) {
    if (plain_first) plain.push_back(plain_once());
    install.push_back(install_once());
    if (!plain_first) plain.push_back(plain_once());
  }
  std::ranges::sort(plain);
  std::ranges::sort(install);

  std::printf("payload           %zu bytes\n", payload.size());
  std::printf("plain download    %.3f s (median of %.3f %.3f %.3f)\n", plain[1], plain[0], plain[1],
              plain[2]);
  std::printf("install           %.3f s (median of %.3f %.3f %.3f)\n", install[1], install[0],
              install[1], install[2]);
  std::printf("install / plain   %.2f\n", install[1] / plain[1]);
  fs::remove_all(folder);
  return 0;
}
