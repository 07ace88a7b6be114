#pragma once
// An allocator for the large flat lists a market is made of: a year of quotes runs to hundreds of
// megabytes. Blocks are carved from chunks that ask for huge pages, so filling them costs a page
// fault per 2 MiB instead of one per 4 KiB; on a virtual machine those faults otherwise take more
// time than pricing or decoding the quotes. Tiny blocks go to the general heap. A chunk is emptied
// when the last block carved from it is freed, by whichever thread; a few emptied chunks are kept
// for carving again, the rest go back to the system.

#include <cstddef>
#include <new>

namespace kestrune {

// Each thread that carves keeps its last chunk, so chunks are kept small.
inline constexpr std::size_t kBulkChunkBytes = std::size_t{8} << 20;
// Emptied chunks kept for carving again, at most (256 MiB).
inline constexpr std::size_t kKeptBulkChunks = 32;

// A fresh zero-filled mapping of `bytes` starting at a multiple of `alignment` (a power of two,
// at least the page size), asked for huge pages; null when the system refuses it. Unmap it with
// munmap(block, bytes).
void* map_huge_pages(std::size_t bytes, std::size_t alignment) noexcept;

void* allocate_bulk(std::size_t bytes);
void free_bulk(void* block, std::size_t bytes) noexcept;

template <class T>
struct BulkAllocator {
  static_assert(alignof(T) <= 64, "bulk blocks are aligned to 64 bytes");
  using value_type = T;

  BulkAllocator() = default;
  template <class U>
  constexpr BulkAllocator(const BulkAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocate_bulk(n * sizeof(T)));
  }
  void deallocate(T* block, std::size_t n) noexcept { free_bulk(block, n * sizeof(T)); }

  friend bool operator==(const BulkAllocator&, const BulkAllocator&) = default;
};

}  // namespace kestrune
