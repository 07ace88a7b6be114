#pragma once
// A fake Databento service on 127.0.0.1, on an ephemeral port, served by its own thread.

#include <memory>
#include <string>

#include "databento/testing/fake_databento.hpp"

namespace kestrune {

class FakeDatabentoServer {
 public:
  explicit FakeDatabentoServer(FakeDatabentoOptions options);
  ~FakeDatabentoServer();
  FakeDatabentoServer(const FakeDatabentoServer&) = delete;
  FakeDatabentoServer& operator=(const FakeDatabentoServer&) = delete;

  // "http://127.0.0.1:PORT", without a trailing slash.
  const std::string& base_url() const { return base_url_; }
  FakeDatabento& service() { return *service_; }

 private:
  struct Running;
  std::unique_ptr<FakeDatabento> service_;
  std::unique_ptr<Running> running_;
  std::string base_url_;
};

}  // namespace kestrune
