#pragma once
// The columns of a flat schema (a root and its leaves), the only shape this subset reads.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "parquet/file_metadata.hpp"

namespace kestrune::parquet {

struct LeafColumn {
  const SchemaElement* element = nullptr;  // inside the file's metadata
  std::size_t index = 0;                   // its chunk's place in every row group
  bool optional = false;                   // definition levels present
};

// The leaves in column order. Fails on a nested schema (a group below the root, or a root
// that does not hold every element) and on a repeated column.
std::expected<std::vector<LeafColumn>, std::string> flat_columns(const FileMetaData& metadata);

// The first leaf of that name, or nothing.
const LeafColumn* find_column(const std::vector<LeafColumn>& columns, std::string_view name);

}  // namespace kestrune::parquet
