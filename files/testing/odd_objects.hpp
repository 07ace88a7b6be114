#pragma once
// Objects a test puts where the program expects a file of its own: what another process, a
// hand or an attacker may leave at that name.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestrune::testing {

inline void make_fifo(const std::filesystem::path& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// A bound Unix socket's file, left when the socket closes.
inline void make_socket(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.native().size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

struct OddObject {
  std::string name;
  std::function<void(const std::filesystem::path&)> put;
};

// Every object but a folder holding something: links point into `outside`, one at its file
// "victim", one at a name that does not exist there.
inline std::vector<OddObject> odd_objects(const std::filesystem::path& outside) {
  return {
      {"a FIFO", make_fifo},
      {"a socket", make_socket},
      {"a link to a file outside",
       [outside](const auto& p) { std::filesystem::create_symlink(outside / "victim", p); }},
      {"a dangling link",
       [outside](const auto& p) { std::filesystem::create_symlink(outside / "none", p); }},
      {"an empty folder", [](const auto& p) { std::filesystem::create_directory(p); }},
  };
}

}  // namespace kestrune::testing
