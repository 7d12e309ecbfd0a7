/*
 * Keeps the tree of display objects and answers where a point falls in it. A group owns its
 * children through shared pointers, and each child points back with a plain parent pointer, which
 * is cleared whenever it leaves. Setters tell an object's attachment about moves, and removal
 * tells it to let go. Hit tests and distances take world points and use transforms composed up the
 * parent chain.
 */
#include "engine/display/display_object.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/display/utf8.h"

namespace engine {

const char* phaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Cancelled: return "cancelled";
  }
  return "?";
}

DisplayObject::~DisplayObject() {
  if (attachment_) attachment_->objectRemoved();
}

void DisplayObject::moved() {
  if (attachment_) attachment_->objectMoved();
}

void DisplayObject::setPosition(float x, float y) {
  x_ = x, y_ = y;
  moved();
}

void DisplayObject::setRotation(float degrees) {
  rotation_ = degrees;
  moved();
}

void DisplayObject::setScale(float sx, float sy) {
  xScale_ = sx, yScale_ = sy;
  moved();
}

void DisplayObject::setAnchor(float ax, float ay) {
  anchorX_ = ax, anchorY_ = ay;
  moved();
}

void DisplayObject::setSize(float width, float height) {
  width_ = width, height_ = height;
  moved();
}

// Skips moved(), so the attachment gets no objectMoved() call for this change.
void DisplayObject::setPositionQuietly(float x, float y, float degrees) {
  x_ = x, y_ = y, rotation_ = degrees;
}

void DisplayObject::setAttachment(std::unique_ptr<Attachment> attachment) {
  // The old attachment hears of its removal before it is destroyed; passing null just detaches.
  if (attachment_) attachment_->objectRemoved();
  attachment_ = std::move(attachment);
}

void DisplayObject::clearListeners() {
  touchListeners_.clear();
  tapListeners_.clear();
}

void DisplayObject::markRemoved() {
  // Set first, so a removeSelf() made from the attachment's callback returns at once. Resetting
  // the attachment below keeps the destructor from notifying it again.
  removed_ = true;
  // Let go of the body now, not when the last reference happens to drop.
  if (attachment_) {
    attachment_->objectRemoved();
    attachment_.reset();
  }
  touchListeners_.clear();
  tapListeners_.clear();
}

void DisplayObject::removeSelf() {
  if (removed_) return;
  if (parent_) {
    // Keep ourselves alive until the end of this call: the caller may be us.
    auto self = parent_->release(*this);
    markRemoved();
  } else {
    markRemoved();
  }
}

void DisplayObject::toFront() {
  if (parent_) parent_->raise(*this);
}

Affine DisplayObject::localTransform() const {
  return Affine::translateRotateScale(x_, y_, rotation_, xScale_, yScale_);
}

Affine DisplayObject::worldTransform() const {
  Affine t = localTransform();
  // The parent goes on the left, so the child's transform applies first: x 10 in a group at 100
  // with scale 2 lands at 120.
  for (const Group* p = parent_; p; p = p->parent()) t = p->localTransform() * t;
  return t;
}

bool DisplayObject::visibleInTree() const {
  for (const DisplayObject* o = this; o; o = o->parent()) {
    if (!o->isVisible()) return false;
  }
  return true;
}

bool DisplayObject::hitTest(Point world) const {
  // A transform without an inverse, such as one with a zero scale, leaves no area to hit.
  const std::optional<Affine> fromWorld = worldTransform().inverse();
  if (!fromWorld) return false;
  const Point p = fromWorld->apply(world);
  // The anchor is a fraction of the size: 0.5 with a width of 100 makes the box run from -50 to
  // 50, edges included.
  const float left = -anchorX_ * width_, top = -anchorY_ * height_;
  return p.x >= left && p.x <= left + width_ && p.y >= top && p.y <= top + height_;
}

float DisplayObject::distanceTo(Point world) const {
  const Affine toWorld = worldTransform();
  if (!toWorld.inverse()) return std::numeric_limits<float>::infinity();
  if (hitTest(world)) return 0;
  // The box's corners on the screen; the nearest point of its four edges.
  const float left = -anchorX_ * width_, top = -anchorY_ * height_;
  const Point corners[4] = {toWorld.apply({left, top}), toWorld.apply({left + width_, top}),
                            toWorld.apply({left + width_, top + height_}), toWorld.apply({left, top + height_})};
  float nearest = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 4; ++i) {
    const Point a = corners[i], b = corners[(i + 1) % 4];
    const float dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    // Projects the point onto the edge and clamps to its ends: for the edge 0,0 to 10,0 and the
    // point 13,4, t is 1.3, cut to 1, and the distance is 5. An edge of no length uses its first
    // corner.
    const float t = length2 > 0 ? std::clamp(((world.x - a.x) * dx + (world.y - a.y) * dy) / length2, 0.0f, 1.0f) : 0;
    nearest = std::min(nearest, std::hypot(world.x - (a.x + t * dx), world.y - (a.y + t * dy)));
  }
  return nearest;
}

Group::~Group() {
  for (auto& child : children_) {
    // A child held elsewhere outlives the group, so its parent pointer must not stay behind.
    child->parent_ = nullptr;
    child->markRemoved();
  }
}

// Does not take the child out of an earlier parent; release() has to come first.
void Group::adopt(std::shared_ptr<DisplayObject> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
}

std::shared_ptr<DisplayObject> Group::release(DisplayObject& child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const auto& c) { return c.get() == &child; });
  if (it == children_.end()) return nullptr;
  // Taken out before the erase, which could otherwise destroy the last reference. The child is not
  // marked removed, so it can be adopted again.
  auto owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  return owned;
}

void Group::raise(DisplayObject& child) {
  // Adopting again puts the child at the end of the list, where hitTest() looks first.
  if (auto owned = release(child)) adopt(std::move(owned));
}

void Group::insert(DisplayObject& child) {
  if (&child == this || child.removed()) return;
  for (const Group* p = this; p; p = p->parent()) {
    if (p == &child) return;  // a group cannot go inside itself
  }
  std::shared_ptr<DisplayObject> owned =
      child.parent() ? child.parent()->release(child) : child.shared_from_this();
  adopt(std::move(owned));
  // Its own position is unchanged, but the new parents can place it elsewhere in the world.
  child.moved();
}

void Group::clear() {
  // The list is emptied before any child is marked, so a callback that changes this group's
  // children cannot disturb the loop.
  auto children = std::move(children_);
  children_.clear();
  for (auto& child : children) {
    child->parent_ = nullptr;
    child->markRemoved();
  }
}

void Group::markRemoved() {
  // Children go first, so everything below is marked removed before the group itself.
  clear();
  DisplayObject::markRemoved();
}

bool Group::clipContains(Point world) const {
  if (!clip_) return true;
  const std::optional<Affine> fromWorld = worldTransform().inverse();
  if (!fromWorld) return false;
  // The clip is in the group's own coordinates, so it turns and scales with the group.
  const Point p = fromWorld->apply(world);
  return p.x >= clip_->left && p.x <= clip_->left + clip_->width && p.y >= clip_->top &&
         p.y <= clip_->top + clip_->height;
}

// The group's own size plays no part: without a visible child under the point there is no hit.
bool Group::hitTest(Point world) const {
  if (!clipContains(world)) return false;
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    if ((*it)->isVisible() && (*it)->hitTest(world)) return true;
  }
  return false;
}

float Group::distanceTo(Point world) const {
  // Outside the clip the answer is infinity, however near a child is.
  if (!clipContains(world)) return std::numeric_limits<float>::infinity();
  float nearest = std::numeric_limits<float>::infinity();
  for (const auto& child : children_) {
    if (child->isVisible()) nearest = std::min(nearest, child->distanceTo(world));
  }
  return nearest;
}

float Rect::drawnCornerRadius() const {
  // At most half the shorter side: a radius of 30 on a 100x40 rectangle becomes 20. The absolute
  // values keep the upper bound from going below zero.
  return std::clamp(cornerRadius_, 0.0f, std::min(std::abs(width()), std::abs(height())) / 2);
}

bool Rect::hitTest(Point world) const {
  // Passing this also proves that the inverse exists, which is used unchecked below.
  if (!DisplayObject::hitTest(world)) return false;
  const float r = drawnCornerRadius();
  if (r <= 0) return true;
  // Inside the box: outside a corner's circle only beyond the box shrunk by
  // the radius on both axes.
  const Point p = worldTransform().inverse()->apply(world);
  const float left = -anchorX() * width(), top = -anchorY() * height();
  // Both distances are above zero only in a corner. For a centred 100x40 box with radius 10, the
  // point -48,-18 gives 8 and 8, and 128 > 100 is outside.
  const float dx = std::max({left + r - p.x, p.x - (left + width() - r), 0.0f});
  const float dy = std::max({top + r - p.y, p.y - (top + height() - r), 0.0f});
  return dx * dx + dy * dy <= r * r;
}

std::size_t TextMeasurer::fit(const std::string& font, float size, std::string_view text, float width) {
  std::vector<std::size_t> ends;  // where each character ends
  for (std::size_t i = 0; i < text.size();) ends.push_back(i = utf8::next(text, i));
  // Binary search that takes longer prefixes to be no narrower. The first count fits and the
  // second does not, starting one past the end. If 3 of 5 characters fit, it tries 3, then 4, and
  // stops.
  std::size_t fitting = 0, notFitting = ends.size() + 1;  // counts of characters
  while (notFitting - fitting > 1) {
    const std::size_t count = (fitting + notFitting) / 2;
    const bool fits = measure(font, size, std::string(text.substr(0, ends[count - 1]))).x <= width;
    (fits ? fitting : notFitting) = count;
  }
  // Returns bytes, not characters, so a cut there never splits a UTF-8 character.
  return fitting == 0 ? 0 : ends[fitting - 1];
}

void Text::setText(std::string text) {
  text_ = std::move(text);
  if (measurer_) {
    const Point size = measurer_->measure(font_, fontSize_, text_);
    setSize(size.x, size.y);
  }
  if (maxWidth_ > 0) {
    // The fit replaces any scale set before: a width of 300 with a limit of 200 gives 2/3 on both
    // axes, and a text that fits gets 1.
    const float fit = width() > maxWidth_ ? maxWidth_ / width() : 1.0f;
    setScale(fit, fit);
  }
}

void Text::setMaxWidth(float width) {
  // Zero means no limit, and negative widths count as zero.
  maxWidth_ = std::max(0.0f, width);
  setText(std::move(text_));
}

}  // namespace engine
