#pragma once
// The answers of a fake Databento historical service, apart from the HTTP server that carries
// them (fake_databento_server.hpp). It checks the key and the form of a timeseries request,
// answers by schema and window from a generated market as zstd JSON lines, records every
// request, and plays scripted statuses, bodies and cuts before it goes back to the market.
// It also answers the dataset list of the key check. Safe to use from several threads.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "databento/testing/fake_market.hpp"

namespace kestrune {

// How a body travels.
enum class FakeBodyForm : std::uint8_t {
  zstd,             // one zstd frame
  zstd_two_frames,  // the lines split over two frames
  plain,            // uncompressed: the client's sniff falls back
  zstd_cut,         // a zstd stream missing its last bytes
  connection_cut,   // the connection closes halfway through the body
};

// One scripted answer of a timeseries request.
struct FakeScript {
  std::uint16_t status = 200;
  // The body: for 2xx the JSON lines to send (none: the market's), else the error body as is.
  std::optional<std::string> body;
  FakeBodyForm form = FakeBodyForm::zstd;
};

// What the dataset list answers for the right key.
enum class FakeDatasets : std::uint8_t {
  listed,          // OPRA.PILLAR among others
  empty,           // []
  not_a_list,      // an object
  forbidden,       // 403 with a detail
  without_opra,    // other datasets only
  not_all_texts,   // an array holding a number
  connection_cut,  // the listed body, cut halfway
};

struct FakeDatabentoOptions {
  std::string key = "db-test-key";
  std::string root = "SPXW";
  SynthConfig market;
  FakeBodyForm form = FakeBodyForm::zstd;  // of the market's answers
  FakeDatasets datasets = FakeDatasets::listed;
};

struct FakeRequest {
  std::string method;
  std::string path;
  std::string authorization;
  std::string body;
  std::map<std::string, std::string> form;  // the decoded form fields
};

struct FakeAnswer {
  std::uint16_t status = 200;
  std::string content_type;
  std::string body;
  bool cut_connection = false;
};

// The form fields a timeseries request must carry.
inline constexpr std::string_view kTimeseriesFields[] = {"dataset",   "symbols",  "stype_in",
                                                         "stype_out", "schema",   "start",
                                                         "end",       "encoding", "compression"};

class FakeDatabento {
 public:
  explicit FakeDatabento(FakeDatabentoOptions options);

  const FakeMarket& market() const { return market_; }
  const FakeDatabentoOptions& options() const { return options_; }

  // Answers played in order by the next timeseries requests that pass the key and form checks,
  // before the market's answers.
  void script(std::vector<FakeScript> answers);
  std::vector<FakeRequest> requests() const;

  FakeAnswer answer(FakeRequest request);

 private:
  FakeAnswer timeseries(const FakeRequest& request);
  std::optional<FakeScript> next_script();
  FakeAnswer datasets() const;
  bool authorized(const FakeRequest& request) const;

  FakeDatabentoOptions options_;
  FakeMarket market_;
  mutable std::mutex lock_;
  std::deque<FakeScript> script_;
  std::vector<FakeRequest> requests_;
};

// zstd level 3 of `text`, in `frames` frames (at least one).
std::string zstd_compress(std::string_view text, int frames = 1);

}  // namespace kestrune
