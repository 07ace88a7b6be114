#include "feed/testing/loopback_server.hpp"

#include <sys/socket.h>

#include <stdexcept>

#include "engine/integer_text.hpp"

namespace kestrune::testing {
namespace {

constexpr std::size_t kWorkerThreads = 64;

void configure(httplib::Server& server) {
  server.set_tcp_nodelay(true);
  server.set_keep_alive_max_count(1'000'000);
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
}

}  // namespace

std::string RecordedRequest::header(std::string_view name) const {
  const auto found = headers.find(std::string(name));
  return found == headers.end() ? std::string() : found->second;
}

bool RecordedRequest::has_header(std::string_view name) const {
  return headers.contains(std::string(name));
}

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) {
  configure(*server_);
  keep_listening_socket();
}

LoopbackServer::LoopbackServer(const TlsFiles& tls)
    : server_(
          std::make_unique<httplib::SSLServer>(tls.certificate_file.c_str(), tls.key_file.c_str())),
      tls_(true) {
  if (!server_->is_valid()) throw std::runtime_error("the TLS server rejects its certificate");
  configure(*server_);
  keep_listening_socket();
}

void LoopbackServer::keep_listening_socket() {
  server_->set_socket_options([this](socket_t socket) {
    httplib::default_socket_options(socket);
    listening_socket_ = socket;
  });
}

LoopbackServer::~LoopbackServer() {
  stop();
}

LoopbackServer::Handler LoopbackServer::recording(Handler handler) {
  return [this, handler = std::move(handler)](const httplib::Request& request,
                                              httplib::Response& response) {
    {
      const std::lock_guard lock(record_lock_);
      record_.push_back({request.method, request.target, request.headers, request.body,
                         static_cast<std::uint16_t>(request.remote_port)});
    }
    handler(request, response);
  };
}

void LoopbackServer::get(const std::string& pattern, Handler handler) {
  server_->Get(pattern, recording(std::move(handler)));
}

void LoopbackServer::post(const std::string& pattern, Handler handler) {
  server_->Post(pattern, recording(std::move(handler)));
}

void LoopbackServer::start() {
  const int port = server_->bind_to_any_port("127.0.0.1");
  if (port <= 0) throw std::runtime_error("cannot bind a loopback port");
  port_ = static_cast<std::uint16_t>(port);
  // cpp-httplib listens with a backlog of 5. Connections made all at once beyond it lose their
  // SYNs, and their retries (1, 3, 7 s later) come all at once again: under a slow accept loop
  // some run out the client's 10 s connect limit. Listening again raises the backlog.
  if (::listen(listening_socket_, SOMAXCONN) != 0) {
    throw std::runtime_error("cannot widen the loopback server's backlog");
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() is a no-op until the accept loop runs.
  while (!server_->is_running()) std::this_thread::yield();
}

void LoopbackServer::stop() {
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

std::string LoopbackServer::url(std::string_view target) const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + integer_text(port_) +
         std::string(target);
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
  const std::lock_guard lock(record_lock_);
  return record_;
}

void Gate::open() {
  {
    const std::lock_guard lock(lock_);
    opened_ = true;
  }
  opened_changed_.notify_all();
}

void Gate::wait() {
  std::unique_lock lock(lock_);
  opened_changed_.wait(lock, [this] { return opened_; });
}

}  // namespace kestrune::testing
