#pragma once
// Space reused from page to page and chunk to chunk, grown without clearing: a vector's resize
// clears every element it adds, and buffers whose size changes with every page would be
// cleared over and over.

#include <cstddef>
#include <memory>
#include <span>

namespace kestrune::parquet {

template <typename T>
class ScratchBuffer {
 public:
  // `count` elements of unspecified values; earlier spans are invalid once it grows.
  std::span<T> get(std::size_t count) {
    if (count > capacity_) {
      data_ = std::make_unique_for_overwrite<T[]>(count);
      capacity_ = count;
    }
    return {data_.get(), count};
  }

 private:
  std::unique_ptr<T[]> data_;
  std::size_t capacity_ = 0;
};

}  // namespace kestrune::parquet
