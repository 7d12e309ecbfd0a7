// Widgets: a horizontal scroll view. A window onto a strip of content that
// follows the finger sideways, coasts on after a flick and eases back when it
// is pulled past an end. A child with a touch listener of its own (a button)
// keeps its touch until the finger has moved far enough, then hands it to the
// strip with one call. The window clips what lies outside it, for drawing and
// for touches; it draws nothing of its own.
// Depends on: display, input, time (a per-frame listener), the engine.
#pragma once

#include <memory>

#include "engine/display/display_object.h"

namespace engine {

class Engine;

struct ScrollViewDef {
  /// The window's left and top edge in the parent's frame, and its size.
  float left = 0, top = 0, width = 480, height = 360;
  /// Empty space that can be scrolled into view after the rightmost child.
  float marginAfter = 0;
  /// A touch that began on a child becomes the strip's once it has moved
  /// more than this from where it began.
  float handOverDistance = 5;
};

/// Which movement of a touch on a child hands it to the strip.
enum class HandOver { Sideways, AnyWay };

/// A handle to a scroll view: cheap to copy, and every call is a harmless
/// no-op once the window has been removed. The widget itself lives with its
/// window group and belongs to the scene that made it.
class ScrollView final {
 public:
  /// A new scroll view in `parent`, scrolled to its start.
  static ScrollView create(Engine& engine, Group& parent, const ScrollViewDef& def = {});
  ScrollView() = default;

  bool alive() const;
  /// The window: move it, insert it elsewhere, remove it with all it holds.
  Group* window() const;
  /// Where the caller inserts the children, placed in the window's own
  /// frame as they stand when the strip is scrolled to its start.
  Group* content() const;

  /// How far the content is scrolled: the content's x at the window's left edge.
  float scrollX() const;
  /// How far it can scroll: the children's right edge plus the margin, less
  /// the window's width; 0 when the content fits in the window.
  float maxScrollX() const;
  /// Jumps to x (kept within 0..maxScrollX), stopping any motion.
  void setScrollX(float x) const;
  /// Glides to x (kept within 0..maxScrollX) over this much game time.
  void scrollToX(float x, double timeMs = 400) const;
  /// Being dragged, coasting, or easing to a place.
  bool moving() const;

  /// For a child's own touch listener, called first with every event:
  /// `if (strip.takesOver(event)) return true;`. True when the strip takes
  /// the touch: the finger has moved more than the hand-over distance from
  /// where it began (sideways only, or in any direction), and the child has
  /// just been sent its cancelled phase; or the touch began while the content
  /// was coasting, and only catches it (the child sees nothing of it).
  bool takesOver(const TouchEvent& event, HandOver when = HandOver::Sideways) const;

  struct State;

 private:
  explicit ScrollView(std::weak_ptr<State> state) : state_(std::move(state)) {}
  std::weak_ptr<State> state_;
};

}  // namespace engine
