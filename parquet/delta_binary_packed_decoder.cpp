#include "parquet/delta_binary_packed_decoder.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include <immintrin.h>

#include "parquet/error_text.hpp"
#include "parquet/varint.hpp"

namespace kestrune::parquet {
namespace {

// Far above the 128 to 2048 values writers use; it bounds the width bytes of one block.
constexpr std::uint64_t max_block_values = std::uint64_t{1} << 20;

std::unexpected<std::string> broken(std::string_view what) {
  return std::unexpected(error_text("DELTA_BINARY_PACKED: ", what));
}

// Only the low 32 bits of each value are kept, and they depend only on the low 32 bits of the
// first value, the min deltas and the deltas: 32-bit sums give the 64-bit answer. The low 32
// bits of a delta of any width lie within the eight bytes from its first byte.
struct Running {
  std::uint32_t value = 0;
  std::uint32_t min_delta = 0;
};

// Groups of eight deltas of Width bits, unpacked and summed into `out`. Reads up to eight
// bytes past each group.
template <unsigned Width>
void add_groups(const std::uint8_t* in, std::size_t groups, Running& running, std::int32_t* out) {
  constexpr std::uint64_t mask = Width >= 32 ? 0xFFFFFFFFu : (std::uint64_t{1} << Width) - 1;
  std::uint32_t value = running.value;
  const std::uint32_t min = running.min_delta;
  for (std::size_t g = 0; g < groups; ++g, in += Width, out += 8) {
    for (unsigned i = 0; i < 8; ++i) {
      std::uint64_t word;
      std::memcpy(&word, in + i * Width / 8, sizeof word);
      value += min + static_cast<std::uint32_t>((word >> (i * Width % 8)) & mask);
      out[i] = static_cast<std::int32_t>(value);
    }
  }
  running.value = value;
}

// How the AVX2 kernel takes eight deltas of one width apart: the byte shuffle that gives each
// lane its four-byte window (values 0 to 3 from the sixteen bytes at the group's start, 4 to 7
// from the sixteen at the byte of value 4), the shift in each lane, the mask.
struct LaneLayout {
  std::array<std::uint8_t, 32> windows{};
  std::array<std::uint32_t, 8> shifts{};
  std::uint32_t mask = 0;
  std::uint32_t high_half = 0;  // the byte of value 4
};

// Widths up to 25: a delta and its shift fit a four-byte window.
constexpr unsigned kMaxLaneWidth = 25;

constexpr std::array<LaneLayout, kMaxLaneWidth + 1> lane_layouts() {
  std::array<LaneLayout, kMaxLaneWidth + 1> layouts{};
  for (unsigned width = 0; width <= kMaxLaneWidth; ++width) {
    LaneLayout& l = layouts[width];
    l.high_half = 4 * width / 8;
    l.mask = (std::uint32_t{1} << width) - 1;
    for (unsigned i = 0; i < 8; ++i) {
      const unsigned base = i < 4 ? 0 : l.high_half;
      for (unsigned b = 0; b < 4; ++b) {
        l.windows[i * 4 + b] = static_cast<std::uint8_t>(i * width / 8 - base + b);
      }
      l.shifts[i] = i * width % 8;
    }
  }
  return layouts;
}

constexpr std::array<LaneLayout, kMaxLaneWidth + 1> kLaneLayouts = lane_layouts();

// A whole block with AVX2: for each miniblock (every width at most 25) its groups' windows
// shuffled into lanes, shifted and masked, then a running sum across the eight lanes. Reads
// up to sixteen bytes past each group's start and past the byte of its fifth value.
__attribute__((target("avx2"))) void add_block_avx2(const std::uint8_t* in,
                                                    std::span<const std::uint8_t> widths,
                                                    std::size_t groups, Running& running,
                                                    std::int32_t* out) {
  const __m256i min = _mm256_set1_epi32(static_cast<int>(running.min_delta));
  const __m256i last_lane = _mm256_set1_epi32(7);
  __m256i value = _mm256_set1_epi32(static_cast<int>(running.value));
  for (const std::uint8_t width : widths) {
    const LaneLayout& layout = kLaneLayouts[width];
    const __m256i windows =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(layout.windows.data()));
    const __m256i shifts =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(layout.shifts.data()));
    const __m256i mask = _mm256_set1_epi32(static_cast<int>(layout.mask));
    for (std::size_t g = 0; g < groups; ++g, in += width, out += 8) {
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + layout.high_half));
      __m256i d = _mm256_shuffle_epi8(_mm256_set_m128i(high, low), windows);
      d = _mm256_add_epi32(_mm256_and_si256(_mm256_srlv_epi32(d, shifts), mask), min);
      // Sums within each half, then the low half's total carried into the high half.
      d = _mm256_add_epi32(d, _mm256_slli_si256(d, 4));
      d = _mm256_add_epi32(d, _mm256_slli_si256(d, 8));
      d = _mm256_add_epi32(d, _mm256_shuffle_epi32(_mm256_permute2x128_si256(d, d, 0x08), 0xFF));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_add_epi32(d, value));
      // The group's total, taken apart from the running value, keeps the chain between
      // groups to one addition.
      value = _mm256_add_epi32(value, _mm256_permutevar8x32_epi32(d, last_lane));
    }
  }
  running.value = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(value));
}

bool has_avx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

using AddGroups = void (*)(const std::uint8_t*, std::size_t, Running&, std::int32_t*);
using Kernels = std::array<AddGroups, 65>;

template <unsigned... Widths>
constexpr Kernels scalar_table(std::integer_sequence<unsigned, Widths...>) {
  return {&add_groups<Widths>...};
}

constexpr Kernels kScalarKernels = scalar_table(std::make_integer_sequence<unsigned, 65>{});

// `values` deltas (a multiple of eight) of `width` bits from `in`, which holds at least their
// bytes, summed into `out` (room for `values`); `needed` of them are kept.
void add_deltas(std::span<const std::uint8_t> in, unsigned width, std::size_t values,
                std::size_t needed, Running& running, std::int32_t* out) {
  const std::size_t groups = values / 8;
  // Straight from the input while sixteen bytes follow the groups (the kernels read past a
  // group's bytes), the rest through a padded copy; values past `needed` go to scratch so
  // `out` is never written past its end.
  std::size_t direct = needed / 8;
  if (direct * width + 16 > in.size()) {  // near the page's end only: spare the division
    direct = in.size() < 16 ? 0 : std::min(direct, (in.size() - 16) / width);
  }
  kScalarKernels[width](in.data(), direct, running, out);
  std::array<std::int32_t, 8> spill;
  for (std::size_t g = direct; g < groups; ++g) {
    std::array<std::uint8_t, 64 + 16> padded{};
    std::memcpy(padded.data(), in.data() + g * width, width);
    const bool whole = (g + 1) * 8 <= needed;
    kScalarKernels[width](padded.data(), 1, running, whole ? out + g * 8 : spill.data());
    if (!whole) {
      std::copy_n(spill.begin(), needed - g * 8, out + g * 8);
      return;
    }
  }
}

std::expected<std::size_t, std::string> decode_with(bool avx2, std::span<const std::uint8_t> in,
                                                    std::span<std::int32_t> out) {
  std::size_t pos = 0;
  const auto block_values = read_varint(in, pos);
  const auto miniblocks = read_varint(in, pos);
  const auto total = read_varint(in, pos);
  const auto first = read_varint(in, pos);
  if (!block_values || !miniblocks || !total || !first) return broken("header ends early");
  if (*block_values == 0 || *block_values > max_block_values || *miniblocks == 0 ||
      *block_values % *miniblocks != 0 || (*block_values / *miniblocks) % 8 != 0) {
    return broken(
        error_text("block of ", *block_values, " values in ", *miniblocks, " miniblocks"));
  }
  if (*total < out.size()) {
    return broken(error_text(*total, " values announced, ", out.size(), " needed"));
  }
  if (out.empty()) return pos;

  const std::size_t miniblock_values = *block_values / *miniblocks;
  Running running{static_cast<std::uint32_t>(unzigzag(*first)), 0};
  out[0] = static_cast<std::int32_t>(running.value);
  std::size_t done = 1;
  while (done < out.size()) {
    const auto min_delta = read_varint(in, pos);
    if (!min_delta) return broken("block header ends early");
    running.min_delta = static_cast<std::uint32_t>(unzigzag(*min_delta));
    if (in.size() - pos < *miniblocks) return broken("block header ends early");
    const std::span<const std::uint8_t> widths = in.subspan(pos, *miniblocks);
    pos += *miniblocks;
    if (avx2 && *block_values <= out.size() - done) {
      // A whole block of narrow miniblocks with room to read past it: one AVX2 pass.
      std::size_t bytes = 0;
      bool narrow = true;
      for (const std::uint8_t width : widths) {
        narrow = narrow && width <= kMaxLaneWidth;
        bytes += miniblock_values / 8 * width;
      }
      if (narrow && bytes + 16 <= in.size() - pos) {
        add_block_avx2(in.data() + pos, widths, miniblock_values / 8, running, out.data() + done);
        done += *block_values;
        pos += bytes;
        continue;
      }
    }
    for (std::size_t m = 0; m < widths.size() && done < out.size(); ++m) {
      const unsigned width = widths[m];
      if (width > 64) return broken(error_text("miniblock width ", width));
      const std::size_t miniblock_bytes = miniblock_values / 8 * width;
      if (miniblock_values <= out.size() - done && miniblock_bytes + 16 <= in.size() - pos) {
        // A whole miniblock with room to read past it: the kernel alone.
        kScalarKernels[width](in.data() + pos, miniblock_values / 8, running, out.data() + done);
        done += miniblock_values;
        pos += miniblock_bytes;
        continue;
      }
      // A last miniblock needs only the groups holding needed values.
      const std::size_t needed = std::min(miniblock_values, out.size() - done);
      const std::size_t values = (needed + 7) / 8 * 8;
      if (in.size() - pos < values / 8 * width) return broken("miniblock ends early");
      add_deltas(in.subspan(pos), width, values, needed, running, out.data() + done);
      done += needed;
      pos += std::min(miniblock_bytes, in.size() - pos);
    }
  }
  return pos;
}

}  // namespace

std::expected<std::size_t, std::string> decode_delta_binary_packed(std::span<const std::uint8_t> in,
                                                                   std::span<std::int32_t> out) {
  return decode_with(has_avx2(), in, out);
}

std::expected<std::size_t, std::string> decode_delta_binary_packed_scalar(
    std::span<const std::uint8_t> in, std::span<std::int32_t> out) {
  return decode_with(false, in, out);
}

}  // namespace kestrune::parquet
