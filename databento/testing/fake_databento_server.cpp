/*
 * Runs a FakeDatabento behind a cpp-httplib server on a loopback ephemeral port. Every GET and
 * POST, on any path, becomes a FakeRequest. The shared service answers it, and send writes the
 * answer back; an answer marked cut_connection sends only half its body. The constructor blocks
 * until the listening thread is running. The destructor stops and joins that thread before the
 * members are destroyed, because every handler holds a pointer to this.
 */
#include "databento/testing/fake_databento_server.hpp"

#include <httplib.h>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <utility>

namespace kestrune {
namespace {

// Enough threads for every request a test has in flight at once.
constexpr std::size_t kServerThreads = 64;

FakeRequest fake_request(const httplib::Request& request) {
  FakeRequest fake{
      request.method, request.path, request.get_header_value("Authorization"), request.body, {}};
  // Only this exact Content-Type fills form. A value with a charset parameter leaves form empty,
  // and the body stays available only as raw text.
  if (request.get_header_value("Content-Type") == "application/x-www-form-urlencoded") {
    httplib::Params params;
    httplib::detail::parse_query_text(request.body, params);
    for (auto& [name, value] : params) fake.form.emplace(name, value);
  }
  return fake;
}

void send(const FakeAnswer& answer, httplib::Response& response) {
  response.status = answer.status;
  if (!answer.cut_connection) {
    response.set_content(answer.body, answer.content_type.c_str());
    return;
  }
  // Half the body, then the connection closes short of the announced length.
  auto body = std::make_shared<std::string>(answer.body);
  // The provider announces the full size but writes only half, on its first call at offset 0, and
  // returns false on any later call. A 10-byte body therefore ends after 5 bytes, and the client
  // sees a short read.
  response.set_content_provider(body->size(), answer.content_type.c_str(),
                                [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                  if (offset > 0) return false;
                                  sink.write(body->data(), body->size() / 2);
                                  return true;
                                });
}

}  // namespace

struct FakeDatabentoServer::Running {
  httplib::Server server;
  std::thread thread;
};

FakeDatabentoServer::FakeDatabentoServer(FakeDatabentoOptions options)
    : service_(std::make_unique<FakeDatabento>(std::move(options))),
      running_(std::make_unique<Running>()) {
  httplib::Server& server = running_->server;
  server.set_tcp_nodelay(true);
  // The pool bounds how many requests are served at once; further work waits in the pool's queue.
  server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
    send(service_->answer(fake_request(request)), response);
  };
  server.Get(".*", handle);
  server.Post(".*", handle);
  // A port of 0 or less means binding failed, and the constructor throws rather than leave a
  // server with no URL.
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) throw std::runtime_error("the fake Databento service cannot bind 127.0.0.1");
  base_url_ = "http://127.0.0.1:" + std::to_string(port);
  running_->thread = std::thread([this] { running_->server.listen_after_bind(); });
  // stop() is a no-op until the server runs, so wait for that before anyone may stop it.
  while (!running_->server.is_running()) std::this_thread::yield();
}

// stop() makes listen_after_bind return so that join can finish; joining first would block
// forever.
FakeDatabentoServer::~FakeDatabentoServer() {
  running_->server.stop();
  running_->thread.join();
}

}  // namespace kestrune
