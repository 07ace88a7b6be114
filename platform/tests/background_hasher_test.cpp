#include "platform/updater/background_hasher.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace kestrune {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(BackgroundHasher, SameHashAsHashingInPlace) {
  std::mt19937 random(11);
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  // Empty, within a block, on and around block edges, and more blocks than may wait.
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, kMiB - 1, kMiB, kMiB + 1, 7 * kMiB + 17}) {
    std::string data(size, '\0');
    for (char& byte : data) byte = static_cast<char>(random());
    Blake2b512Hasher in_place;
    in_place.update(bytes_of(data));

    BackgroundHasher background;
    // Pieces of uneven sizes, as a download arrives.
    for (std::size_t at = 0, piece = 1; at < size; at += piece, piece = piece * 3 % 70'001 + 1) {
      background.update(bytes_of(data).subspan(at, std::min(piece, size - at)));
    }
    EXPECT_EQ(background.finish(), in_place.finish()) << size;
  }
}

TEST(BackgroundHasher, AnUnfinishedHashIsDropped) {
  BackgroundHasher background;
  const std::string data(6 << 20, 'x');
  background.update(bytes_of(data));
}

}  // namespace
}  // namespace kestrune
