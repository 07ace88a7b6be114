#pragma once
// Reads the footer (FileMetaData) and page headers from thrift compact bytes: the members this
// reader uses, a required member's absence as a failure, everything else skipped (statistics,
// page indexes, bloom filters, fields of later format versions).

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "parquet/file_metadata.hpp"

namespace kestrune::parquet {

std::expected<FileMetaData, std::string> read_file_metadata(std::string_view bytes);

struct PageHeaderRead {
  PageHeader header;
  std::size_t length = 0;  // bytes the header took
};

// The page header at the start of `bytes`.
std::expected<PageHeaderRead, std::string> read_page_header(std::string_view bytes);

}  // namespace kestrune::parquet
