/*
 * Serves the page's files to WebKit from memory under a custom URI scheme, which is registered as
 * secure and CORS-enabled. serve looks a request's path up in PageAssets only when the whole URI
 * lies under kPageOrigin. It answers with the file's bytes, status 200, the file's MIME type and
 * the shared page headers, or fails the request as not found.
 */
#include "platform/window/page_scheme.hpp"

#include <string>

#include "platform/gobject_ref.hpp"
#include "platform/response_headers.hpp"

namespace kestrune {
namespace {

void refuse(WebKitURISchemeRequest* request, const char* reason) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, reason);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& assets = *static_cast<const PageAssets*>(data);
  const ServedFile* file = nullptr;
  // A URI under the same scheme but with any other origin never reaches the asset lookup, so it is
  // refused.
  if (is_page_url(webkit_uri_scheme_request_get_uri(request))) {
    file = assets.find(webkit_uri_scheme_request_get_path(request));
  }
  if (file == nullptr) {
    refuse(request, "no such page file");
    return;
  }
  // The bytes live as long as the assets, which outlive every request.
  auto stream = adopt(g_memory_input_stream_new_from_data(
      file->body.data(), static_cast<gssize>(file->body.size()), nullptr));
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), file->body.size()));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), file->mime.c_str());
  // webkit_uri_scheme_response_set_http_headers takes ownership of these headers, so they are not
  // freed here.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const HeaderLine& header : kPageResponseHeaders) {
    soup_message_headers_append(headers, std::string(header.name).c_str(),
                                std::string(header.value).c_str());
  }
  soup_message_headers_set_content_type(headers, file->mime.c_str(), nullptr);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

bool is_page_url(std::string_view url) {
  return url.starts_with(kPageOrigin) && url.substr(kPageOrigin.size()).starts_with('/');
}

void register_page_scheme(WebKitWebContext* context, const PageAssets& assets) {
  const std::string scheme(kPageScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // The assets go to WebKit as a pointer with no destroy notify, so they must outlive every
  // request on the context.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve,
                                         const_cast<PageAssets*>(&assets), nullptr);
}

}  // namespace kestrune
