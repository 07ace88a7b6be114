#include "feed/testing/loopback_ports.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <tuple>
#include <utility>

namespace kestrune::testing {
namespace {

// A TCP socket bound to an ephemeral loopback port, and that port.
std::pair<int, std::uint16_t> bound_socket() {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) throw std::runtime_error("no socket for a loopback port");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(socket);
    throw std::runtime_error("no loopback port to bind");
  }
  return {socket, ntohs(address.sin_port)};
}

}  // namespace

RefusingPort::RefusingPort() {
  std::tie(socket_, port_) = bound_socket();
}

RefusingPort::~RefusingPort() {
  ::close(socket_);
}

HangUpPort::HangUpPort() {
  std::tie(socket_, port_) = bound_socket();
  if (::listen(socket_, 64) != 0) {
    ::close(socket_);
    throw std::runtime_error("cannot listen on a loopback port");
  }
  acceptor_ = std::thread([socket = socket_] {
    for (;;) {
      const int connection = ::accept(socket, nullptr, nullptr);
      if (connection < 0) return;  // shut down
      ::close(connection);
    }
  });
}

HangUpPort::~HangUpPort() {
  ::shutdown(socket_, SHUT_RDWR);
  acceptor_.join();
  ::close(socket_);
}

}  // namespace kestrune::testing
