#include "engine/bulk_allocator.hpp"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kestrune {
namespace {

constexpr std::size_t kChunkBytes = kBulkChunkBytes;
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kBlockAlign = 64;
// Smaller blocks gain nothing from huge pages and would keep a chunk alive for little.
constexpr std::size_t kSmallBytes = 1024;
// Larger blocks get a mapping of their own, so a chunk never ends in a large unused tail.
constexpr std::size_t kOwnMappingBytes = kChunkBytes / 4;

constexpr std::size_t round_up(std::size_t bytes, std::size_t step) {
  return (bytes + step - 1) / step * step;
}

// Sits at the start of its chunk, so a block finds it by rounding its address down.
struct Chunk {
  // Blocks not yet freed, plus one while a thread still carves from the chunk.
  std::atomic<std::size_t> holders{1};
};
constexpr std::size_t kHeaderBytes = round_up(sizeof(Chunk), kBlockAlign);

// Empty chunks kept for the next carving: their pages are already faulted in and need no zeroing,
// and each chunk handed back to the system costs the other cores a TLB flush. A market freed whole
// returns the chunks past the kept number.
class ChunkPool {
 public:
  Chunk* take() {
    void* memory = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (!empty_.empty()) {
        memory = empty_.back();
        empty_.pop_back();
      }
    }
    if (memory == nullptr) memory = map_huge_pages(kChunkBytes, kChunkBytes);
    if (memory == nullptr) throw std::bad_alloc();
    return new (memory) Chunk;
  }

  void give(Chunk* chunk) noexcept {
    {
      std::lock_guard lock(mutex_);
      if (empty_.size() < kKeptChunks) {
        empty_.push_back(chunk);
        return;
      }
    }
    munmap(chunk, kChunkBytes);
  }

 private:
  static constexpr std::size_t kKeptChunks = kKeptBulkChunks;
  std::mutex mutex_;
  std::vector<void*> empty_ = [] {
    std::vector<void*> room;
    room.reserve(kKeptChunks);
    return room;
  }();
};

// Never destroyed: threads may free blocks while the program's statics are being torn down.
ChunkPool& pool() {
  static ChunkPool* const chunks = new ChunkPool;
  return *chunks;
}

void release(Chunk* chunk) noexcept {
  if (chunk->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) pool().give(chunk);
}

// The chunk this thread carves from; each thread has its own, so carving takes no lock.
struct Carver {
  Chunk* chunk = nullptr;
  std::size_t used = 0;

  ~Carver() {
    if (chunk != nullptr) release(chunk);
    chunk = nullptr;
  }

  void* carve(std::size_t bytes) {
    const std::size_t size = round_up(bytes, kBlockAlign);
    // Once every block carved from the chunk is freed, its pages are carved again.
    if (chunk != nullptr && chunk->holders.load(std::memory_order_acquire) == 1) {
      used = kHeaderBytes;
    }
    if (chunk == nullptr || used + size > kChunkBytes) {
      Chunk* fresh = pool().take();
      if (chunk != nullptr) release(chunk);
      chunk = fresh;
      used = kHeaderBytes;
    }
    chunk->holders.fetch_add(1, std::memory_order_relaxed);
    void* block = reinterpret_cast<char*>(chunk) + used;
    used += size;
    return block;
  }
};

thread_local Carver carver;

Chunk* chunk_of(void* block) {
  return reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(block) & ~(kChunkBytes - 1));
}

// The address sanitizer sees the bounds of every block only when each comes from the heap.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapOnly = true;
#else
constexpr bool kHeapOnly = false;
#endif

}  // namespace

void* map_huge_pages(std::size_t bytes, std::size_t alignment) noexcept {
  const std::size_t span = round_up(bytes, kPageBytes) + alignment;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = round_up(start, alignment);
  const std::uintptr_t end = aligned + round_up(bytes, kPageBytes);
  if (aligned > start) munmap(raw, aligned - start);
  if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
  madvise(reinterpret_cast<void*>(aligned), end - aligned, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void* allocate_bulk(std::size_t bytes) {
  if (kHeapOnly || bytes < kSmallBytes) return ::operator new(bytes);
  if (bytes < kOwnMappingBytes) return carver.carve(bytes);
  void* block = map_huge_pages(bytes, kHugePageBytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void free_bulk(void* block, std::size_t bytes) noexcept {
  if (kHeapOnly || bytes < kSmallBytes) {
    ::operator delete(block, bytes);
  } else if (bytes < kOwnMappingBytes) {
    release(chunk_of(block));
  } else {
    munmap(block, round_up(bytes, kPageBytes));
  }
}

}  // namespace kestrune
