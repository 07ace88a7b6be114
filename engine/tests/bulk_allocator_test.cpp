#include "engine/bulk_allocator.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/chain.hpp"

namespace kestrune {
namespace {

// Sizes on every path: the general heap, carved from a chunk, a chunk's worth, a mapping of its
// own.
constexpr std::size_t kQuoteCounts[] = {1, 31, 32, 700, 5000, 130'000, 140'000};

QuoteList numbered_quotes(std::size_t count, std::size_t owner) {
  QuoteList quotes;
  quotes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    quotes.push_back(
        {static_cast<double>(owner), static_cast<double>(i), 0, static_cast<std::int32_t>(i)});
  }
  return quotes;
}

bool holds_numbered(const QuoteList& quotes, std::size_t count, std::size_t owner) {
  if (quotes.size() != count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (quotes[i].strike != static_cast<double>(owner) || quotes[i].bid != static_cast<double>(i)) {
      return false;
    }
  }
  return true;
}

// Lists made on several threads share no byte, and each may be freed on another thread.
TEST(BulkAllocator, ListsMadeOnManyThreadsAreDistinctAndFreedAnywhere) {
  constexpr std::size_t kThreads = 4;
  constexpr std::size_t kRounds = 3;
  std::vector<std::vector<QuoteList>> made(kThreads);
  {
    std::vector<std::jthread> makers;
    for (std::size_t t = 0; t < kThreads; ++t) {
      makers.emplace_back([&made, t] {
        for (std::size_t round = 0; round < kRounds; ++round) {
          for (std::size_t count : kQuoteCounts) made[t].push_back(numbered_quotes(count, t));
        }
      });
    }
  }
  std::vector<std::jthread> checkers;
  for (std::size_t t = 0; t < kThreads; ++t) {
    checkers.emplace_back([&made, t] {
      const std::size_t owner = (t + 1) % kThreads;  // another thread's lists
      std::size_t at = 0;
      for (std::size_t round = 0; round < kRounds; ++round) {
        for (std::size_t count : kQuoteCounts) {
          EXPECT_TRUE(holds_numbered(made[owner][at], count, owner)) << count;
          ++at;
        }
      }
      made[owner].clear();
    });
  }
}

bool is_mapped(const void* address) {
  const auto page = reinterpret_cast<std::uintptr_t>(address) & ~std::uintptr_t{4095};
  return msync(reinterpret_cast<void*>(page), 4096, MS_ASYNC) == 0 || errno != ENOMEM;
}

// The kernel's flags for the mapping that holds `address` ("hg": asked for huge pages).
std::string mapping_flags(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t low = 0;
    std::uintptr_t high = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> low >> dash >> high && dash == '-') inside = low <= at && at < high;
    if (inside && line.starts_with("VmFlags:")) return line;
  }
  return {};
}

// A kernel set never to give huge pages refuses to be asked.
bool huge_pages_offered() {
  std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string text;
  std::getline(setting, text);
  return !text.empty() && text.find("[never]") == std::string::npos;
}

TEST(BulkAllocator, ChunksAskForHugePagesAndFewAreKeptOnceEmptied) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under the address sanitizer every block comes from the heap";
#endif
  constexpr std::size_t kChunks = kKeptBulkChunks + 8;
  constexpr std::size_t kQuotesPerBlock = kBulkChunkBytes / 8 / sizeof(OptionQuote);
  std::vector<QuoteList> lists;
  std::set<std::uintptr_t> chunks;
  // A thread of its own, whose hold on the chunk it carves from ends with it.
  std::jthread([&] {
    while (chunks.size() < kChunks) {
      lists.emplace_back().reserve(kQuotesPerBlock);
      chunks.insert(reinterpret_cast<std::uintptr_t>(lists.back().data()) & ~(kBulkChunkBytes - 1));
    }
  }).join();
  if (huge_pages_offered()) {
    EXPECT_NE(mapping_flags(lists.front().data()).find(" hg"), std::string::npos);
  }
  lists.clear();
  std::size_t still_mapped = 0;
  for (std::uintptr_t chunk : chunks) still_mapped += is_mapped(reinterpret_cast<void*>(chunk));
  EXPECT_LE(still_mapped, kKeptBulkChunks);
}

TEST(BulkAllocator, AThreadCarvesItsEmptiedChunkAgain) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under the address sanitizer every block comes from the heap";
#endif
  std::jthread([] {
    QuoteList first = numbered_quotes(1000, 1);
    const void* carved_at = first.data();
    QuoteList kept = numbered_quotes(1000, 2);
    first = QuoteList();
    EXPECT_NE(numbered_quotes(1000, 3).data(), carved_at);  // the chunk still holds a block
    kept = QuoteList();
    EXPECT_EQ(numbered_quotes(1000, 4).data(), carved_at);
  }).join();
}

}  // namespace
}  // namespace kestrune
