#include "platform/window/window_bridge.hpp"

#include <optional>
#include <utility>

#include "platform/bridge_messages.hpp"
#include "platform/bridge_script.hpp"
#include "platform/host_commands.hpp"
#include "platform/window/page_scheme.hpp"

namespace kestrune {

void WindowBridge::attach(WebKitWebView* view, WebKitUserContentManager* manager) {
  view_ = view;
  const std::string script = window_bridge_script(key_);
  const std::string page_pattern = std::string(kPageOrigin) + "/*";
  const char* const allowed[] = {page_pattern.c_str(), nullptr};
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);

  g_signal_connect(manager, "script-message-received::kestrune", G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler(manager, "kestrune");
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
}

void WindowBridge::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer self) {
  auto& bridge = *static_cast<WindowBridge*>(self);
  const char* url = webkit_web_view_get_uri(bridge.view_);
  if (url == nullptr || !is_page_url(url)) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  bridge.receive(text);
  g_free(text);
}

void WindowBridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& bridge = *static_cast<WindowBridge*>(self);
  ++bridge.page_;
  bridge.outbound_.clear();
}

// A message without the key, or of another shape, is not from our bridge: it gets no answer.
void WindowBridge::receive(std::string_view text) {
  std::expected<WindowCall, std::string> call = read_window_call(text, key_);
  if (!call) return;
  deliver_call(core_.host_commands, core_.state, core_.queue, core_.pool,
               make_call(call->id, std::move(call->cmd), std::move(call->args)));
}

Call WindowBridge::make_call(std::uint64_t id, std::string name, json::Value args) {
  const std::uint64_t page = page_;
  Responder responder([this, page, id](Answer answer) {
    core_.queue.post_to_main([this, page, message = answer_json(id, answer)]() mutable {
      send_to_page(page, std::move(message));
    });
  });
  auto channel_from = [this, page](const json::Value& value) -> std::optional<Channel> {
    const std::optional<std::uint64_t> channel = channel_reference_id(value);
    if (!channel) return std::nullopt;
    return Channel(*channel, [this, page, channel = *channel](std::string text) {
      core_.queue.post_to_main(
          [this, page, message = channel_message_json(channel, text)]() mutable {
            send_to_page(page, std::move(message));
          });
    });
  };
  return Call{std::move(name), std::move(args), std::move(responder), std::move(channel_from)};
}

void WindowBridge::send_to_page(std::uint64_t page, std::string message) {
  if (page != page_) return;
  outbound_.push_back(std::move(message));
  if (flush_posted_) return;
  flush_posted_ = true;
  core_.queue.post_to_main([this] { flush(); });
}

void WindowBridge::flush() {
  flush_posted_ = false;
  if (outbound_.empty()) return;
  std::string batch = "[";
  for (const std::string& message : outbound_) {
    if (batch.size() > 1) batch += ',';
    batch += message;
  }
  batch += ']';
  outbound_.clear();
  // GVariant strings must be UTF-8; a stray byte becomes U+FFFD rather than losing the batch.
  if (!g_utf8_validate(batch.data(), static_cast<gssize>(batch.size()), nullptr)) {
    char* valid = g_utf8_make_valid(batch.data(), static_cast<gssize>(batch.size()));
    batch = valid;
    g_free(valid);
  }
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert_value(&arguments, "batch", g_variant_new_string(batch.c_str()));
  webkit_web_view_call_async_javascript_function(view_, "window.__kestruneDeliver(batch);", -1,
                                                 g_variant_dict_end(&arguments), nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
}

}  // namespace kestrune
