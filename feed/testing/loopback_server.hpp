#pragma once
// A scripted HTTP server on 127.0.0.1 for tests and fake services: an ephemeral port, its own
// thread, TCP_NODELAY, enough worker threads for many requests in flight, keep-alive without a
// request cap, and a record of every request its handlers saw.

#include <httplib.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kestrune::testing {

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  httplib::Headers headers;
  std::string body;
  std::uint16_t client_port = 0;

  // The value of a header, empty when absent.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

struct TlsFiles {
  std::string certificate_file;
  std::string key_file;
};

class LoopbackServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  LoopbackServer();
  explicit LoopbackServer(const TlsFiles& tls);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Before start(): handlers whose requests are recorded.
  void get(const std::string& pattern, Handler handler);
  void post(const std::string& pattern, Handler handler);
  // Anything else cpp-httplib offers; requests handled here are not recorded.
  httplib::Server& server() { return *server_; }

  // Binds 127.0.0.1 on an ephemeral port and serves on its own thread.
  void start();
  // Stops serving and waits for the thread; handlers still blocked must be released first.
  void stop();

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT" (https for TLS) followed by `target`.
  std::string url(std::string_view target) const;
  std::vector<RecordedRequest> requests() const;

 private:
  Handler recording(Handler handler);
  // Notes the socket cpp-httplib listens on, so start() can widen its backlog.
  void keep_listening_socket();

  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  socket_t listening_socket_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex record_lock_;
  std::vector<RecordedRequest> record_;
};

// A door a handler waits at until the test opens it: stalls without sleeping.
class Gate {
 public:
  void open();
  void wait();

 private:
  std::mutex lock_;
  std::condition_variable opened_changed_;
  bool opened_ = false;
};

// Opens its gate when it goes out of scope: declared after the server, it releases blocked
// handlers before the server stops, even when a test ends early.
class OpenAtExit {
 public:
  explicit OpenAtExit(Gate& gate) : gate_(gate) {}
  ~OpenAtExit() { gate_.open(); }
  OpenAtExit(const OpenAtExit&) = delete;
  OpenAtExit& operator=(const OpenAtExit&) = delete;

 private:
  Gate& gate_;
};

}  // namespace kestrune::testing
