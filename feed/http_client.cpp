#include "feed/http_client.hpp"

#include <curl/curl.h>

#include <map>
#include <mutex>

#include "feed/content_decoding.hpp"
#include "feed/curl_share.hpp"
#include "feed/http_failure_cause.hpp"
#include "feed/http_transfer.hpp"
#include "feed/proxy_route.hpp"

namespace kestrune {

// Outside the unnamed namespace: HttpClientState, which the header names, holds these.

// What the handles of all agents of a client share; outlives every handle.
struct CurlCommon {
  CurlShare share;
  curl_slist* resolve = nullptr;
  CurlCommon() = default;
  CurlCommon(const CurlCommon&) = delete;
  CurlCommon& operator=(const CurlCommon&) = delete;
  ~CurlCommon() { curl_slist_free_all(resolve); }
};

// The handles of one route, each with the route's settings and its connection.
class HttpAgent {
 public:
  HttpAgent(std::shared_ptr<const CurlCommon> common, TransferSettings settings)
      : common_(std::move(common)), settings_(std::move(settings)) {}

  std::unique_ptr<HttpTransfer> acquire() {
    {
      const std::lock_guard lock(idle_lock_);
      if (!idle_.empty()) {
        auto transfer = std::move(idle_.back());
        idle_.pop_back();
        return transfer;
      }
    }
    return std::make_unique<HttpTransfer>(settings_);
  }

  void release(std::unique_ptr<HttpTransfer> transfer) {
    transfer->finish();
    const std::lock_guard lock(idle_lock_);
    idle_.push_back(std::move(transfer));
  }

  std::chrono::milliseconds head_limit() const { return settings_.head_limit; }

 private:
  std::shared_ptr<const CurlCommon> common_;  // first: destroyed after the handles
  TransferSettings settings_;
  std::mutex idle_lock_;
  std::vector<std::unique_ptr<HttpTransfer>> idle_;
};

struct HttpClientState {
  HttpClientOptions options;
  std::optional<EnvironmentProxy> env_proxy;
  std::shared_ptr<CurlCommon> common = std::make_shared<CurlCommon>();
  std::mutex agents_lock;
  std::map<std::optional<std::string>, std::shared_ptr<HttpAgent>> agents;
};

namespace {

// The body of an answer: reads its transfer, and hands the transfer back to its agent when the
// body is dropped, read or not.
class TransferBody final : public BodySource {
 public:
  TransferBody(std::shared_ptr<HttpAgent> agent, std::unique_ptr<HttpTransfer> transfer)
      : agent_(std::move(agent)), transfer_(std::move(transfer)) {}
  ~TransferBody() override { agent_->release(std::move(transfer_)); }

  std::expected<std::size_t, std::string> read(std::span<char> into) override {
    return transfer_->read(into);
  }

 private:
  std::shared_ptr<HttpAgent> agent_;
  std::unique_ptr<HttpTransfer> transfer_;
};

struct AgentChoice {
  std::optional<std::string> key;
  std::string proxy;
  std::string no_proxy = "*";
  bool loopback = false;
};

// A system proxy whose URL libcurl would refuse, or whose host holds user information, is not
// used: the request goes out directly.
bool usable_system_proxy(const ProxyAddress& address, const std::string& url) {
  return address.host.find('@') == std::string::npos && is_acceptable_proxy_url(url);
}

AgentChoice agent_choice(const ProxyRoute& route, const HttpClientState& state) {
  switch (route.kind) {
    case ProxyRouteKind::loopback:
      return {"loopback", "", "*", true};
    case ProxyRouteKind::environment:
      return {"environment", state.env_proxy->url, state.env_proxy->no_proxy};
    case ProxyRouteKind::system: {
      std::string url = proxy_url(*route.system_address);
      if (usable_system_proxy(*route.system_address, url)) return {url, url, ""};
      break;
    }
    case ProxyRouteKind::direct:
    case ProxyRouteKind::auto_config:
      break;
  }
  return {};
}

std::shared_ptr<HttpAgent> agent_for(HttpClientState& state, const AgentChoice& choice) {
  const std::lock_guard lock(state.agents_lock);
  auto& agent = state.agents[choice.key];
  if (!agent) {
    TransferSettings settings;
    settings.proxy = choice.proxy;
    settings.no_proxy = choice.no_proxy;
    settings.connect_limit = state.options.connect_limit;
    settings.head_limit =
        choice.loopback ? state.options.loopback_head_limit : state.options.remote_head_limit;
    settings.body_limit = state.options.body_limit;
    settings.ca_file = state.options.ca_file;
    settings.resolve = state.common->resolve;
    settings.share = state.common->share.handle();
    agent = std::make_shared<HttpAgent>(state.common, std::move(settings));
  }
  return agent;
}

}  // namespace

HttpClient::HttpClient(std::unique_ptr<HttpClientState> state) : state_(std::move(state)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

HttpClient new_http_client(HttpClientOptions options) {
  static std::once_flag curl_ready;
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  auto state = std::make_unique<HttpClientState>();
  state->env_proxy = read_environment_proxy(options.environment);
  for (const std::string& name : options.loopback_names) {
    const std::string entry = name + ":127.0.0.1";
    state->common->resolve = curl_slist_append(state->common->resolve, entry.c_str());
  }
  state->options = std::move(options);
  return HttpClient(std::move(state));
}

std::expected<HttpResponse, HttpFailure> send_http_request(const HttpClient& client,
                                                           HttpRequest request) {
  HttpClientState& state = *client.state_;
  const ProxyRoute route =
      choose_proxy_route(request.url, state.env_proxy.has_value(), state.options.system_proxy);
  const std::shared_ptr<HttpAgent> agent = agent_for(state, agent_choice(route, state));
  std::unique_ptr<HttpTransfer> transfer = agent->acquire();
  const auto status = transfer->begin(request);
  if (!status) {
    agent->release(std::move(transfer));
    return std::unexpected(
        HttpFailure{std::move(request.url), route_failure_cause(status.error(), route)});
  }
  const std::string encoding = transfer->content_encoding();
  auto body = decoded_body(std::make_unique<TransferBody>(agent, std::move(transfer)), encoding);
  if (!body) return std::unexpected(HttpFailure{std::move(request.url), body.error(), true});
  return HttpResponse{std::move(request.url), *status, std::move(*body), state.options.body_limits};
}

std::vector<HttpAgentView> http_agents(const HttpClient& client) {
  HttpClientState& state = *client.state_;
  const std::lock_guard lock(state.agents_lock);
  std::vector<HttpAgentView> views;
  for (const auto& [key, agent] : state.agents) views.push_back({key, agent->head_limit()});
  return views;
}

}  // namespace kestrune
