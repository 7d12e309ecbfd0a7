/*
 * Holds the fixed table of what the store sells and looks products up in it by exact identifier.
 */
#include "services/catalogue.h"

#include <array>

namespace vimbrel {
namespace {

// kRemoveAds is shared with the purchase code, which compares identifiers with it. The array size
// must follow the number of rows.
constexpr std::array<Product, 11> kProducts = {{
    {"com.qorta.vimbrel.lives5", ProductKind::Lives, 5},
    {"com.qorta.vimbrel.lives10", ProductKind::Lives, 10},
    {"com.qorta.vimbrel.lives20", ProductKind::Lives, 20},
    {"com.qorta.vimbrel.lives100", ProductKind::Lives, 100},
    {"com.qorta.vimbrel.lives1000", ProductKind::Lives, 1000},
    {"com.qorta.vimbrel.hints5", ProductKind::Hints, 5},
    {"com.qorta.vimbrel.hints10", ProductKind::Hints, 10},
    {"com.qorta.vimbrel.hints20", ProductKind::Hints, 20},
    {"com.qorta.vimbrel.hints100", ProductKind::Hints, 100},
    {"com.qorta.vimbrel.hints1000", ProductKind::Hints, 1000},
    {kRemoveAds, ProductKind::RemoveAds, 0},
}};

}  // namespace

// The pointer leads into the static table, so it stays valid for the whole run. kRestore has no
// row and gives nullptr.
const Product* findProduct(std::string_view id) {
  for (const Product& p : kProducts) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

std::span<const Product> allProducts() { return kProducts; }

}  // namespace vimbrel
