// save_databento_key through the dispatcher against a fake Databento service: what the service
// answers decides what is stored, and the key shows up only in the Authorization header.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/data_settings.hpp"
#include "app/tests/fake_host.hpp"
#include "app/tests/json_check.hpp"
#include "app/tests/key_check_service.hpp"
#include "databento/testing/fake_databento_server.hpp"
#include "feed/testing/compression_bomb.hpp"
#include "feed/testing/loopback_server.hpp"
#include "files/testing/temp_folder.hpp"
#include "json/write.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::file_text;
using testing::key_check_service;
using testing::parsed;
using testing::Reply;
using testing::TempFolder;
using testing::write_text;

constexpr std::string_view kListPath = "/v0/metadata.list_datasets";
const std::string kOldFile = data_settings_file_text({"old-key", true});

Endpoints databento_at(std::string base_url) {
  return Endpoints{.databento_base_url = std::move(base_url)};
}

json::Value key_args(std::string_view key) {
  return json::Value(json::Object{json::Member{"key", json::Value(std::string(key))}});
}

std::string reply_text(const Reply& reply) {
  return reply.ok ? reply.text : json::to_text(reply.rejection);
}

TEST(SaveDatabentoKey, TheDatasetListDecidesWhatIsStored) {
  struct Case {
    const char* name;
    FakeDatabentoOptions service;
    const char* typed;
    const char* authorization;           // as the service must receive it
    const char* answer;                  // the view, or the rejection
    std::optional<DataSettings> stored;  // none: the old file stays byte for byte
  };
  const Case cases[] = {
      {"listed", key_check_service(FakeDatasets::listed), "db-test-key", "Basic ZGItdGVzdC1rZXk6",
       R"({"databento_key_set":true,"databento_serves_opra":true})",
       DataSettings{"db-test-key", true}},
      {"trimmed of Unicode white space", key_check_service(FakeDatasets::listed),
       "\u00A0\t db-test-key \u3000\r\n", "Basic ZGItdGVzdC1rZXk6",
       R"({"databento_key_set":true,"databento_serves_opra":true})",
       DataSettings{"db-test-key", true}},
      {"other datasets", key_check_service(FakeDatasets::without_opra), "db-test-key",
       "Basic ZGItdGVzdC1rZXk6", R"({"databento_key_set":true,"databento_serves_opra":false})",
       DataSettings{"db-test-key", false}},
      {"no datasets", key_check_service(FakeDatasets::empty), "db-test-key",
       "Basic ZGItdGVzdC1rZXk6", R"({"databento_key_set":true,"databento_serves_opra":false})",
       DataSettings{"db-test-key", false}},
      // Line breaks inside a key cannot add a header: the user travels as base64.
      {"line breaks inside", key_check_service(FakeDatasets::listed, "a\r\nX-Injected: 1"),
       "a\r\nX-Injected: 1", "Basic YQ0KWC1JbmplY3RlZDogMTo=",
       R"({"databento_key_set":true,"databento_serves_opra":true})",
       DataSettings{"a\r\nX-Injected: 1", true}},
      // Accepted with an empty user name, yet nothing is a key: the file holds none.
      {"spaces accepted", key_check_service(FakeDatasets::listed, ""), " \u2003 ", "Basic Og==",
       R"({"databento_key_set":false,"databento_serves_opra":false})", DataSettings{}},
      {"spaces refused", key_check_service(FakeDatasets::listed), "   ", "Basic Og==",
       R"({"detail":{"detail":{"detail":"Authentication failed.","status":401},"error":"api"},"error":"databento"})",
       std::nullopt},
      {"unknown key", key_check_service(FakeDatasets::listed), "other-key",
       "Basic b3RoZXIta2V5Og==",
       R"({"detail":{"detail":{"detail":"Authentication failed.","status":401},"error":"api"},"error":"databento"})",
       std::nullopt},
      {"no access", key_check_service(FakeDatasets::forbidden), "db-test-key",
       "Basic ZGItdGVzdC1rZXk6",
       R"({"detail":{"detail":{"detail":"This key may not list datasets.","status":403},"error":"api"},"error":"databento"})",
       std::nullopt},
      {"an object", key_check_service(FakeDatasets::not_a_list), "db-test-key",
       "Basic ZGItdGVzdC1rZXk6",
       R"({"detail":{"detail":"invalid type: map, expected a sequence at line 1 column 0","error":"parse"},"error":"databento"})",
       std::nullopt},
      {"not all texts", key_check_service(FakeDatasets::not_all_texts), "db-test-key",
       "Basic ZGItdGVzdC1rZXk6",
       R"({"detail":{"detail":"invalid type: integer `1`, expected a string at line 1 column 6","error":"parse"},"error":"databento"})",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path file = folder / "data-settings.json";
    write_text(file, kOldFile);
    FakeDatabentoServer server(c.service);
    FakeHost host(folder.path(), command_table(), databento_at(server.base_url()));

    const Reply reply = host.call("save_databento_key", key_args(c.typed));
    EXPECT_EQ(reply.ok ? parsed(reply.text) : reply.rejection, parsed(c.answer));
    EXPECT_EQ(file_text(file), c.stored ? data_settings_file_text(*c.stored) : kOldFile);

    const auto requests = server.service().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, kListPath);
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(requests[0].authorization, c.authorization);
    if (c.service.key.size() > 2) {
      EXPECT_EQ(reply_text(reply).find(c.service.key), std::string::npos);
      EXPECT_EQ(requests[0].path.find(c.service.key), std::string::npos);
    }
  }
}

TEST(SaveDatabentoKey, AnUnreachableServiceNamesTheAddressAndLeavesTheFile) {
  std::string base_url;
  {
    FakeDatabentoServer gone(key_check_service(FakeDatasets::listed));
    base_url = gone.base_url();
  }
  FakeDatabentoServer cut(key_check_service(FakeDatasets::connection_cut));
  for (const std::string& url : {base_url, cut.base_url()}) {
    SCOPED_TRACE(url);
    TempFolder folder;
    write_text(folder / "data-settings.json", kOldFile);
    FakeHost host(folder.path(), command_table(), databento_at(url));
    const Reply reply = host.call("save_databento_key", key_args("db-test-key"));
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(*reply.rejection.find("error"), json::Value(std::string("databento")));
    const json::Value& lower = *reply.rejection.find("detail");
    EXPECT_EQ(*lower.find("error"), json::Value(std::string("unreachable")));
    const json::Value& where = *lower.find("detail");
    EXPECT_EQ(*where.find("url"), json::Value(url + std::string(kListPath)));
    EXPECT_FALSE(where.find("cause")->as_string().empty());
    EXPECT_EQ(reply_text(reply).find("db-test-key"), std::string::npos);
    EXPECT_EQ(file_text(folder / "data-settings.json"), kOldFile);
  }
}

// The dataset list and a refusal's body are read only up to a limit that fits them: a small
// body that decodes to far more fails at it, naming it, and the file stays as it was.
TEST(SaveDatabentoKey, ABodyOverItsLimitFailsAndLeavesTheFile) {
  const std::string zstd = testing::zstd_bomb(std::uint64_t{3} << 29);
  const std::string gzip = testing::gzip_bomb(std::uint64_t{256} << 20);
  struct Case {
    std::uint16_t status;
    std::string encoding;
    const std::string* body;
  };
  const std::vector<Case> cases = {{200, "zstd", &zstd},
                                   {200, "", &zstd},
                                   {200, "gzip", &gzip},
                                   {400, "zstd", &zstd},
                                   {400, "gzip", &gzip}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.encoding);
    testing::LoopbackServer service;
    service.get(std::string(kListPath), [&](const auto&, auto& res) {
      res.status = c.status;
      if (!c.encoding.empty()) res.set_header("Content-Encoding", c.encoding);
      res.set_content(*c.body, "application/octet-stream");
    });
    service.start();
    TempFolder folder;
    write_text(folder / "data-settings.json", kOldFile);
    FakeHost host(folder.path(), command_table(), databento_at(service.url("")));
    const testing::PeakMemoryWatch memory;
    const Reply reply = host.call("save_databento_key", key_args("db-test-key"));
    EXPECT_LT(memory.growth_bytes(), std::uint64_t{64} << 20);
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(reply.rejection,
              parsed(R"({"detail":{"detail":{"cause":"response body is over the limit of 1 MiB",)"
                     R"("url":")" +
                     service.url(std::string(kListPath)) +
                     R"("},"error":"unreachable"},"error":"databento"})"))
        << json::to_text(reply.rejection);
    EXPECT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(file_text(folder / "data-settings.json"), kOldFile);
  }
}

// The service is asked first; the file's own failure comes after its yes and keeps the file.
TEST(SaveDatabentoKey, AnUnwritableFileFailsAfterTheServiceAccepts) {
  FakeDatabentoServer server(key_check_service(FakeDatasets::listed));
  TempFolder folder;
  const fs::path file = folder / "data-settings.json";

  write_text(file, "\xEF\xBB\xBF{}");
  FakeHost host(folder.path(), command_table(), databento_at(server.base_url()));
  Reply malformed = host.call("save_databento_key", key_args("db-test-key"));
  ASSERT_FALSE(malformed.ok);
  EXPECT_EQ(*malformed.rejection.find("error"), json::Value(std::string("settings")));
  EXPECT_EQ(*malformed.rejection.find("detail")->find("error"),
            json::Value(std::string("malformed")));
  EXPECT_EQ(file_text(file), "\xEF\xBB\xBF{}");

  // A regular file where the data folder should be.
  write_text(folder / "not-a-folder", "x");
  FakeHost blocked(folder / "not-a-folder", command_table(), databento_at(server.base_url()));
  Reply io = blocked.call("save_databento_key", key_args("db-test-key"));
  ASSERT_FALSE(io.ok);
  EXPECT_EQ(
      io.rejection,
      parsed(
          R"x({"detail":{"detail":"Not a directory (os error 20)","error":"io"},"error":"settings"})x"));
  EXPECT_EQ(reply_text(io).find("db-test-key"), std::string::npos);
  EXPECT_EQ(server.service().requests().size(), 2u);
}

TEST(SaveDatabentoKey, AnArgumentThatCannotBeReadIsTheBridgesRefusal) {
  FakeDatabentoServer server(key_check_service(FakeDatasets::listed));
  TempFolder folder;
  FakeHost host(folder.path(), command_table(), databento_at(server.base_url()));
  struct Case {
    const char* args;
    const char* refusal;
  };
  const Case cases[] = {
      {"{}",
       "invalid args `key` for command `save_databento_key`: command save_databento_key missing "
       "required key key"},
      {R"({"key":7})",
       "invalid args `key` for command `save_databento_key`: invalid type: integer `7`, expected "
       "a string"},
  };
  for (const Case& c : cases) {
    const Reply reply = host.call("save_databento_key", parsed(c.args));
    ASSERT_FALSE(reply.ok) << c.args;
    EXPECT_EQ(reply.rejection, json::Value(std::string(c.refusal))) << c.args;
  }
  EXPECT_TRUE(server.service().requests().empty());
  EXPECT_FALSE(fs::exists(folder / "data-settings.json"));
}

}  // namespace
}  // namespace kestrune
