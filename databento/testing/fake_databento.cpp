/*
 * Builds the fake service's answers. answer logs each request under the lock, then sends a POST to
 * the timeseries range path and a GET to the dataset list; everything else gets a 404 detail.
 * timeseries checks the key and each required form field before it takes the next scripted answer:
 * a non-2xx script is sent with its body as is, a 2xx script with a body is sent in its form, and
 * otherwise the market's lines for the window are sent under the script's status and form when
 * there is one. Bodies of 2xx answers go out as octets, compressed by zstd_compress unless plain.
 */
#include "databento/testing/fake_databento.hpp"

#include <zstd.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "databento/utc_timestamp.hpp"
#include "feed/basic_authorization.hpp"

namespace kestrune {
namespace {

constexpr std::string_view kJson = "application/json";
constexpr std::string_view kOctets = "application/octet-stream";

FakeAnswer detail_answer(std::uint16_t status, std::string_view detail) {
  // The detail is inserted with no JSON escaping; every detail passed here holds no quote or
  // backslash.
  std::string body = R"({"detail":")";
  body += detail;
  body += R"("})";
  return {status, std::string(kJson), std::move(body), false};
}

// The body of a 2xx answer in its form.
FakeAnswer lines_answer(std::uint16_t status, std::string lines, FakeBodyForm form) {
  FakeAnswer answer{status, std::string(kOctets), {}, false};
  switch (form) {
    case FakeBodyForm::zstd:
      answer.body = zstd_compress(lines);
      break;
    case FakeBodyForm::zstd_two_frames:
      answer.body = zstd_compress(lines, 2);
      break;
    case FakeBodyForm::plain:
      answer.body = std::move(lines);
      break;
    case FakeBodyForm::zstd_cut:
      answer.body = zstd_compress(lines);
      // Drops the last five bytes but always leaves at least four: a 30-byte stream becomes 25, a
      // 7-byte one becomes 4.
      answer.body.resize(answer.body.size() - std::min<std::size_t>(answer.body.size() - 4, 5));
      break;
    case FakeBodyForm::connection_cut:
      answer.body = zstd_compress(lines);
      answer.cut_connection = true;
      break;
  }
  return answer;
}

}  // namespace

std::string zstd_compress(std::string_view text, int frames) {
  std::string out;
  const std::size_t count = frames < 1 ? 1 : static_cast<std::size_t>(frames);
  // The share is rounded up so the frames cover the whole text: 10 bytes over 3 frames give parts
  // of 4, 4 and 2.
  const std::size_t share = (text.size() + count - 1) / count;
  for (std::size_t f = 0; f < count; ++f) {
    // The start is clamped to the size, so frames past the text compress an empty part: 2 bytes
    // over 3 frames give parts of 1, 1 and 0.
    const std::string_view part = text.substr(std::min(text.size(), f * share), share);
    std::string frame(ZSTD_compressBound(part.size()), '\0');
    // Each part becomes a complete zstd frame at level 3, and the output is the frames placed end
    // to end.
    const std::size_t size = ZSTD_compress(frame.data(), frame.size(), part.data(), part.size(), 3);
    if (ZSTD_isError(size)) throw std::runtime_error(ZSTD_getErrorName(size));
    out.append(frame.data(), size);
  }
  return out;
}

FakeDatabento::FakeDatabento(FakeDatabentoOptions options)
    : options_(std::move(options)), market_(options_.root, options_.market) {}

void FakeDatabento::script(std::vector<FakeScript> answers) {
  std::lock_guard guard(lock_);
  for (FakeScript& answer : answers) script_.push_back(std::move(answer));
}

std::vector<FakeRequest> FakeDatabento::requests() const {
  std::lock_guard guard(lock_);
  return requests_;
}

bool FakeDatabento::authorized(const FakeRequest& request) const {
  return request.authorization == basic_authorization(options_.key);
}

FakeAnswer FakeDatabento::answer(FakeRequest request) {
  {
    std::lock_guard guard(lock_);
    // Logged before any check, so requests refused for the key or answered with 404 also appear in
    // requests().
    requests_.push_back(request);
  }
  if (request.method == "POST" && request.path == "/v0/timeseries.get_range") {
    return timeseries(request);
  }
  if (request.method == "GET" && request.path == "/v0/metadata.list_datasets") {
    if (!authorized(request)) return detail_answer(401, "Authentication failed.");
    return datasets();
  }
  return detail_answer(404, "Not Found");
}

std::optional<FakeScript> FakeDatabento::next_script() {
  std::lock_guard guard(lock_);
  if (script_.empty()) return std::nullopt;
  // Scripts are played first in, first out.
  FakeScript next = std::move(script_.front());
  script_.pop_front();
  return next;
}

FakeAnswer FakeDatabento::timeseries(const FakeRequest& request) {
  if (!authorized(request)) return detail_answer(401, "Authentication failed.");
  for (std::string_view field : kTimeseriesFields) {
    if (!request.form.contains(std::string(field))) {
      return detail_answer(400, "missing form field `" + std::string(field) + "`");
    }
  }
  // The script is taken only after the key and form checks pass, so a refused request leaves the
  // queue untouched.
  const std::optional<FakeScript> scripted = next_script();
  if (scripted) {
    if (scripted->status < 200 || scripted->status > 299) {
      // A non-2xx script's body goes out unchanged as JSON, empty when it has none.
      return {scripted->status, std::string(kJson), scripted->body.value_or(""), false};
    }
    if (scripted->body) return lines_answer(scripted->status, *scripted->body, scripted->form);
  }
  // A 2xx script without a body reaches here, so its status and form still apply to the market's
  // lines.
  const auto start = parse_utc_timestamp(request.form.at("start"));
  const auto end = parse_utc_timestamp(request.form.at("end"));
  if (!start || !end) return detail_answer(422, "start or end is not a date-time");
  std::string lines;
  // Only the configured root's ".OPT" symbol gets market lines; any other symbol gets an empty
  // body with the same status.
  if (request.form.at("symbols") == options_.root + ".OPT") {
    lines = market_.lines(request.form.at("schema"), *start, *end);
  }
  const std::uint16_t status = scripted ? scripted->status : 200;
  return lines_answer(status, std::move(lines), scripted ? scripted->form : options_.form);
}

FakeAnswer FakeDatabento::datasets() const {
  switch (options_.datasets) {
    case FakeDatasets::listed:
      return {200, std::string(kJson), R"(["OPRA.PILLAR","XNAS.ITCH"])", false};
    case FakeDatasets::empty:
      return {200, std::string(kJson), "[]", false};
    case FakeDatasets::not_a_list:
      return {200, std::string(kJson), R"({"datasets":["OPRA.PILLAR"]})", false};
    case FakeDatasets::forbidden:
      return detail_answer(403, "This key may not list datasets.");
    case FakeDatasets::without_opra:
      return {200, std::string(kJson), R"(["XNAS.ITCH","GLBX.MDP3"])", false};
    case FakeDatasets::not_all_texts:
      return {200, std::string(kJson), R"(["a",1])", false};
    case FakeDatasets::connection_cut:
      return {200, std::string(kJson), R"(["OPRA.PILLAR","XNAS.ITCH"])", true};
  }
  // Reached only for a value outside the enumeration.
  return detail_answer(500, "unknown datasets mode");
}

}  // namespace kestrune
