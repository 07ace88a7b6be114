#pragma once
// A fake Databento service on the transport's loopback test server: 127.0.0.1, an ephemeral
// port, its own thread.

#include <memory>
#include <string>

#include "databento/testing/fake_databento.hpp"
#include "feed/testing/loopback_server.hpp"

namespace kestrune {

class FakeDatabentoServer {
 public:
  explicit FakeDatabentoServer(FakeDatabentoOptions options);
  FakeDatabentoServer(const FakeDatabentoServer&) = delete;
  FakeDatabentoServer& operator=(const FakeDatabentoServer&) = delete;

  // "http://127.0.0.1:PORT", without a trailing slash.
  const std::string& base_url() const { return base_url_; }
  FakeDatabento& service() { return *service_; }

 private:
  std::unique_ptr<FakeDatabento> service_;
  testing::LoopbackServer server_;  // stopped before the service goes
  std::string base_url_;
};

}  // namespace kestrune
