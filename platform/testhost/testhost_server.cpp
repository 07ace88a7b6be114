/*
 * Serves the test host over loopback HTTP with libsoup. An early handler applies the gate to each
 * request's headers and answers refusals at once, and the main handler returns the page, the
 * bridge script, other assets or a streamed call. An invoke request is parsed, opened as a paused
 * chunked NDJSON response, recorded as an Exchange under a rising number, then delivered as a
 * Call. Its responder and channels may fire on any thread, so they post each finished line to the
 * main queue, where write_line appends it and unpauses the message. The message's finished signal
 * removes the exchange and lets a waiting when_answers_written callback run.
 */
#include "platform/testhost/testhost_server.hpp"

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/bridge_messages.hpp"
#include "platform/bridge_script.hpp"
#include "platform/host_commands.hpp"
#include "platform/invoke_request.hpp"
#include "platform/response_headers.hpp"
#include "platform/testhost_page.hpp"

namespace kestrune {
namespace {

constexpr std::string_view kTokenHeader = "X-Kestrune-Token";
constexpr std::string_view kCommandHeader = "X-Kestrune-Command";

// The view points into libsoup's header storage, so it holds only while those headers stay
// unchanged.
std::optional<std::string_view> header(SoupMessageHeaders* headers, std::string_view name) {
  const char* value = soup_message_headers_get_one(headers, std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

void add_page_headers(SoupMessageHeaders* headers) {
  for (const HeaderLine& line : kPageResponseHeaders) {
    soup_message_headers_replace(headers, std::string(line.name).c_str(),
                                 std::string(line.value).c_str());
  }
}

// Sends a plain-text status reply with the page headers; an empty text uses the standard reason
// phrase, so 404 gives the body "Not Found" plus a newline.
void answer_status(SoupServerMessage* message, unsigned status, std::string_view text) {
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  add_page_headers(headers);
  // A 405 names the methods the gate accepts for that path: POST on /__invoke, GET and HEAD
  // elsewhere.
  if (status == 405) {
    const bool invoke =
        std::string_view(g_uri_get_path(soup_server_message_get_uri(message))) == kInvokePath;
    soup_message_headers_replace(headers, "Allow", invoke ? "POST" : "GET, HEAD");
  }
  std::string body(text.empty() ? soup_status_get_phrase(status) : text);
  body += '\n';
  soup_server_message_set_status(message, status, nullptr);
  soup_server_message_set_response(message, "text/plain; charset=utf-8", SOUP_MEMORY_COPY,
                                   body.data(), body.size());
}

// 24 bytes hold the 20 digits of the largest 64-bit value, so to_chars cannot run out of room;
// 8080 gives "8080".
std::string decimal(std::uint64_t n) {
  char digits[24];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

}  // namespace

// The page assets must hold /index.html, because its find result is dereferenced directly; the
// stored copy carries the bridge script tag.
TesthostServer::TesthostServer(AppState& state, MainQueue& queue, BlockingPool& pool,
                               std::vector<CommandEntry> host_commands, const PageAssets& assets,
                               std::string token)
    : state_(state),
      queue_(queue),
      pool_(pool),
      host_commands_(std::move(host_commands)),
      index_html_(with_bridge_tag(assets.find("/index.html")->body)),
      bridge_script_(testhost_bridge_script()),
      assets_(assets),
      token_(std::move(token)) {}

std::expected<std::string, std::string> TesthostServer::listen(std::uint16_t port) {
  server_ = adopt(static_cast<SoupServer*>(g_object_new(SOUP_TYPE_SERVER, nullptr)));
  soup_server_add_early_handler(server_.get(), nullptr, early_handler, this, nullptr);
  soup_server_add_handler(server_.get(), nullptr, handler, this, nullptr);
  auto address = adopt(g_inet_socket_address_new_from_string("127.0.0.1", port));
  GError* error = nullptr;
  if (!soup_server_listen(server_.get(), address.get(), SoupServerListenOptions{}, &error)) {
    std::string reason = "cannot listen on 127.0.0.1:" + decimal(port) + ": " + error->message;
    g_error_free(error);
    return std::unexpected(reason);
  }
  // With port 0 the system chooses; the real port is read back from the server's URIs so the
  // gate's Host and Origin match what clients actually reach.
  GSList* uris = soup_server_get_uris(server_.get());
  const int bound = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : -1;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  if (bound <= 0) return std::unexpected("the listening port is unknown");
  const std::string host = "127.0.0.1:" + decimal(static_cast<std::uint64_t>(bound));
  gate_ = TesthostGate{host, "http://" + host, token_};
  // The token rides in the URL fragment, which browsers do not send to the server.
  return "http://" + host + "/#token=" + token_;
}

// Decided on the headers alone, so a refused request's body is never kept.
void TesthostServer::early_handler(SoupServer*, SoupServerMessage* message, const char* path,
                                   GHashTable*, gpointer self) {
  auto& server = *static_cast<TesthostServer*>(self);
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
  RequestHead head{
      .method = soup_server_message_get_method(message),
      .path = path,
      .host = header(headers, "Host"),
      .origin = header(headers, "Origin"),
      .token = header(headers, kTokenHeader),
      .content_type = header(headers, "Content-Type"),
      .content_length = std::nullopt,
  };
  // Only a Content-Length body gets a length; a chunked one leaves it empty, which the gate turns
  // into 411 for invoke.
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
    head.content_length =
        static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
  }
  const unsigned status = gate_status(server.gate_, head);
  if (status == 0) return;
  // Stops libsoup from keeping the refused body, and Connection: close ends the connection after
  // the reply so unread body bytes are not read as a next request.
  soup_message_body_set_accumulate(soup_server_message_get_request_body(message), FALSE);
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection",
                               "close");
  answer_status(message, status, {});
}

void TesthostServer::handler(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                             gpointer self) {
  auto& server = *static_cast<TesthostServer*>(self);
  if (std::string_view(path) == kInvokePath) {
    server.invoke(message);
  } else {
    server.serve_file(message, path);
  }
}

void TesthostServer::serve_file(SoupServerMessage* message, const char* path) {
  const std::string_view wanted(path);
  std::string_view mime;
  std::string_view body;
  // Both page paths serve the copy with the bridge tag rather than the raw asset.
  if (wanted == "/" || wanted == "/index.html") {
    mime = "text/html; charset=utf-8";
    body = index_html_;
  } else if (wanted == kBridgeScriptPath) {
    mime = "text/javascript; charset=utf-8";
    body = bridge_script_;
  } else if (const ServedFile* file = assets_.find(wanted)) {
    mime = file->mime;
    body = file->body;
  } else {
    answer_status(message, 404, {});
    return;
  }
  add_page_headers(soup_server_message_get_response_headers(message));
  soup_server_message_set_status(message, 200, nullptr);
  // Everything served lives as long as the server.
  soup_server_message_set_response(message, std::string(mime).c_str(), SOUP_MEMORY_STATIC,
                                   body.data(), body.size());
}

void TesthostServer::invoke(SoupServerMessage* message) {
  SoupMessageHeaders* request_headers = soup_server_message_get_request_headers(message);
  GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(message));
  gsize size = 0;
  // An empty body can give no data pointer; it is then read as an empty text.
  const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
  const std::optional<BodyKind> kind =
      invoke_body_kind(header(request_headers, "Content-Type").value_or(""));
  std::expected<InvokeRequest, std::string> request =
      read_invoke_request(kind.value_or(BodyKind::json), std::string_view(data ? data : "", size),
                          header(request_headers, kCommandHeader));
  g_bytes_unref(body);
  if (!request) {
    answer_status(message, 400, request.error());
    return;
  }

  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  add_page_headers(headers);
  soup_message_headers_set_content_type(headers, "application/x-ndjson", nullptr);
  // Chunked encoding lets each line go out on its own before the answer completes the body.
  soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
  soup_server_message_set_status(message, 200, nullptr);
  const std::uint64_t exchange = next_exchange_++;
  // The retained reference keeps the message alive until its finished signal erases the entry.
  exchanges_.emplace(exchange, Exchange{retain(message)});
  g_signal_connect(message, "finished", G_CALLBACK(exchange_finished), this);
  // Paused, the message is not answered when the handler returns; write_line unpauses it after
  // each line.
  soup_server_message_pause(message);
  deliver_call(host_commands_, state_, queue_, pool_,
               make_call(exchange, std::move(request->cmd), std::move(request->payload)));
}

// The client went away or the answer is complete: later lines for it are dropped.
void TesthostServer::exchange_finished(SoupServerMessage* message, gpointer self) {
  auto& server = *static_cast<TesthostServer*>(self);
  std::erase_if(server.exchanges_,
                [message](const auto& entry) { return entry.second.message.get() == message; });
  server.call_when_written();
}

void TesthostServer::when_answers_written(std::move_only_function<void()> then) {
  when_written_ = std::move(then);
  call_when_written();
}

// Waits only on exchanges whose last line is written but not yet sent; unanswered calls do not
// block. With {1: unanswered, 2: answered} it returns, and once 2 finishes it runs. The callback
// is cleared before it runs, so it runs once.
void TesthostServer::call_when_written() {
  if (!when_written_) return;
  for (const auto& [exchange, open] : exchanges_) {
    if (open.answered) return;
  }
  std::exchange(when_written_, nullptr)();
}

Call TesthostServer::make_call(std::uint64_t exchange, std::string name, Payload payload) {
  // The responder may run on a pool thread, so only the serialized line crosses to the main queue,
  // the one place exchanges_ is touched.
  Responder responder([this, exchange](Answer answer) {
    queue_.post_to_main(
        [this, exchange, line = answer_json(answer)] { write_line(exchange, line, true); });
  });
  // Builds a Channel only when the value is a channel reference; its sends write non-final lines
  // to the same exchange.
  auto channel_from = [this, exchange](const json::Value& value) -> std::optional<Channel> {
    const std::optional<std::uint64_t> channel = channel_reference_id(value);
    if (!channel) return std::nullopt;
    return Channel(*channel, [this, exchange, channel = *channel](std::string text) {
      queue_.post_to_main([this, exchange, line = channel_message_json(channel, text)] {
        write_line(exchange, line, false);
      });
    });
  };
  return Call{std::move(name), std::move(payload), std::move(responder), std::move(channel_from)};
}

void TesthostServer::write_line(std::uint64_t exchange, const std::string& line, bool last) {
  const auto it = exchanges_.find(exchange);
  // Lines for an exchange that is gone or already answered are dropped, so a second answer or a
  // late channel message writes nothing.
  if (it == exchanges_.end() || it->second.answered) return;
  SoupServerMessage* message = it->second.message.get();
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  const std::string text = line + '\n';
  soup_message_body_append(body, SOUP_MEMORY_COPY, text.data(), text.size());
  if (last) soup_message_body_complete(body);
  // Kept until "finished", so a restart can wait for its answer to be sent.
  if (last) it->second.answered = true;
  soup_server_message_unpause(message);
}

}  // namespace kestrune
