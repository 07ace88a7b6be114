#include "platform/invoke_request.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(InvokeRequest, ReadsTheCommandAndItsArguments) {
  const auto request = read_invoke_request(
      BodyKind::json, R"({"cmd":"price_option","args":{"req":[1,2]}})", std::nullopt);
  ASSERT_TRUE(request) << request.error();
  EXPECT_EQ(request->cmd, "price_option");
  const auto& args = std::get<json::Value>(request->payload);
  ASSERT_NE(args.find("req"), nullptr);
  EXPECT_EQ(args.find("req")->as_array().size(), 2u);
}

TEST(InvokeRequest, MissingArgumentsAreAnEmptyObject) {
  const auto request = read_invoke_request(BodyKind::json, R"({"cmd":"engine_version"})", {});
  ASSERT_TRUE(request);
  EXPECT_EQ(std::get<json::Value>(request->payload), json::Value(json::Object{}));
}

TEST(InvokeRequest, RefusesBodiesOfAnotherShape) {
  for (const char* body :
       {"", "[]", "{", R"({"args":{}})", R"({"cmd":5})", R"("cmd")", "{\"cmd\":\"x\"} trailing"}) {
    EXPECT_FALSE(read_invoke_request(BodyKind::json, body, std::nullopt)) << body;
  }
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  EXPECT_FALSE(read_invoke_request(BodyKind::json, R"({"cmd":"x","args":)" + deep + "}", {}));
}

TEST(InvokeRequest, BytesGoToTheCommandNamedInTheHeader) {
  const auto request = read_invoke_request(BodyKind::bytes, std::string_view("\0\1", 2), "x");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->cmd, "x");
  EXPECT_EQ(std::get<Bytes>(request->payload), (Bytes{0, 1}));
  EXPECT_FALSE(read_invoke_request(BodyKind::bytes, "ab", std::nullopt));
  EXPECT_FALSE(read_invoke_request(BodyKind::bytes, "ab", ""));
}

TEST(InvokeRequest, BodyKindFollowsTheMediaType) {
  EXPECT_EQ(invoke_body_kind("application/json"), BodyKind::json);
  EXPECT_EQ(invoke_body_kind(" application/json ;charset=utf-8"), BodyKind::json);
  EXPECT_EQ(invoke_body_kind("APPLICATION/OCTET-STREAM"), BodyKind::bytes);
  EXPECT_EQ(invoke_body_kind("application/jsonx"), std::nullopt);
  EXPECT_EQ(invoke_body_kind("text/plain"), std::nullopt);
  EXPECT_EQ(invoke_body_kind(""), std::nullopt);
}

}  // namespace
}  // namespace kestrune
