/*
 * Reduces what the display would show to one number by walking the tree from the stage, parents
 * before children, and feeding each drawn object's values into one running hash. The walk carries
 * the alpha multiplied down from the ancestors and leaves out whatever is hidden. The part that
 * folds a single object stands apart, so the painter can hash its draw commands with the same
 * fields.
 */
#include "engine/display/frame_signature.h"

#include <cstdint>
#include <string>

#include "engine/display/display.h"
#include "engine/display/state_hash.h"

namespace engine {
namespace {

// Objects at or below this alpha are not drawn (the painter's rule), so
// their changes show nothing.
constexpr float kUnseenAlpha = 0.01f;

void fold(StateHash& hash, const DisplayObject& object, float parentAlpha) {
  if (!object.isVisible()) return;
  const float alpha = parentAlpha * object.alpha();
  // The product decides, not the object's own alpha: 0.05 inside a group at 0.1 gives 0.005, so
  // the whole subtree is skipped.
  if (alpha <= kUnseenAlpha) return;
  foldOwnState(hash, object);
  hash.add(alpha);
  if (object.kind() != DisplayObject::Kind::Group) return;
  const auto& group = static_cast<const Group&>(object);
  // Without the count, a last child moved out to follow its group could feed the very same values.
  // Hidden children count too.
  hash.add(static_cast<std::uint64_t>(group.numChildren()));
  for (const auto& child : group.children()) fold(hash, *child, alpha);
}

}  // namespace

// Visibility and alpha are left to the caller, since both depend on the ancestors.
void foldOwnState(StateHash& hash, const DisplayObject& object) {
  hash.add(static_cast<std::uint64_t>(object.kind()));
  for (float v : {object.x(), object.y(), object.rotation(), object.xScale(), object.yScale(), object.anchorX(),
                  object.anchorY(), object.width(), object.height()}) {
    hash.add(v);
  }
  hash.add(object.fill());
  switch (object.kind()) {
    case DisplayObject::Kind::Group:
      if (const auto& c = static_cast<const Group&>(object).clip()) {
        hash.add(c->left), hash.add(c->top), hash.add(c->width), hash.add(c->height);
      }
      break;
    // The path stands for the picture; its pixels are not read.
    case DisplayObject::Kind::Image: hash.add(static_cast<const Image&>(object).path()); break;
    case DisplayObject::Kind::Rect: {
      const auto& rect = static_cast<const Rect&>(object);
      hash.add(rect.strokeColor());
      hash.add(rect.strokeWidth());
      hash.add(rect.cornerRadius());
      hash.add(rect.strokeDash());
      hash.add(rect.strokeGap());
      hash.add(rect.pattern());
      hash.add(rect.patternWidth());
      hash.add(rect.patternHeight());
      hash.add(static_cast<std::uint64_t>(rect.patternWholeTiles()));
      break;
    }
    case DisplayObject::Kind::Text: {
      const auto& text = static_cast<const Text&>(object);
      hash.add(text.text());
      hash.add(text.font());
      hash.add(text.fontSize());
      hash.add(text.outlineColor());
      hash.add(text.outlineWidth());
      break;
    }
  }
}

std::uint64_t frameSignature(const Display& display) {
  StateHash hash;
  hash.add(static_cast<std::uint64_t>(display.pixelWidth()));
  hash.add(static_cast<std::uint64_t>(display.pixelHeight()));
  hash.add(display.backgroundColor());
  fold(hash, display.stage(), 1);
  return hash.value();
}

}  // namespace engine
