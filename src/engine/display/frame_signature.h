// What a frame would show, as one number: two trees with the same signature
// draw the same pixels. The window uses it to draw only when something changed
// or moves, so an idle screen costs next to nothing.
// Depends on: display.
#pragma once

#include <cstdint>

namespace engine {

class Display;
class DisplayObject;
class StateHash;

/// Folds everything the painter reads (viewport, background, and every drawn
/// object's kind, place, size, colours, alpha, image, text and clip) into a hash.
std::uint64_t frameSignature(const Display& display);

/// Folds what the painter reads of one object itself (kind, place, size,
/// colours, image, text, a group's clip; not its children) into a hash.
void foldOwnState(StateHash& hash, const DisplayObject& object);

}  // namespace engine
