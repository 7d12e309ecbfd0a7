// The display tree: groups, images, rectangles and texts. A display object is
// owned by its parent group; everything else holds a Handle. Removing an
// object removes its children and tells its physics body; every later
// operation through a handle finds it gone.
// Depends on: nothing but the standard library (drawing is the painter's).
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/geometry.h"
#include "engine/display/handle.h"
#include "engine/display/touch_event.h"

namespace engine {

class Group;

using TouchListener = std::function<bool(const TouchEvent&)>;
using TapListener = std::function<bool(const TapEvent&)>;

/// Whatever rides on a display object and must follow it (a physics body).
class Attachment {
 public:
  virtual ~Attachment() = default;
  /// The game moved or turned the object: follow it.
  virtual void objectMoved() = 0;
  /// The object is being removed: let go of it.
  virtual void objectRemoved() = 0;
};

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
 public:
  enum class Kind { Group, Image, Rect, Text };

  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;
  virtual ~DisplayObject();

  Kind kind() const { return kind_; }

  float x() const { return x_; }
  float y() const { return y_; }
  void setPosition(float x, float y);
  void setX(float x) { setPosition(x, y_); }
  void setY(float y) { setPosition(x_, y); }
  /// Degrees, clockwise on the screen.
  float rotation() const { return rotation_; }
  void setRotation(float degrees);
  float xScale() const { return xScale_; }
  float yScale() const { return yScale_; }
  /// A negative scale mirrors.
  void setScale(float sx, float sy);
  /// Where the position sits inside the object: 0,0 top left, 0.5,0.5 centre.
  float anchorX() const { return anchorX_; }
  float anchorY() const { return anchorY_; }
  void setAnchor(float ax, float ay);
  float width() const { return width_; }
  float height() const { return height_; }
  void setSize(float width, float height);

  float alpha() const { return alpha_; }
  void setAlpha(float alpha) { alpha_ = alpha; }
  bool isVisible() const { return visible_; }
  void setVisible(bool visible) { visible_ = visible; }
  /// Images and texts are tinted by it; rectangles are filled with it.
  const Color& fill() const { return fill_; }
  void setFillColor(Color color) { fill_ = color; }

  Group* parent() const { return parent_; }
  bool removed() const { return removed_; }
  /// Removes the object and its children from the tree; handles read as gone.
  void removeSelf();
  /// Draws it above its siblings.
  void toFront();

  /// Listeners run in the order they were added; one returning true consumes the touch.
  void addTouchListener(TouchListener listener) { touchListeners_.push_back(std::move(listener)); }
  void addTapListener(TapListener listener) { tapListeners_.push_back(std::move(listener)); }
  void clearListeners();
  bool hasTouchListeners() const { return !touchListeners_.empty(); }
  bool hasTapListeners() const { return !tapListeners_.empty(); }
  const std::vector<TouchListener>& touchListeners() const { return touchListeners_; }
  const std::vector<TapListener>& tapListeners() const { return tapListeners_; }

  /// The object's own frame mapped into its parent's, and into the screen's.
  Affine localTransform() const;
  Affine worldTransform() const;
  /// Whether a point in content units lies on what the object draws.
  virtual bool hitTest(Point world) const;
  /// How far a point in content units lies from what the object draws (its
  /// box, or for a group its nearest visible child inside its clip): 0 on
  /// it; infinity when nothing of it can be reached (scaled to 0, empty).
  virtual float distanceTo(Point world) const;
  /// Visible, and every ancestor visible too.
  bool visibleInTree() const;

  /// One thing (a physics body) may ride on the object; it is told of moves.
  Attachment* attachment() const { return attachment_.get(); }
  void setAttachment(std::unique_ptr<Attachment> attachment);
  /// Moves the object without telling its attachment (the body writing back).
  void setPositionQuietly(float x, float y, float degrees);

  /// The game's own fields for this object (a piece's tag and index).
  std::any& userData() { return userData_; }
  const std::any& userData() const { return userData_; }

  Handle<DisplayObject> handle() { return Handle<DisplayObject>(weak_from_this()); }

 protected:
  explicit DisplayObject(Kind kind) : kind_(kind) {}
  virtual void markRemoved();
  friend class Group;

 private:
  void moved();

  Kind kind_;
  float x_ = 0, y_ = 0, rotation_ = 0, xScale_ = 1, yScale_ = 1;
  float anchorX_ = 0.5f, anchorY_ = 0.5f, width_ = 0, height_ = 0, alpha_ = 1;
  bool visible_ = true;
  bool removed_ = false;
  Color fill_{1, 1, 1, 1};
  Group* parent_ = nullptr;
  std::vector<TouchListener> touchListeners_;
  std::vector<TapListener> tapListeners_;
  std::unique_ptr<Attachment> attachment_;
  std::any userData_;
};

/// A rectangle in a group's own frame: its left and top edge and its size.
struct ClipRect {
  float left = 0, top = 0, width = 0, height = 0;
};

class Group final : public DisplayObject {
 public:
  Group() : DisplayObject(Kind::Group) {}
  ~Group() override;

  /// Moves an object into this group, on top (from wherever it was).
  void insert(DisplayObject& child);
  /// Removes every child and keeps the group.
  void clear();
  const std::vector<std::shared_ptr<DisplayObject>>& children() const { return children_; }
  std::size_t numChildren() const { return children_.size(); }
  /// A group is hit where any visible child is hit (inside its clip).
  bool hitTest(Point world) const override;
  float distanceTo(Point world) const override;
  /// Children are drawn and touched only inside this rectangle (a scroll
  /// view's window); none by default.
  void setClip(std::optional<ClipRect> clip) { clip_ = clip; }
  const std::optional<ClipRect>& clip() const { return clip_; }
  /// Whether a point in content units lies inside the clip; always without one.
  bool clipContains(Point world) const;

  Handle<Group> groupHandle() { return Handle<Group>(std::static_pointer_cast<Group>(shared_from_this())); }

  // Used by the display factory and by DisplayObject.
  void adopt(std::shared_ptr<DisplayObject> child);
  std::shared_ptr<DisplayObject> release(DisplayObject& child);
  void raise(DisplayObject& child);

 protected:
  void markRemoved() override;

 private:
  std::vector<std::shared_ptr<DisplayObject>> children_;
  std::optional<ClipRect> clip_;
};

class Image final : public DisplayObject {
 public:
  Image() : DisplayObject(Kind::Image) {}
  /// The image file relative to the resource folder ("assets/x.png").
  const std::string& path() const { return path_; }
  /// Replaces what the image shows, keeping its size and place.
  void setImage(std::string path) { path_ = std::move(path); }
  Handle<Image> imageHandle() { return Handle<Image>(std::static_pointer_cast<Image>(shared_from_this())); }

 private:
  std::string path_;
};

class Rect final : public DisplayObject {
 public:
  Rect() : DisplayObject(Kind::Rect) {}
  const Color& strokeColor() const { return stroke_; }
  float strokeWidth() const { return strokeWidth_; }
  /// An outline of this width, drawn centred on the edge.
  void setStroke(Color color, float width) { stroke_ = color, strokeWidth_ = width; }
  /// Corners rounded to quarter circles of this radius (at most half the
  /// shorter side); the outline follows them. 0, the default, is square.
  float cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(float radius) { cornerRadius_ = radius; }
  /// The radius as drawn: within 0 and half the shorter side.
  float drawnCornerRadius() const;
  /// The outline broken into dashes of about `dash` with gaps of `gap`
  /// between them (content units, along each side): every side begins and
  /// ends on a dash, so the corners are always drawn, and the dashes of a side
  /// stretch a little to fill it. A dash of 0, the default, draws it whole,
  /// and so does a rectangle with rounded corners.
  float strokeDash() const { return strokeDash_; }
  float strokeGap() const { return strokeGap_; }
  void setStrokeDash(float dash, float gap) { strokeDash_ = dash, strokeGap_ = gap; }
  /// An image laid over the fill in tiles of `tileWidth` by `tileHeight`
  /// content units, untinted, repeated across and down from the top left
  /// corner and cut at the right and bottom edges; under the outline. With
  /// `wholeTiles`, the tiles are stretched or squeezed instead so that whole
  /// ones fill the rectangle: as many across and down as come nearest to the
  /// asked size (at least one), whatever size the rectangle is given later.
  /// An empty path, the default, lays none; nor does a rectangle with
  /// rounded corners. A missing image lays the placeholder's checks.
  const std::string& pattern() const { return pattern_; }
  float patternWidth() const { return patternWidth_; }
  float patternHeight() const { return patternHeight_; }
  bool patternWholeTiles() const { return patternWholeTiles_; }
  void setPattern(std::string path, float tileWidth, float tileHeight, bool wholeTiles = false) {
    pattern_ = std::move(path), patternWidth_ = tileWidth, patternHeight_ = tileHeight;
    patternWholeTiles_ = wholeTiles;
  }
  /// Not hit beyond the rounded corners.
  bool hitTest(Point world) const override;
  Handle<Rect> rectHandle() { return Handle<Rect>(std::static_pointer_cast<Rect>(shared_from_this())); }

 private:
  Color stroke_{0, 0, 0, 1};
  float strokeWidth_ = 0;
  float cornerRadius_ = 0;
  float strokeDash_ = 0, strokeGap_ = 0;
  std::string pattern_;
  float patternWidth_ = 0, patternHeight_ = 0;
  bool patternWholeTiles_ = false;
};

/// Measures a text in content units (the display's font library).
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual Point measure(const std::string& font, float size, const std::string& text) = 0;
  /// The bytes of the longest beginning of `text`, in whole characters, that
  /// `measure` finds no wider than `width`. A longer beginning is never
  /// narrower, so by default it is found by halving.
  virtual std::size_t fit(const std::string& font, float size, std::string_view text, float width);
};

class Text final : public DisplayObject {
 public:
  Text() : DisplayObject(Kind::Text) {}
  const std::string& text() const { return text_; }
  /// Replaces the text; the object takes the new text's size.
  void setText(std::string text);
  const std::string& font() const { return font_; }
  float fontSize() const { return fontSize_; }
  /// A real outline of the letters, `width` content units wide, in its own
  /// colour around the fill; width 0 (the default) draws none.
  void setOutline(Color color, float width) { outlineColor_ = color, outlineWidth_ = width; }
  const Color& outlineColor() const { return outlineColor_; }
  float outlineWidth() const { return outlineWidth_; }
  /// A text longer than `width` is drawn smaller, evenly, so that it is never
  /// wider (a label in its button, a line in its panel); 0, the default, sets
  /// no limit. It sets the text's scale, now and at every setText.
  void setMaxWidth(float width);
  float maxWidth() const { return maxWidth_; }
  Handle<Text> textHandle() { return Handle<Text>(std::static_pointer_cast<Text>(shared_from_this())); }

 private:
  friend class Display;
  std::string text_, font_;
  float fontSize_ = 0;
  Color outlineColor_{0, 0, 0, 1};
  float outlineWidth_ = 0;
  float maxWidth_ = 0;
  TextMeasurer* measurer_ = nullptr;
};

}  // namespace engine
