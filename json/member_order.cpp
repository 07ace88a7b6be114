/*
 * Lists an object's members in ascending name order and keeps only the last of each repeated name.
 * Up to 16 pointers go into the fixed array and more go into the vector, and members_ views
 * whichever was filled, so a MapOrder must not outlive its object.
 */
#include "json/member_order.hpp"

#include <algorithm>
#include <functional>

namespace kestrune::json {

MapOrder::MapOrder(const Object& object) {
  std::span<const Member*> all = std::span(small_).first(std::min(object.size(), small_.size()));
  if (object.size() > small_.size()) {
    large_.resize(object.size());
    all = large_;
  }
  for (std::size_t i = 0; i < object.size(); ++i) all[i] = &object[i];
  // Equal names are ordered by address, so the dedup below keeps the highest-addressed member of
  // each name.
  std::sort(all.begin(), all.end(), [](const Member* a, const Member* b) {
    return a->name != b->name ? a->name < b->name : std::less<>{}(a, b);
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Only the last entry of each run of equal names survives. For example, a at p0, b at p1 and a
    // at p2 sort to a(p0), a(p2), b(p1), and a(p0) is skipped.
    if (i + 1 < all.size() && all[i + 1]->name == all[i]->name) continue;
    all[kept++] = all[i];
  }
  members_ = all.first(kept);
}

bool strictly_ascending(const Object& object) {
  return std::adjacent_find(object.begin(), object.end(), [](const Member& a, const Member& b) {
           return !(a.name < b.name);
         }) == object.end();
}

std::size_t member_count(const Object& object, Mode mode) {
  // A strictly ascending object has no repeated names and is already in map order, so sorting is
  // skipped.
  if (mode == Mode::text || strictly_ascending(object)) return object.size();
  return MapOrder(object).members().size();
}

}  // namespace kestrune::json
