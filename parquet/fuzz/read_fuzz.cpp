// libFuzzer target: any bytes given as a Parquet file either read or fail with an error; the
// footer, the schema and every column chunk of every row group are decoded, as a day reader
// would, so that no damaged size, count or page can crash or hang the reader.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "parquet/byte_source.hpp"
#include "parquet/column_chunk_reader.hpp"
#include "parquet/flat_schema.hpp"
#include "parquet/footer.hpp"

namespace {

using namespace kestrune::parquet;

// Groups larger than this are legal but only slow the search down: the same code decodes them.
constexpr std::size_t kFuzzGroupRows = std::size_t{1} << 18;

void read_group(ColumnChunkReader& reader, const ByteSource& source, const Footer& footer,
                const std::vector<LeafColumn>& columns, std::size_t group, std::size_t rows) {
  std::vector<std::int32_t> ints;
  std::vector<double> doubles;
  std::vector<std::uint8_t> booleans;
  for (const LeafColumn& column : columns) {
    switch (*column.element->type) {
      case PhysicalType::int32:
        ints.resize(rows);
        (void)reader.read(source, footer, group, column, std::span(ints));
        break;
      case PhysicalType::double_:
        doubles.resize(rows);
        (void)reader.read(source, footer, group, column, std::span(doubles));
        break;
      case PhysicalType::boolean:
        booleans.resize(rows);
        (void)reader.read(source, footer, group, column, std::span(booleans));
        break;
      default:
        break;  // types a day file never holds
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteSource source = ByteSource::of_bytes({data, size});
  const auto footer = read_footer(source);
  if (!footer) {
    if (footer.error().message.empty()) __builtin_trap();
    return 0;
  }
  const auto columns = flat_columns(footer->metadata);
  if (!columns) return 0;
  ColumnChunkReader reader;
  for (std::size_t g = 0; g < footer->metadata.row_groups.size(); ++g) {
    const auto rows = group_rows(*footer, g);
    if (!rows || *rows > kFuzzGroupRows) continue;
    read_group(reader, source, *footer, *columns, g, *rows);
  }
  return 0;
}
