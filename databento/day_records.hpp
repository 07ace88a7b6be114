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
  unsigned bits_ = 0;  // log2 of the capacity
  std::size_t size_ = 0;
};

struct DayContracts {
  std::vector<ContractKey> keys;  // ascending
  InstrumentTable by_id;
};

// The working data of one fetch, over all its days.
struct FetchRows {
  RecordReader reader;
  // The current day's quotes of each minute as they will stand in its snapshot, in arrival order.
  std::vector<decltype(ChainSnapshot::quotes)> minutes =
      std::vector<decltype(ChainSnapshot::quotes)>(1440);
  std::vector<ChainSnapshot> snapshots;  // of the days done, in time order
};

// The contracts of the request's root that expire from `day` to `max_dte` days after it, from
// the day's definitions; the last definition of an instrument id wins. Other records are
// skipped without a word.
std::expected<DayContracts, DatabentoError> read_day_contracts(BodyReader& definitions,
                                                               const ChainRequest& request,
                                                               std::int64_t day,
                                                               RecordReader& reader);

// Reads the quotes of `day` (a record's time ends its minute; the minute must lie in the session
// and on the request's grid; the first level must hold a bid and an ask), then appends the
// day's snapshots: each minute's quotes with its parity price, as assemble_snapshots would
// assemble the day's quote and price rows. A quote whose ask is not above 0 is dropped as it
// arrives: it gives no mid and the assembly would drop it.
std::expected<void, DatabentoError> read_day_quotes(BodyReader& quotes, const ChainRequest& request,
                                                    std::int64_t day, const DayContracts& contracts,
                                                    FetchRows& rows);

}  // namespace kestrune
