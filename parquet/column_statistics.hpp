#pragma once
// Minimum and maximum of a column chunk, as Parquet stores them: plain little-endian bytes,
// signed order for integers, false before true, and for doubles NaN left out, a zero minimum
// written -0.0 and a zero maximum +0.0 (readers cannot know which zero the values held).

#include <cstdint>
#include <optional>
#include <span>

#include "parquet/file_metadata.hpp"

namespace kestrune::parquet {

template <class T>
class ColumnStatistics {
 public:
  void add(std::span<const T> values);
  // null_count 0 always (the columns are required); min and max when any value counted.
  Statistics statistics() const;

 private:
  std::optional<T> min_;
  std::optional<T> max_;
};

extern template class ColumnStatistics<bool>;
extern template class ColumnStatistics<std::int32_t>;
extern template class ColumnStatistics<double>;

}  // namespace kestrune::parquet
