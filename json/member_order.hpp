#pragma once
// The order in which a reader meets an object's members: text order for a file's text; for a
// command argument, which arrives as a map, ascending byte order of the names with only the
// last of a repeated name.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "json/read.hpp"
#include "json/value.hpp"

namespace kestrune::json {

// An argument's members in map order. Small objects are ordered without allocating.
class MapOrder {
 public:
  explicit MapOrder(const Object& object);
  MapOrder(const MapOrder&) = delete;
  MapOrder& operator=(const MapOrder&) = delete;

  std::span<const Member* const> members() const { return members_; }

 private:
  std::array<const Member*, 16> small_{};
  std::vector<const Member*> large_;
  std::span<const Member*> members_;
};

bool strictly_ascending(const Object& object);

// Visits the members in the mode's order and stops at the first failure.
template <class Visit>
Status for_each_member(const Object& object, Mode mode, Visit&& visit) {
  if (mode == Mode::text || strictly_ascending(object)) {
    for (const Member& member : object) {
      if (auto status = visit(member); !status) return status;
    }
    return {};
  }
  const MapOrder order(object);
  for (const Member* member : order.members()) {
    if (auto status = visit(*member); !status) return status;
  }
  return {};
}

// How many members the mode sees.
std::size_t member_count(const Object& object, Mode mode);

}  // namespace kestrune::json
