#pragma once
// A throw-away certificate authority and a server certificate it signed for 127.0.0.1 and
// localhost, written as PEM files into a fresh temporary folder that goes with the object.

#include <filesystem>
#include <string>

#include "feed/testing/loopback_server.hpp"

namespace kestrune::testing {

class TestCertificates {
 public:
  TestCertificates();
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  // The authority's certificate: what a client trusts.
  std::string ca_file() const { return (folder_ / "ca.pem").string(); }
  TlsFiles server_files() const {
    return {(folder_ / "server.pem").string(), (folder_ / "server-key.pem").string()};
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace kestrune::testing
