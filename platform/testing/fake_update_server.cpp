#include "platform/testing/fake_update_server.hpp"

#include <httplib.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "json/write.hpp"
#include "platform/testing/minisign_signer.hpp"

namespace kestrune::testing {
namespace {

constexpr std::array<std::pair<std::string_view, UpdateFault>, 18> kFaultNames = {{
    {"none", UpdateFault::none},
    {"manifest-500", UpdateFault::manifest_500},
    {"malformed-manifest", UpdateFault::malformed_manifest},
    {"oversize-manifest", UpdateFault::oversize_manifest},
    {"other-key", UpdateFault::other_key},
    {"legacy-signature", UpdateFault::legacy_signature},
    {"bad-signature", UpdateFault::bad_signature},
    {"changed-byte", UpdateFault::changed_byte},
    {"trusted-comment", UpdateFault::trusted_comment},
    {"payload-404", UpdateFault::payload_404},
    {"payload-500", UpdateFault::payload_500},
    {"truncated", UpdateFault::truncated},
    {"short-length", UpdateFault::short_length},
    {"no-length", UpdateFault::no_length},
    {"redirect", UpdateFault::redirect},
    {"redirect-loop", UpdateFault::redirect_loop},
    {"redirect-file", UpdateFault::redirect_file},
    {"stalled", UpdateFault::stalled},
}};

constexpr std::string_view kTrustedComment = "timestamp:1767225600\tfile:kestrune\thashed";
constexpr std::size_t kPiece = 64 * 1024;

std::string signature_file(const MinisignKeyPair& keys, const std::string& payload,
                           UpdateFault fault) {
  switch (fault) {
    case UpdateFault::other_key:
      return minisign_signature_file(make_minisign_key_pair(), payload, kTrustedComment);
    case UpdateFault::legacy_signature:
      return minisign_signature_file(keys, payload, kTrustedComment, SignatureKind::legacy);
    case UpdateFault::bad_signature:
      return minisign_signature_file(keys, payload + "?", kTrustedComment);
    case UpdateFault::trusted_comment: {
      std::string file = minisign_signature_file(keys, payload, kTrustedComment);
      const std::size_t at = file.find("file:kestrune");
      file.replace(at, 13, "file:kestrunf");
      return file;
    }
    default:
      return minisign_signature_file(keys, payload, kTrustedComment);
  }
}

// The payload sent in pieces, up to `length` bytes of `bytes` (or stopping at `cut`).
httplib::ContentProviderWithoutLength pieces(const std::string& bytes, std::size_t cut) {
  return [&bytes, cut](std::size_t offset, httplib::DataSink& sink) {
    if (offset >= cut) {
      sink.done();
      return true;
    }
    sink.write(bytes.data() + offset, std::min(kPiece, cut - offset));
    return true;
  };
}

}  // namespace

std::optional<UpdateFault> update_fault_named(std::string_view name) {
  for (const auto& [word, fault] : kFaultNames) {
    if (word == name) return fault;
  }
  return std::nullopt;
}

struct FakeUpdateServer::Impl {
  FakeUpdateOptions options;
  MinisignKeyPair keys = make_minisign_key_pair();
  std::string public_key = base64_text(minisign_public_key_file(keys));
  std::string served;     // the payload as served
  std::string signature;  // base64 of the signature file the manifest carries
  httplib::Server server;
  int port = 0;
  std::thread thread;
  // Releases a stalled payload when the server stops.
  std::mutex stop_lock;
  std::condition_variable stop_signal;
  bool stopping = false;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

  std::string payload_path() const {
    switch (options.fault) {
      case UpdateFault::redirect:
        return "/hop/1";
      case UpdateFault::redirect_loop:
        return "/loop";
      case UpdateFault::redirect_file:
        return "/elsewhere";
      default:
        return "/payload";
    }
  }

  std::string manifest() const {
    std::string text;
    json::Writer writer(text);
    writer.begin_object();
    writer.member("version", options.version);
    writer.member("notes", options.fault == UpdateFault::oversize_manifest
                               ? std::string((1 << 20) + 1, 'n')
                               : std::string("Fixes and improvements."));
    writer.member("pub_date", "2026-01-01T00:00:00Z");
    writer.key("platforms");
    writer.begin_object();
    writer.key("linux-x86_64");
    writer.begin_object();
    writer.member("url", base() + payload_path());
    writer.member("signature", signature);
    writer.end_object();
    writer.end_object();
    writer.end_object();
    if (options.fault == UpdateFault::malformed_manifest) text.resize(text.size() / 2);
    return text;
  }

  void serve_payload(httplib::Response& response) {
    const std::string type = "application/octet-stream";
    switch (options.fault) {
      case UpdateFault::payload_404:
        response.status = 404;
        response.set_content("not found", "text/plain");
        return;
      case UpdateFault::payload_500:
        response.status = 500;
        response.set_content("internal error", "text/plain");
        return;
      case UpdateFault::no_length:
        response.set_chunked_content_provider(type, pieces(served, served.size()));
        return;
      case UpdateFault::truncated: {
        const std::size_t half = served.size() / 2;
        response.set_content_provider(
            served.size(), type,
            [this, half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
              if (offset >= half) return false;  // drops the connection
              sink.write(served.data() + offset, std::min(kPiece, half - offset));
              return true;
            });
        return;
      }
      case UpdateFault::stalled: {
        const std::size_t half = served.size() / 2;
        response.set_content_provider(
            served.size(), type,
            [this, half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
              if (offset < half) {
                sink.write(served.data() + offset, std::min(kPiece, half - offset));
                return true;
              }
              std::unique_lock guard(stop_lock);
              stop_signal.wait(guard, [this] { return stopping; });
              return false;
            });
        return;
      }
      default: {
        const std::size_t length =
            options.fault == UpdateFault::short_length ? served.size() - 1 : served.size();
        response.set_content_provider(
            length, type, [this](std::size_t offset, std::size_t left, httplib::DataSink& sink) {
              sink.write(served.data() + offset, std::min(kPiece, left));
              return true;
            });
        return;
      }
    }
  }

  void route() {
    server.Get("/updates/latest.json",
               [this](const httplib::Request&, httplib::Response& response) {
                 if (options.fault == UpdateFault::manifest_500) {
                   response.status = 500;
                   response.set_content("internal error", "text/plain");
                   return;
                 }
                 response.set_content(manifest(), "application/json");
               });
    server.Get("/payload", [this](const httplib::Request&, httplib::Response& response) {
      serve_payload(response);
    });
    server.Get("/hop/1", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/hop/2", 302);
    });
    server.Get("/hop/2", [this](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(base() + "/payload", 307);
    });
    server.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/loop", 302);
    });
    server.Get("/elsewhere", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("file:///etc/passwd", 302);
    });
  }
};

FakeUpdateServer::FakeUpdateServer(FakeUpdateOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->served = impl_->options.payload;
  if (impl_->options.fault == UpdateFault::changed_byte && !impl_->served.empty()) {
    impl_->served[impl_->served.size() / 2] ^= 0x01;
  }
  impl_->signature =
      base64_text(signature_file(impl_->keys, impl_->options.payload, impl_->options.fault));
  impl_->server.set_tcp_nodelay(true);
  impl_->route();
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("the fake update server cannot listen");
  impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
  // stop() does nothing to a server whose loop has not started yet, so the destructor would
  // wait for ever: return only once it runs. Connections queue on the bound socket meanwhile.
  while (!impl_->server.is_running()) std::this_thread::yield();
}

FakeUpdateServer::~FakeUpdateServer() {
  {
    std::lock_guard guard(impl_->stop_lock);
    impl_->stopping = true;
  }
  impl_->stop_signal.notify_all();
  impl_->server.stop();
  impl_->thread.join();
}

std::string FakeUpdateServer::manifest_url() const {
  return impl_->base() + "/updates/latest.json";
}

const std::string& FakeUpdateServer::public_key() const {
  return impl_->public_key;
}

std::string FakeUpdateServer::payload_url() const {
  return impl_->base() + impl_->payload_path();
}

}  // namespace kestrune::testing
