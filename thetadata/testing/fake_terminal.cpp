/*
 * A fake Terminal built from two loopback HTTP servers. Each server routes every GET through
 * handle, which counts requests in flight, takes the first unspent scripted rule that matches,
 * optionally waits at the rule's gate and sleeps for its delay, and then writes the rule's reply
 * or the server's normal answer. FakeTerminal gives the v3 server v3_answer and the v2 server
 * v2_answer. These validate queries, build pages from the generated market, and can keep 200
 * replies by target. A paged v2 quote answer stores its later pages in v2_pages_ and serves them
 * under /v2/page/{n}. Each server's lock_ guards its rules and counters. FakeTerminal's lock_
 * guards its kept replies and stored pages, which handlers running at the same time share.
 */
#include "thetadata/testing/fake_terminal.hpp"

#include <algorithm>
#include <charconv>
#include <span>
#include <thread>
#include <utility>

#include "engine/integer_text.hpp"

namespace kestrune::testing {
namespace {

constexpr std::string_view kPageType = "application/json; charset=utf-8";
// Small answers go out typed so that cpp-httplib may compress them: the client's decoding
// path stays covered.
constexpr std::string_view kSmallType = "application/json";

// Status 200 and never cut. The type defaults to kPageType.
FakeReply json_reply(std::string body, std::string_view type = kPageType) {
  return {200, std::move(body), std::string(type), false};
}

FakeReply no_data() {
  return {472, "No data for the specified timeframe & contract.", "text/plain", false};
}

FakeReply invalid_params(std::string text) {
  return {473, std::move(text), "text/plain", false};
}

FakeReply no_endpoint(const std::string& path) {
  return {404, "No endpoint " + path, "text/plain", false};
}

// A cut reply announces the full length but writes only half on the first call. For a 10-byte
// body, 10 is announced and 5 bytes go out. The next call, at a nonzero offset, returns false and
// ends the response short. The shared_ptr keeps the body alive for the provider after the reply is
// gone.
void write_reply(const FakeReply& reply, httplib::Response& response) {
  response.status = reply.status;
  if (!reply.cut) {
    response.set_content(reply.body, reply.content_type.c_str());
    return;
  }
  auto body = std::make_shared<const std::string>(reply.body);
  response.set_content_provider(body->size(), reply.content_type.c_str(),
                                [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                  if (offset > 0) return false;
                                  sink.write(body->data(), body->size() / 2);
                                  return true;
                                });
}

// n of "/v2/page/{n}".
std::optional<std::uint64_t> v2_page_number(std::string_view path) {
  // "/v2/page/12" gives 12. "/v2/page/12x" fails the end check, and "/v2/page/" with nothing after
  // it fails from_chars.
  constexpr std::string_view prefix = "/v2/page/";
  if (!path.starts_with(prefix)) return std::nullopt;
  path.remove_prefix(prefix.size());
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(path.data(), path.data() + path.size(), number);
  if (error != std::errc() || end != path.data() + path.size()) return std::nullopt;
  return number;
}

std::string_view query_of(std::string_view target) {
  const std::size_t mark = target.find('?');
  // Returns an empty view when there is no '?'. In take_rule, a rule with an empty query_has
  // matches any query, because find of an empty string returns 0.
  return mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
}

}  // namespace

FakeTerminalServer::FakeTerminalServer(Answer normal) : normal_(std::move(normal)) {
  // The pattern catches every GET path, so unknown paths still reach the normal answer, which
  // gives 404. The handler captures this, which is why copying is deleted.
  server_.get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
    handle(request, response);
  });
  server_.start();
}

void FakeTerminalServer::add(FakeRule rule) {
  const std::lock_guard guard(lock_);
  rules_.push_back(std::move(rule));
}

void FakeTerminalServer::answer(std::string path, std::uint16_t status, std::string body,
                                std::uint64_t times) {
  // Has an empty query_has, so it matches any query, with no gate and no delay.
  add({std::move(path),
       "",
       times,
       FakeReply{status, std::move(body), "text/plain", false},
       {},
       {}});
}

std::vector<std::string> FakeTerminalServer::targets() const {
  std::vector<std::string> targets;
  for (const RecordedRequest& request : server_.requests()) targets.push_back(request.target);
  return targets;
}

std::size_t FakeTerminalServer::in_flight() const {
  const std::lock_guard guard(lock_);
  return in_flight_;
}

std::size_t FakeTerminalServer::peak_in_flight() const {
  const std::lock_guard guard(lock_);
  return peak_in_flight_;
}

void FakeTerminalServer::wait_for_in_flight(std::size_t count) const {
  std::unique_lock guard(lock_);
  // The predicate is rechecked at each notification from handle. The call returns at once if count
  // is already reached.
  in_flight_changed_.wait(guard, [&] { return in_flight_ >= count; });
}

std::optional<FakeRule> FakeTerminalServer::take_rule(const httplib::Request& request) {
  const std::lock_guard guard(lock_);
  const std::string_view query = query_of(request.target);
  // Rules are tried in the order added. The first match has its count lowered and is returned as a
  // copy, and the copy shares the gate through its shared_ptr. A rule with times 3 answers three
  // requests and is then skipped.
  for (FakeRule& rule : rules_) {
    if (rule.times == 0 || rule.path != request.path) continue;
    if (query.find(rule.query_has) == std::string_view::npos) continue;
    --rule.times;
    return rule;
  }
  return std::nullopt;
}

void FakeTerminalServer::handle(const httplib::Request& request, httplib::Response& response) {
  {
    const std::lock_guard guard(lock_);
    // The count rises before the rule is taken, so a request held at a gate counts as in flight.
    // This is what lets wait_for_in_flight see requests held at gates.
    peak_in_flight_ = std::max(peak_in_flight_, ++in_flight_);
  }
  in_flight_changed_.notify_all();
  const std::optional<FakeRule> rule = take_rule(request);
  // The gate and the delay run without lock_ held, so other requests and other rules proceed
  // meanwhile. A rule with no reply still gates and delays, and the normal answer follows.
  if (rule && rule->gate) rule->gate->wait();
  if (rule && rule->delay.count() > 0) std::this_thread::sleep_for(rule->delay);
  write_reply(rule && rule->reply ? *rule->reply : normal_(request), response);
  {
    const std::lock_guard guard(lock_);
    --in_flight_;
  }
  in_flight_changed_.notify_all();
}

FakeTerminal::FakeTerminal(FakeTerminalOptions options)
    : options_(std::move(options)), market_(options_.market) {
  v3_ = std::make_unique<FakeTerminalServer>(
      [this](const httplib::Request& request) { return v3_answer(request); });
  v2_ = std::make_unique<FakeTerminalServer>(
      [this](const httplib::Request& request) { return v2_answer(request); });
}

FakeTerminal::~FakeTerminal() {
  // Stops both servers before any member goes away, since their handlers use this object's
  // options, market, lock and maps.
  v3_->stop();
  v2_->stop();
}

template <class Make>
FakeReply FakeTerminal::kept(const httplib::Request& request, Make make) {
  // The lookup and the store each take the lock, but make() runs outside it. Two requests for the
  // same target can both make a reply, and emplace then keeps the first one stored.
  if (options_.keep_bodies) {
    const std::lock_guard guard(lock_);
    const auto found = kept_replies_.find(request.target);
    if (found != kept_replies_.end()) return found->second;
  }
  FakeReply reply = make();
  // Only 200 replies are kept, so 472 and 473 answers are worked out again on every request.
  if (options_.keep_bodies && reply.status == 200) {
    const std::lock_guard guard(lock_);
    kept_replies_.emplace(request.target, reply);
  }
  return reply;
}

FakeReply FakeTerminal::v3_answer(const httplib::Request& request) {
  const std::string& path = request.path;
  const std::span<const ChainSnapshot> snapshots = market_.snapshots();
  if (path == "/v3/option/list/expirations") {
    const auto query = v3_expiration_list_query(request.params);
    if (!query) return invalid_params(query.error());
    if (query->root != options_.root) return no_data();
    return json_reply(v3_expiration_page(market_.expirations(), query->root), kSmallType);
  }
  if (path == "/v3/option/history/quote") {
    // Validation happens inside make, so a 473 for a bad query is never kept. The root is compared
    // only after validation, so a bad query with the wrong root still gets 473.
    return kept(request, [&] {
      std::vector<ContractTicks> contracts;
      std::string root;
      // The day form of the query selects contracts by window and max_dte. The other form selects
      // them by window and one expiration.
      if (is_v3_day_quotes_query(request.params)) {
        const auto query = v3_day_quotes_query(request.params);
        if (!query) return invalid_params(query.error());
        root = query->root;
        contracts = market_.day_contracts(query->window, query->max_dte);
      } else {
        const auto query = v3_expiration_quotes_query(request.params);
        if (!query) return invalid_params(query.error());
        root = query->root;
        contracts = market_.expiration_contracts(query->window, query->expiration);
      }
      if (root != options_.root || contracts.empty()) return no_data();
      return json_reply(v3_quote_page(snapshots, contracts, root, options_.v3_layout));
    });
  }
  if (path == "/v3/index/history/price" || path == "/v3/stock/history/ohlc") {
    const auto query = v3_price_query(request.params);
    if (!query) return invalid_params(query.error());
    const std::vector<std::uint32_t> bars = market_.bars(query->window);
    // The bars are fetched before the symbol check. A wrong symbol or an empty window both give
    // 472.
    if (query->symbol != options_.symbol || bars.empty()) return no_data();
    return json_reply(path == "/v3/index/history/price" ? v3_index_price_page(snapshots, bars)
                                                        : v3_stock_ohlc_page(snapshots, bars));
  }
  return no_endpoint(path);
}

FakeReply FakeTerminal::v2_answer(const httplib::Request& request) {
  const std::string& path = request.path;
  const std::span<const ChainSnapshot> snapshots = market_.snapshots();
  if (path == "/v2/list/expirations") {
    const auto query = v2_expiration_list_query(request.params);
    if (!query) return invalid_params(query.error());
    if (query->root != options_.root) return no_data();
    return json_reply(
        v2_page(v2_expiration_response(market_.expirations(), options_.v2_text_expirations), "null",
                {}),
        kSmallType);
  }
  if (path == "/v2/bulk_hist/option/quote") {
    const auto query = v2_expiration_quotes_query(request.params);
    if (!query) return invalid_params(query.error());
    // The query is validated outside kept, and v2_quotes applies the root and data checks inside
    // it, so only generated pages can be kept.
    return kept(request, [&] { return v2_quotes(*query); });
  }
  if (path == "/v2/hist/index/price" || path == "/v2/hist/stock/ohlc") {
    const auto query = v2_price_query(request.params);
    if (!query) return invalid_params(query.error());
    const std::vector<std::uint32_t> bars = market_.bars(query->window);
    if (query->symbol != options_.symbol || bars.empty()) return no_data();
    if (path == "/v2/hist/index/price") {
      return json_reply(
          v2_page(v2_index_price_response(snapshots, bars), "null", kV2IndexPriceFormat));
    }
    return json_reply(v2_page(v2_stock_ohlc_response(snapshots, bars), "null", kV2StockOhlcFormat));
  }
  if (const auto number = v2_page_number(path)) {
    // Locked because v2_quotes on another request's thread may be adding pages. A number that was
    // never stored falls through to 404.
    const std::lock_guard guard(lock_);
    const auto found = v2_pages_.find(*number);
    if (found != v2_pages_.end()) return json_reply(found->second);
  }
  return no_endpoint(path);
}

FakeReply FakeTerminal::v2_quotes(const ExpirationQuotesQuery& query) {
  const std::vector<ContractTicks> contracts =
      market_.expiration_contracts(query.window, query.expiration);
  if (query.root != options_.root || contracts.empty()) return no_data();
  const std::span<const ChainSnapshot> snapshots = market_.snapshots();
  // An option of 0 puts every contract on one page.
  const std::size_t per_page =
      options_.v2_contracts_per_page == 0 ? contracts.size() : options_.v2_contracts_per_page;
  const std::span<const ContractTicks> all(contracts);
  // Pages are written last to first so that each names the one after it.
  std::string next_page = "null";
  std::string page;
  // Ceiling division. For example, with 5 contracts and 2 per page there are 3 pages. p=2 takes
  // contract 4 alone and is stored as number n. p=1 takes contracts 2 and 3, names n, and is
  // stored as n+1. p=0 takes contracts 0 and 1, names n+1, and is returned directly, never stored.
  const std::size_t pages = (contracts.size() + per_page - 1) / per_page;
  for (std::size_t p = pages; p-- > 0;) {
    // The last page's size is min(per_page, what remains), 1 in the example above.
    const auto chunk = all.subspan(p * per_page, std::min(per_page, all.size() - p * per_page));
    page = v2_page(v2_bulk_quote_response(snapshots, chunk, query.root), next_page, kV2QuoteFormat);
    if (p == 0) break;
    const std::lock_guard guard(lock_);
    // Numbers come from one counter shared by all calls, so every call stores fresh pages under
    // new numbers, unless kept serves a reply already kept.
    const std::uint64_t number = next_v2_page_++;
    v2_pages_.emplace(number, std::move(page));
    next_page = v2_->base_url() + "/v2/page/" + integer_text(number);
  }
  return json_reply(std::move(page));
}

}  // namespace kestrune::testing
