#pragma once
// Loopback ports that fail the way a missing or broken service does: one that refuses every
// connection, and one that accepts every connection and closes it before answering.

#include <cstdint>
#include <thread>

namespace kestrune::testing {

// Bound, never listening, held until destroyed: connections are refused.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  int socket_ = -1;
  std::uint16_t port_ = 0;
};

// Accepts and closes at once until destroyed: the client reads an empty reply.
class HangUpPort {
 public:
  HangUpPort();
  ~HangUpPort();
  HangUpPort(const HangUpPort&) = delete;
  HangUpPort& operator=(const HangUpPort&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  int socket_ = -1;
  std::uint16_t port_ = 0;
  std::thread acceptor_;
};

}  // namespace kestrune::testing
