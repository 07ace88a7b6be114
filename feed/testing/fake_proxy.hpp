#pragma once
// A fake HTTP proxy on 127.0.0.1 that records the head of every request it gets. A plain
// request (absolute-form target) is answered 200 with the body "through the proxy"; a CONNECT is
// refused with 403, so nothing ever leaves the machine.

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrune::testing {

struct ProxiedRequest {
  std::string request_line;  // "GET http://host/path HTTP/1.1"
  std::string head;          // the header lines as received
};

class FakeProxy {
 public:
  FakeProxy();  // listening on an ephemeral port, serving on its own thread
  ~FakeProxy();
  FakeProxy(const FakeProxy&) = delete;
  FakeProxy& operator=(const FakeProxy&) = delete;

  std::uint16_t port() const { return port_; }
  std::vector<ProxiedRequest> requests() const;

 private:
  void serve();
  void answer(int connection);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex record_lock_;
  std::vector<ProxiedRequest> record_;
};

}  // namespace kestrune::testing
