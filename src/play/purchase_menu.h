// The in-level purchase menu ("SHOP"): a tint, a panel and the strip of
// purchase rows over a level. It pauses nothing; it closes when a touch ends
// on its tint. This is what `addIAPMenu` of `addMenu` opens.
#pragma once

#include "engine/display/display_object.h"

namespace vimbrel {

class Game;

/// Opens the menu in `group`. `counterText` is passed on to the rows. When
/// the caller passes the lives display's `basket` (and `heart`), they and the
/// counter text stay above the tint, and the basket's `pressed` is cleared
/// when the menu closes.
void openPurchaseMenu(Game& game, engine::Group& group,
                      engine::Handle<engine::Text> counterText = {},
                      engine::Handle<engine::DisplayObject> heart = {},
                      engine::Handle<engine::DisplayObject> basket = {});

}  // namespace vimbrel
