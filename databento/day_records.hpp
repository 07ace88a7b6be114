#pragma once
// One day of the Databento source read from the service's answers: the contracts its
// definitions name, then the quote rows of those contracts and each minute's parity price.
// Bodies are read line by line as they arrive; nothing of a day's text is kept.

#include <cstdint>
#include <expected>
#include <vector>

#include "databento/databento_error.hpp"
#include "databento/parity_prices.hpp"
#include "databento/record_reader.hpp"
#include "engine/chain.hpp"
#include "engine/chain_request.hpp"
#include "feed/body_reader.hpp"
#include "feed/snapshot_assembly.hpp"

namespace kestrune {

// A contract as a quote names it: its place in the day's (expiry, strike) list, and its right.
struct DayInstrument {
  std::uint32_t contract = 0;
  OptionType right = OptionType::call;
};

// Instrument ids to their contracts: a hash table with open addressing, built once a day and
// looked up once per quote record.
class InstrumentTable {
 public:
  InstrumentTable() = default;
  // `count` distinct ids will be added.
  explicit InstrumentTable(std::size_t count);
  void add(std::uint32_t id, DayInstrument instrument);
  const DayInstrument* find(std::uint32_t id) const;
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    std::uint32_t id = 0;
    bool used = false;
    DayInstrument instrument;
  };
  std::size_t slot_of(std::uint32_t id) const;

  std::vector<Slot> slots_;
  unsigned shift_ = 64;
  std::size_t size_ = 0;
};

struct DayContracts {
  std::vector<ContractKey> keys;  // ascending
  InstrumentTable by_id;
};

// A quote of a minute as kept until the minute is assembled: its date and minute are the
// minute's, its strike and expiry its contract's.
struct MinuteQuote {
  std::uint32_t contract = 0;
  OptionType right = OptionType::call;
  double bid = 0;
  double ask = 0;
};

// The working data of one fetch, over all its days.
struct FetchRows {
  RecordReader reader;
  std::vector<std::vector<MinuteQuote>> minutes =
      std::vector<std::vector<MinuteQuote>>(1440);  // the current day's, in arrival order
  std::vector<ChainSnapshot> snapshots;             // of the days done, in time order
};

// The contracts of the request's root that expire from `day` to `max_dte` days after it, from
// the day's definitions; the last definition of an instrument id wins. Other records are
// skipped without a word.
std::expected<DayContracts, DatabentoError> read_day_contracts(BodyReader& definitions,
                                                               const ChainRequest& request,
                                                               std::int64_t day,
                                                               RecordReader& reader);

// Reads the quote rows of `day` (a record's time ends its minute; the minute must lie in the
// session and on the request's grid; the first level must hold a bid and an ask), then appends
// the day's snapshots: each minute's rows with its parity price, assembled. A minute at a time
// gives what one assembly of the whole day's rows would, with a fraction of the memory.
std::expected<void, DatabentoError> read_day_quotes(BodyReader& quotes, const ChainRequest& request,
                                                    std::int64_t day, const DayContracts& contracts,
                                                    FetchRows& rows);

}  // namespace kestrune
