// The updater against the fake update server: checks, installs over a copy of a program, and
// every way an update can be refused without touching that copy.

#include "platform/updater/updater.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/testing/temp_folder.hpp"
#include "platform/testing/fake_update_server.hpp"
#include "platform/updater/update_install.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::FakeUpdateOptions;
using testing::FakeUpdateServer;
using testing::file_text;
using testing::TempFolder;
using testing::UpdateFault;
using testing::write_text;

// The fixed seed gives the same payload on every run; each generator output is cut to its low
// byte.
std::string random_bytes(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// The inode tells a file replaced by rename from one rewritten in place.
struct FileFacts {
  ino_t inode = 0;
  mode_t mode = 0;
};

FileFacts facts_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // & 07777 keeps only the permission and special bits of st_mode, dropping its file-type bits.
  return {info.st_ino, info.st_mode & 07777};
}

// The events' shape: one Started first, Progress only between, one Finished last (when the
// download got that far); gives the sum of the Progress lengths.
std::uint64_t check_event_order(const std::vector<DownloadEvent>& events) {
  // An empty list passes and gives 0, which the refusal cases that end before Started depend on.
  std::uint64_t received = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i == 0) {
      EXPECT_TRUE(std::holds_alternative<DownloadStarted>(events[i]));
    } else if (const auto* progress = std::get_if<DownloadProgress>(&events[i])) {
      EXPECT_GT(progress->chunk_length, 0u);
      received += progress->chunk_length;
    } else {
      // Anything after the first event that isn't Progress, a second Started included, must be
      // Finished and must be the last event.
      EXPECT_TRUE(std::holds_alternative<DownloadFinished>(events[i])) << "event " << i;
      EXPECT_EQ(i, events.size() - 1) << "Finished is last";
    }
  }
  return received;
}

class UpdaterTest : public ::testing::Test {
 protected:
  // 1,048,576 + 123 = 1,048,699 bytes, just over 1 MiB, so a cap lowered to 1 MiB refuses it.
  const std::string payload_ = random_bytes((1 << 20) + 123);
  // The program's content before any update; every refusal must leave it byte for byte.
  const std::string old_program_ = "#!/bin/sh\necho old\n";
  TempFolder folder_;
  // Each test has its own folder, so the program and its update sibling sit together there.
  fs::path program_ = folder_ / "kestrune";

  void SetUp() override {
    // Runs before each test, giving the program mode 0755.
    write_text(program_, old_program_);
    fs::permissions(program_, fs::perms(0755));
  }

  // Settings come from the server's manifest address and public key, plus the path of the program
  // that an install replaces.
  static std::unique_ptr<Updater> updater_for(const FakeUpdateServer& server,
                                              const fs::path& program) {
    auto settings = make_updater_settings(server.manifest_url(), server.public_key(), program);
    EXPECT_TRUE(settings) << settings.error();
    return std::make_unique<Updater>(std::move(*settings));
  }

  // The server offers this payload at this version with at most one fault. The default 1.0.7 is
  // newer than the 1.0.6 that the found update reports as current.
  FakeUpdateOptions options(UpdateFault fault = UpdateFault::none,
                            std::string version = "1.0.7") const {
    return {payload_, std::move(version), fault};
  }

  struct Installed {
    std::expected<void, std::string> result;
    std::vector<DownloadEvent> events;
  };
  // Collects every event the install reports, in order, beside its result.
  static Installed install(Updater& updater) {
    Installed installed;
    installed.result =
        updater.install([&](const DownloadEvent& event) { installed.events.push_back(event); });
    return installed;
  }

  // Untouched means the same text, the same inode (so no rename happened), and no sibling file
  // left behind.
  void expect_untouched(FileFacts before, const std::string& why) {
    EXPECT_EQ(file_text(program_), old_program_) << why;
    EXPECT_EQ(facts_of(program_).inode, before.inode) << why;
    EXPECT_FALSE(fs::exists(update_sibling_path(program_))) << why;
  }
};

TEST_F(UpdaterTest, FindsANewerVersionAndInstallsItOverTheProgram) {
  // Using two modes shows that the new file takes the old file's mode rather than a fixed one.
  for (const mode_t mode : {0755, 0700}) {
    fs::permissions(program_, fs::perms(mode));
    const FileFacts before = facts_of(program_);
    FakeUpdateServer server(options());
    auto updater = updater_for(server, program_);

    // check reads the manifest and parses its signature. It gives an error, no update, or the
    // found update, and install needs a found one.
    auto found = updater->check();
    ASSERT_TRUE(found) << found.error();
    ASSERT_TRUE(*found);
    // The offered version, this copy's version, the publish date and the notes.
    EXPECT_EQ(**found,
              (UpdateFound{"1.0.7", "1.0.6", "2026-01-01T00:00:00Z", "Fixes and improvements."}));

    Installed installed = install(*updater);
    ASSERT_TRUE(installed.result) << installed.result.error();
    ASSERT_GE(installed.events.size(), 3u);
    // Started carries the announced length.
    EXPECT_EQ(installed.events.front(), DownloadEvent(DownloadStarted{payload_.size()}));
    EXPECT_EQ(installed.events.back(), DownloadEvent(DownloadFinished{}));
    EXPECT_EQ(check_event_order(installed.events), payload_.size());

    EXPECT_EQ(file_text(program_), payload_);
    // A new inode, together with the absent sibling, shows the update was written beside the
    // program and renamed over it.
    EXPECT_NE(facts_of(program_).inode, before.inode);
    EXPECT_EQ(facts_of(program_).mode, mode);
    EXPECT_FALSE(fs::exists(update_sibling_path(program_)));
    // Restores the old program for the next mode; before is taken again at the top of the loop.
    write_text(program_, old_program_);
  }
}

// What an install cut short by the end of its process leaves at the sibling's name: the next
// install removes it first and writes a fresh file, never through a link.
TEST_F(UpdaterTest, ALeftoverFromAnInterruptedInstallIsRemovedFirst) {
  const fs::path sibling = update_sibling_path(program_);
  const fs::path elsewhere = folder_ / "elsewhere";
  write_text(elsewhere, "not ours");
  // Each maker leaves something at the sibling's name: a 3 MiB file, a read-only file, a symlink
  // to a file outside, or a FIFO.
  const std::vector<std::pair<std::string, std::function<void()>>> leftovers = {
      {"a partial download", [&] { write_text(sibling, random_bytes(3 << 20)); }},
      {"a read-only partial download",
       [&] {
         write_text(sibling, "partial");
         fs::permissions(sibling, fs::perms(0400));
       }},
      {"a link", [&] { fs::create_symlink(elsewhere, sibling); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(sibling.c_str(), 0600), 0); }},
  };
  for (const auto& [name, make_leftover] : leftovers) {
    make_leftover();
    FakeUpdateServer server(options());
    auto updater = updater_for(server, program_);
    ASSERT_TRUE(updater->check()) << name;
    Installed installed = install(*updater);
    ASSERT_TRUE(installed.result) << name << ": " << installed.result.error();
    EXPECT_EQ(file_text(program_), payload_) << name;
    // symlink_status looks at the link itself, so a dangling link left behind would still count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(sibling))) << name;
    // The link's target keeps its text, so nothing was written through the link.
    EXPECT_EQ(file_text(elsewhere), "not ours") << name;
    write_text(program_, old_program_);
  }
}

TEST_F(UpdaterTest, ALeftoverIsRemovedWithoutAnInstall) {
  const fs::path sibling = update_sibling_path(program_);
  // Called first with nothing there, which must not fail.
  remove_update_leftover(program_);
  write_text(sibling, "partial");
  remove_update_leftover(program_);
  EXPECT_FALSE(fs::exists(sibling));
  EXPECT_EQ(file_text(program_), old_program_);
}

TEST_F(UpdaterTest, ChunkedAndRedirectedPayloadsInstall) {
  struct Case {
    UpdateFault fault;
    std::optional<std::uint64_t> content_length;
  };
  // Without a length the server streams the payload and Started carries no size; after a redirect
  // the size is known again.
  for (const Case& c :
       {Case{UpdateFault::no_length, std::nullopt}, Case{UpdateFault::redirect, payload_.size()}}) {
    // Each case starts again from the old program.
    write_text(program_, old_program_);
    FakeUpdateServer server(options(c.fault));
    auto updater = updater_for(server, program_);
    ASSERT_TRUE(updater->check());
    Installed installed = install(*updater);
    ASSERT_TRUE(installed.result) << installed.result.error();
    EXPECT_EQ(installed.events.front(), DownloadEvent(DownloadStarted{c.content_length}));
    EXPECT_EQ(check_event_order(installed.events), payload_.size());
    EXPECT_EQ(file_text(program_), payload_);
  }
}

TEST_F(UpdaterTest, NoNewerVersionIsNothingToInstall) {
  // An equal version, build metadata aside, a prerelease of the same version, and older versions
  // all give no update, and install then refuses.
  for (const char* version : {"1.0.6", "1.0.6+build.9", "1.0.6-rc.1", "1.0.5", "0.9.9"}) {
    FakeUpdateServer server(options(UpdateFault::none, version));
    auto updater = updater_for(server, program_);
    auto found = updater->check();
    ASSERT_TRUE(found) << version << ": " << found.error();
    EXPECT_FALSE(*found) << version;
    EXPECT_EQ(install(*updater).result.error(), "no update has been found to install");
  }
}

TEST_F(UpdaterTest, RefusedUpdatesLeaveTheProgramUntouched) {
  enum class Stage { check, install };
  struct Case {
    UpdateFault fault;
    Stage stage;
    const char* error;  // a part of the message
    bool started;       // whether Started was sent
  };
  // Faults in the manifest or its signature appear at check, and payload faults appear at install.
  // The started column shows that HTTP errors and redirect failures end before Started. A
  // truncated body and a signature or comment mismatch end after it.
  const Case cases[] = {
      {UpdateFault::manifest_500, Stage::check, "the server answered HTTP 500", false},
      {UpdateFault::malformed_manifest, Stage::check, "the update manifest is not valid: ", false},
      {UpdateFault::oversize_manifest, Stage::check, "the answer is larger than 1 MiB", false},
      {UpdateFault::other_key, Stage::check, "is signed with key", false},
      {UpdateFault::legacy_signature, Stage::check, "legacy kind (Ed)", false},
      {UpdateFault::bad_signature, Stage::install,
       "the update's signature does not match the downloaded file", true},
      {UpdateFault::changed_byte, Stage::install,
       "the update's signature does not match the downloaded file", true},
      {UpdateFault::short_length, Stage::install,
       "the update's signature does not match the downloaded file", true},
      {UpdateFault::trusted_comment, Stage::install,
       "the update's trusted comment does not match its signature", true},
      {UpdateFault::payload_404, Stage::install, "the server answered HTTP 404", false},
      {UpdateFault::payload_500, Stage::install, "the server answered HTTP 500", false},
      {UpdateFault::truncated, Stage::install, "cannot download the update from http://", true},
      {UpdateFault::redirect_loop, Stage::install, "more than 5 redirects", false},
      {UpdateFault::redirect_file, Stage::install,
       "a redirect to file:///etc/passwd is not allowed", false},
  };
  for (const Case& c : cases) {
    // The fault's enum value labels each failure.
    const std::string why = "fault " + std::to_string(static_cast<int>(c.fault));
    const FileFacts before = facts_of(program_);
    FakeUpdateServer server(options(c.fault));
    auto updater = updater_for(server, program_);
    auto found = updater->check();
    if (c.stage == Stage::check) {
      ASSERT_FALSE(found) << why;
      EXPECT_NE(found.error().find(c.error), std::string::npos) << why << ": " << found.error();
      // A failed check leaves nothing to install.
      EXPECT_EQ(install(*updater).result.error(), "no update has been found to install") << why;
    } else {
      ASSERT_TRUE(found && *found) << why;
      Installed installed = install(*updater);
      ASSERT_FALSE(installed.result) << why;
      EXPECT_NE(installed.result.error().find(c.error), std::string::npos)
          << why << ": " << installed.result.error();
      EXPECT_EQ(!installed.events.empty(), c.started) << why;
      // Even a failed install's events must keep their order.
      check_event_order(installed.events);
    }
    expect_untouched(before, why);
  }
}

// The payload's cap, lowered below the payload: refused from its announced length, or while
// a chunked body streams in.
TEST_F(UpdaterTest, APayloadOverItsCapIsRefused) {
  for (const UpdateFault fault : {UpdateFault::none, UpdateFault::no_length}) {
    const std::string why = "fault " + std::to_string(static_cast<int>(fault));
    const FileFacts before = facts_of(program_);
    FakeUpdateServer server(options(fault));
    auto settings = make_updater_settings(server.manifest_url(), server.public_key(), program_);
    ASSERT_TRUE(settings) << settings.error();
    // 1 MiB is below the 1 MiB + 123 byte payload, so the payload is refused both when its length
    // is announced and while it streams in.
    settings->payload_limits.max_bytes = 1 << 20;
    Updater updater(std::move(*settings));
    ASSERT_TRUE(updater.check()) << why;
    Installed installed = install(updater);
    ASSERT_FALSE(installed.result) << why;
    EXPECT_NE(installed.result.error().find("the answer is larger than 1 MiB"), std::string::npos)
        << why << ": " << installed.result.error();
    // No more than the cap is ever reported as received.
    EXPECT_LE(check_event_order(installed.events), std::uint64_t{1} << 20) << why;
    expect_untouched(before, why);
  }
}

TEST_F(UpdaterTest, WithoutAServerNothingIsContacted) {
  // An empty address and an empty key make valid settings meaning no server; check then refuses
  // with a fixed message.
  auto settings = make_updater_settings("", "", program_);
  ASSERT_TRUE(settings);
  Updater updater(std::move(*settings));
  EXPECT_EQ(updater.check().error(), "this build has no update server configured");
  EXPECT_EQ(install(updater).result.error(), "no update has been found to install");
}

TEST_F(UpdaterTest, SettingsRefuseABadKeyOrAddress) {
  FakeUpdateServer server(options());
  // Refused: a key that does not parse, an empty key with an address, and plain http to a host
  // other than loopback.
  EXPECT_FALSE(make_updater_settings(server.manifest_url(), "not a key", program_));
  EXPECT_FALSE(make_updater_settings(server.manifest_url(), "", program_));
  EXPECT_FALSE(make_updater_settings("http://example.com/updates/latest.json", server.public_key(),
                                     program_));
}

TEST_F(UpdaterTest, AnUnwritableFolderIsNamed) {
  FakeUpdateServer server(options());
  // Nothing can be created in /proc, even by root.
  auto updater = updater_for(server, "/proc/self/status");
  ASSERT_TRUE(updater->check());
  Installed installed = install(*updater);
  ASSERT_FALSE(installed.result);
  // The error names the program's folder, and no event was sent, so the sibling is created before
  // the download starts.
  EXPECT_TRUE(installed.result.error().starts_with("cannot write the update into /proc/self: "))
      << installed.result.error();
  EXPECT_TRUE(installed.events.empty());
}

TEST_F(UpdaterTest, OneInstallAtATime) {
  FakeUpdateServer server(options());
  auto updater = updater_for(server, program_);
  ASSERT_TRUE(updater->check());

  // started tells the test that the first install has reached its Started event; released holds
  // that install there until the second attempt is made.
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::expected<void, std::string> first;
  std::thread installing([&] {
    first = updater->install([&](const DownloadEvent& event) {
      if (std::holds_alternative<DownloadStarted>(event)) {
        // Holds the first install inside its event callback, so it is still running when the
        // second one is tried.
        started.set_value();
        released.wait();
      }
    });
  });
  started.get_future().wait();
  // The second install is refused at once. Had it waited, the test would hang, because the first
  // install is waiting for release.
  EXPECT_EQ(install(*updater).result.error(), "an update is already being installed");
  release.set_value();
  installing.join();
  ASSERT_TRUE(first) << first.error();
  // The held install finishes normally once it is released.
  EXPECT_EQ(file_text(program_), payload_);
}

}  // namespace
}  // namespace kestrune
