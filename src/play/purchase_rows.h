// The rows of the shop screen and of the in-level purchase menu: large
// buttons side by side in a sideways strip (watch an ad for a life, remove
// the advertisements, the five lives packs, and on the shop screen the
// restore). A row acts when a touch ends on it; a touch that moves more than
// 5 units sideways goes to the strip instead.
#pragma once

#include <cstddef>

#include "engine/display/display_object.h"
#include "engine/widgets/scroll_view.h"

namespace vimbrel {

class Game;

/// Which place the rows are for.
enum class RowsPlace {
  Shop,     ///< all eight rows; watch-ad and restore only act while `paused` is false
  InLevel,  ///< the first seven; no row consults `paused`
};

/// The centre x of row `index` (0-based) in the strip's content: the first
/// two 198 units apart, then 200 apart.
float purchaseRowX(std::size_t index);
/// How many rows the place shows.
std::size_t purchaseRowCount(RowsPlace place);

/// Puts the rows into the strip; each passes `counterText` on as the counter text.
void addPurchaseRows(Game& game, const engine::ScrollView& strip,
                     const engine::Handle<engine::Text>& counterText, RowsPlace place);

}  // namespace vimbrel
