/*
 * Shared page helpers: parsing a body into one DOM root, with a syntax error kept as a wire
 * failure; the v2 header's error rule; and a v2 header copied out of the parser for paging.
 */
#include "thetadata/terminal_pages.hpp"

namespace kestrune {

std::expected<simdjson::dom::element, TerminalError> parse_terminal_page(
    simdjson::dom::parser& parser, const std::string& page) {
  simdjson::dom::element root;
  if (const auto code = parser.parse(page).get(root); code != simdjson::SUCCESS) {
    // The simdjson error code is kept in the wire error so the parser's own message survives.
    WireError error = wire_error(WireError::Frame::syntax);
    error.code = code;
    return std::unexpected(wire_failure(error));
  }
  return root;
}

PageRead check_v2_header(const Header& header) {
  // An absent field, an empty string and the literal "null" all count as no error.
  if (!header.error_type || header.error_type->empty() || *header.error_type == "null") return {};
  std::string message = "terminal reported ";
  message += *header.error_type;
  return std::unexpected(TerminalError::parse(std::move(message)));
}

std::expected<PageHeader, TerminalError> read_v2_page_header(simdjson::dom::parser& parser,
                                                             const std::string& page) {
  const auto root = parse_terminal_page(parser, page);
  if (!root) return std::unexpected(root.error());
  const auto header = envelope_header_from_json(*root);
  if (!header) return std::unexpected(wire_failure(header.error()));
  PageHeader owned;
  // The header is copied into owned strings so it outlives the parser's next parse.
  if (header->error_type) owned.error_type.emplace(*header->error_type);
  if (header->next_page) owned.next_page.emplace(*header->next_page);
  return owned;
}

}  // namespace kestrune
