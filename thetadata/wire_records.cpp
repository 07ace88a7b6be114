#include "thetadata/wire_records.hpp"

namespace kestrune {

namespace {

namespace dom = simdjson::dom;
using wire::assign;
using wire::MemberForm;
using wire::Presence;
using wire::read_list;
using wire::read_number;
using wire::read_text;

auto optional_text(dom::element value) {
  return wire::read_nullable(value, read_text);
}

auto optional_number(dom::element value) {
  return wire::read_nullable(value, read_number);
}

Wire<void> read_ticks(dom::element value, std::vector<Tick>& ticks) {
  ticks.clear();
  if (dom::array elements; value.get_array().get(elements) == simdjson::SUCCESS) {
    ticks.reserve(reservable<Tick>(elements.size()));
  }
  return read_list(value, [&](dom::element element) -> Wire<void> {
    auto tick = tick_from_json(element);
    if (!tick) return std::unexpected(tick.error());
    ticks.push_back(*tick);
    return {};
  });
}

}  // namespace

Wire<Header> header_from_json(dom::element value) {
  static constexpr std::array<MemberForm, 2> kMembers{{
      {"error_type", Presence::optional},
      {"next_page", Presence::optional},
  }};
  Header header;
  auto status = wire::read_record(
      value, "struct Header", kMembers, [&](std::size_t index, dom::element member) {
        return index == 0 ? assign(header.error_type, optional_text(member))
                          : assign(header.next_page, optional_text(member));
      });
  if (!status) return std::unexpected(status.error());
  return header;
}

Wire<Header> envelope_header_from_json(dom::element value) {
  static constexpr std::array<MemberForm, 1> kMembers{{{"header", Presence::defaulted}}};
  Header header;
  auto status = wire::read_record(
      value, "struct EnvelopeHeader", kMembers,
      [&](std::size_t, dom::element member) { return assign(header, header_from_json(member)); });
  if (!status) return std::unexpected(status.error());
  return header;
}

Wire<ContractId> contract_id_from_json(dom::element value) {
  static constexpr std::array<MemberForm, 3> kMembers{{
      {"expiration", Presence::required},
      {"strike", Presence::required},
      {"right", Presence::required},
  }};
  ContractId contract;
  auto status = wire::read_record(
      value, "struct ContractId", kMembers, [&](std::size_t index, dom::element member) {
        switch (index) {
          case 0:
            return assign(contract.expiration, wire::read_integer(member));
          case 1:
            return assign(contract.strike, read_number(member));
          default:
            return assign(contract.right, read_text(member));
        }
      });
  if (!status) return std::unexpected(status.error());
  return contract;
}

Wire<void> number_rows_from_json(dom::element value, NumberRows& rows) {
  if (dom::array elements; value.get_array().get(elements) == simdjson::SUCCESS) {
    rows.ends.reserve(rows.ends.size() + reservable<std::size_t>(elements.size()));
  }
  return read_list(value, [&](dom::element row) -> Wire<void> {
    auto status = read_list(row, [&](dom::element cell) -> Wire<void> {
      auto number = read_number(cell);
      if (!number) return std::unexpected(number.error());
      rows.numbers.push_back(*number);
      return {};
    });
    if (!status) return status;
    rows.ends.push_back(rows.numbers.size());
    return {};
  });
}

Wire<void> bulk_contract_from_json(dom::element value, BulkContract& into) {
  static constexpr std::array<MemberForm, 2> kMembers{{
      {"ticks", Presence::required},
      {"contract", Presence::required},
  }};
  into.ticks.clear();
  return wire::read_record(value, "struct BulkContract", kMembers,
                           [&](std::size_t index, dom::element member) {
                             if (index == 0) return number_rows_from_json(member, into.ticks);
                             return assign(into.contract, contract_id_from_json(member));
                           });
}

Wire<Contract> contract_from_json(dom::element value) {
  static constexpr std::array<MemberForm, 3> kMembers{{
      {"expiration", Presence::required},
      {"strike", Presence::required},
      {"right", Presence::required},
  }};
  Contract contract;
  auto status = wire::read_record(value, "struct Contract", kMembers,
                                  [&](std::size_t index, dom::element member) {
                                    switch (index) {
                                      case 0:
                                        return assign(contract.expiration, read_text(member));
                                      case 1:
                                        return assign(contract.strike, read_number(member));
                                      default:
                                        return assign(contract.right, read_text(member));
                                    }
                                  });
  if (!status) return std::unexpected(status.error());
  return contract;
}

Wire<Tick> tick_from_json(dom::element value) {
  static constexpr std::array<MemberForm, 3> kMembers{{
      {"timestamp", Presence::required},
      {"bid", Presence::required},
      {"ask", Presence::required},
  }};
  Tick tick;
  auto status = wire::read_record(value, "struct Tick", kMembers,
                                  [&](std::size_t index, dom::element member) {
                                    switch (index) {
                                      case 0:
                                        return assign(tick.timestamp, read_text(member));
                                      case 1:
                                        return assign(tick.bid, read_number(member));
                                      default:
                                        return assign(tick.ask, read_number(member));
                                    }
                                  });
  if (!status) return std::unexpected(status.error());
  return tick;
}

Wire<QuoteRecord> quote_record_from_json(dom::element value) {
  static constexpr std::array<MemberForm, 6> kMembers{{
      {"expiration", Presence::required},
      {"strike", Presence::required},
      {"right", Presence::required},
      {"timestamp", Presence::required},
      {"bid", Presence::required},
      {"ask", Presence::required},
  }};
  QuoteRecord quote;
  auto status = wire::read_record(value, "struct QuoteRecord", kMembers,
                                  [&](std::size_t index, dom::element member) {
                                    switch (index) {
                                      case 0:
                                        return assign(quote.expiration, read_text(member));
                                      case 1:
                                        return assign(quote.strike, read_number(member));
                                      case 2:
                                        return assign(quote.right, read_text(member));
                                      case 3:
                                        return assign(quote.timestamp, read_text(member));
                                      case 4:
                                        return assign(quote.bid, read_number(member));
                                      default:
                                        return assign(quote.ask, read_number(member));
                                    }
                                  });
  if (!status) return std::unexpected(status.error());
  return quote;
}

Wire<void> grouped_from_json(dom::element value, Grouped& into) {
  static constexpr std::array<MemberForm, 2> kMembers{{
      {"contract", Presence::required},
      {"data", Presence::required},
  }};
  into.data.clear();
  return wire::read_record(
      value, "struct variant ChainRecord::Grouped", kMembers,
      [&](std::size_t index, dom::element member) {
        if (index == 0) return assign(into.contract, contract_from_json(member));
        return read_ticks(member, into.data);
      },
      false);
}

Wire<void> chain_record_from_json(dom::element value, ChainRecord& into) {
  if (grouped_from_json(value, into.grouped)) {
    into.form = ChainRecord::Form::grouped;
    return {};
  }
  auto flat = quote_record_from_json(value);
  if (!flat) return std::unexpected(wire::untagged("ChainRecord"));
  into.form = ChainRecord::Form::flat;
  into.flat = *flat;
  return {};
}

Wire<PriceRecord> price_record_from_json(dom::element value) {
  static constexpr std::array<MemberForm, 3> kMembers{{
      {"timestamp", Presence::required},
      {"price", Presence::optional},
      {"close", Presence::optional},
  }};
  PriceRecord record;
  auto status = wire::read_record(value, "struct PriceRecord", kMembers,
                                  [&](std::size_t index, dom::element member) {
                                    switch (index) {
                                      case 0:
                                        return assign(record.timestamp, read_text(member));
                                      case 1:
                                        return assign(record.price, optional_number(member));
                                      default:
                                        return assign(record.close, optional_number(member));
                                    }
                                  });
  if (!status) return std::unexpected(status.error());
  return record;
}

Wire<Expiration> expiration_record_from_json(dom::element value) {
  static constexpr std::array<MemberForm, 1> kMembers{{{"expiration", Presence::required}}};
  Expiration record;
  auto status = wire::read_record(value, "struct Expiration", kMembers,
                                  [&](std::size_t, dom::element member) {
                                    return assign(record.expiration, read_text(member));
                                  });
  if (!status) return std::unexpected(status.error());
  return record;
}

Wire<dom::array> enveloped_from_json(dom::element value) {
  static constexpr std::array<MemberForm, 1> kMembers{{{"response", Presence::required}}};
  dom::array list;
  auto status = wire::read_record(
      value, "struct variant Body::Enveloped", kMembers,
      [&](std::size_t, dom::element member) -> Wire<void> {
        if (member.get_array().get(list) != simdjson::SUCCESS) {
          return std::unexpected(wire::invalid_type(member, "a sequence"));
        }
        return {};
      },
      false);
  if (!status) return std::unexpected(status.error());
  return list;
}

std::optional<dom::array> body_list(dom::element value) {
  if (auto enveloped = enveloped_from_json(value)) return *enveloped;
  dom::array list;
  if (value.get_array().get(list) == simdjson::SUCCESS) return list;
  return std::nullopt;
}

}  // namespace kestrune
