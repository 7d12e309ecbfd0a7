// The product catalogue: what each product identifier of the store grants.
// "restore" is no product: it asks for the earlier purchases back.
#pragma once

#include <span>
#include <string_view>

namespace vimbrel {

enum class ProductKind { Lives, Hints, RemoveAds };

struct Product {
  std::string_view id;
  ProductKind kind = ProductKind::Lives;
  int count = 0;  ///< lives or hints granted; 0 for the removal of advertisements
};

inline constexpr std::string_view kRestore = "restore";
inline constexpr std::string_view kRemoveAds = "com.qorta.vimbrel.removeads";

/// The product with this identifier; nullptr for one the game does not sell.
const Product* findProduct(std::string_view id);
/// Every product the game sells.
std::span<const Product> allProducts();
/// The packs are used up when granted, so the store must sell them again;
/// the removal of advertisements is bought once for good.
inline bool isConsumable(const Product& product) { return product.kind != ProductKind::RemoveAds; }

}  // namespace vimbrel
