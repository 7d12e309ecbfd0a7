#include "engine/alert/alert.h"

#include <algorithm>
#include <utility>

#include "engine/alert/text_wrap.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/trace/trace.h"

namespace engine {
namespace {

// The theme's ink on its panel colour, rounded buttons outlined in the ink,
// over a dimmed screen.
constexpr Color kTint{0, 0, 0, 0.6f};

constexpr float kPanelWidth = 300;
constexpr float kPanelMaxHeight = 340;  // the content area less a margin
constexpr float kPanelRadius = 14;
constexpr float kPanelOutline = 4;
constexpr float kPadding = 18;
constexpr float kTitleSize = 24;
constexpr float kMessageSize = 16;
constexpr float kGapAfterTitle = 8;
constexpr float kGapBeforeButtons = 16;
constexpr float kButtonHeight = 38;
constexpr float kButtonRadius = 10;
constexpr float kButtonOutline = 3;
constexpr float kButtonGap = 10;
constexpr float kLabelSize = 18;
constexpr float kLabelPadding = 10;  // each side of a label inside its button
constexpr int kMaxTitleLines = 3;

// The input layer's finger (the mouse and the script both use it).
constexpr std::uint32_t kFinger = 1;

float lineHeight(Display& display, float size) {
  return display.fonts().measure(display.theme().font, size, "").y;
}

// At most `most` lines; the last one kept ends with "..." when some are left out.
void capLines(Display& display, std::vector<std::string>& lines, std::size_t most, float size,
              float width) {
  if (lines.size() <= most) return;
  lines.resize(std::max<std::size_t>(most, 1));
  lines.back() = fitLine(display.fonts(), display.theme().font, size, lines.back() + "...", width);
}

Rect& addRoundedBox(Display& display, Group& parent, float width, float height, float radius, Color fill) {
  Rect& box = display.newRect(parent, 0, 0, width, height);
  box.setCornerRadius(radius);
  box.setFillColor(fill);
  return box;
}

/// An alert's panel measured before it is drawn: its lines of title and
/// message, how its buttons stand, and its height.
struct PanelLayout {
  std::vector<std::string> title, message;
  bool sideBySide = false;  // the buttons in a row, else stacked
  float buttonWidth = 0;
  float titleLine = 0, messageLine = 0;
  float height = 0;
};

PanelLayout layOutPanel(Display& display, const AlertContent& content) {
  FontLibrary& fonts = display.fonts();
  const std::string& font = display.theme().font;
  const float inner = kPanelWidth - 2 * kPadding;
  PanelLayout out;
  out.title = wrapText(fonts, font, kTitleSize, content.title, inner);
  out.message = wrapText(fonts, font, kMessageSize, content.message, inner);
  capLines(display, out.title, kMaxTitleLines, kTitleSize, inner);

  // Side by side in equal widths when every label fits its share, else stacked.
  const auto n = static_cast<float>(content.buttons.size());
  const float shareWidth = (inner - kButtonGap * (n - 1)) / n;
  out.sideBySide = std::all_of(content.buttons.begin(), content.buttons.end(), [&](const std::string& label) {
    return fonts.measure(font, kLabelSize, label).x + 2 * kLabelPadding <= shareWidth;
  });
  out.buttonWidth = out.sideBySide ? shareWidth : inner;
  const float buttonsHeight = out.sideBySide ? kButtonHeight : n * kButtonHeight + (n - 1) * kButtonGap;

  out.titleLine = lineHeight(display, kTitleSize);
  out.messageLine = lineHeight(display, kMessageSize);
  auto panelHeight = [&] {
    const bool text = !out.title.empty() || !out.message.empty();
    return 2 * kPadding + static_cast<float>(out.title.size()) * out.titleLine +
           (!out.title.empty() && !out.message.empty() ? kGapAfterTitle : 0) +
           static_cast<float>(out.message.size()) * out.messageLine + (text ? kGapBeforeButtons : 0) +
           buttonsHeight;
  };
  // A message too long for the screen is cut short rather than drawn off it.
  while (out.message.size() > 1 && panelHeight() > kPanelMaxHeight)
    capLines(display, out.message, out.message.size() - 1, kMessageSize, inner);
  out.height = panelHeight();
  return out;
}

}  // namespace

// What the top alert looks like on the stage, and the touch on it. One view
// lives as long as the alerts, so a listener that presses a button never
// outlives the object it runs on; only its display objects are rebuilt.
class Alerts::View {
 public:
  View(Alerts& owner, Display& display) : owner_(owner), display_(display) {}
  ~View() {
    if (Group* overlay = overlay_.get()) overlay->removeSelf();
  }

  void build(const Entry* top);
  void settle();
  void raise();
  bool alive() const { return overlay_.alive(); }
  void claimFinger(Input& input);
  std::optional<Point> buttonCentre(int index) const;

 private:
  struct Button {
    Handle<Rect> face;
    Handle<Text> label;
    Point centre;
  };

  void coverScreen();
  void buildPanel(Group& overlay, const Entry& top);
  /// The buttons of the top alert, from `y` down in the panel centred at `centre`.
  void addButtons(Group& panel, const Entry& top, const PanelLayout& layout, Point centre, float y);
  bool onTint(const TouchEvent& event);
  bool onButton(AlertId id, int index, const TouchEvent& event);
  void light(int index);

  Alerts& owner_;
  Display& display_;
  Handle<Group> overlay_;
  Handle<Rect> tint_;
  std::vector<Button> buttons_;
  // The touch that began on this alert: only it can press a button, so a
  // finger that was down before the alert appeared presses nothing.
  std::optional<std::uint32_t> touch_;
  int lit_ = 0;
  // The touch that pressed the last alert ends in a tap at the same spot:
  // the tint stays until the frame is over to take it, or the scene beneath
  // would get the tap of the finger that answered the alert.
  bool swallowTap_ = false;
};

void Alerts::View::build(const Entry* top) {
  touch_.reset();
  lit_ = 0;
  buttons_.clear();
  Group* overlay = overlay_.get();
  if (!top) {
    if (overlay && swallowTap_) {
      // Clear, so it is never seen, and with no touch listener, so touches
      // pass through it.
      overlay->clear();
      Rect& tint = display_.newRect(*overlay, 0, 0, 1, 1);
      tint.setFillColor({0, 0, 0, 0});
      tint.addTapListener([this](const TapEvent&) { return std::exchange(swallowTap_, false); });
      tint_ = tint.rectHandle();
      coverScreen();
    } else if (overlay) {
      overlay->removeSelf();
      overlay_.reset();
    }
    return;
  }
  if (overlay) {
    overlay->clear();
  } else {
    overlay = &display_.newGroup();
    overlay_ = overlay->groupHandle();
  }
  raise();
  Rect& tint = display_.newRect(*overlay, 0, 0, 1, 1);
  tint.setFillColor(kTint);
  tint.addTouchListener([this](const TouchEvent& e) { return onTint(e); });
  tint.addTapListener([this](const TapEvent&) {
    swallowTap_ = false;
    return true;
  });
  tint_ = tint.rectHandle();
  coverScreen();
  buildPanel(*overlay, *top);
}

void Alerts::View::settle() {
  swallowTap_ = false;
  if (owner_.entries_.empty()) {
    if (Group* overlay = overlay_.get()) overlay->removeSelf();
    overlay_.reset();
    return;
  }
  raise();
  coverScreen();
}

void Alerts::View::claimFinger(Input& input) {
  // A finger already down belongs to what lay beneath: whatever holds it is
  // told the touch is cancelled, and the rest of it goes to the tint, so it
  // can neither act on the scene nor press a button it did not begin on.
  Rect* tint = tint_.get();
  if (!tint) return;
  TouchEvent finger;
  finger.id = kFinger;
  input.takeOver(*tint, finger);
}

void Alerts::View::raise() {
  Group* overlay = overlay_.get();
  if (!overlay) return;
  const auto& onStage = display_.stage().children();
  if (!onStage.empty() && onStage.back().get() != overlay) overlay->toFront();
}

void Alerts::View::coverScreen() {
  // The whole window, letterbox margins included, and a unit beyond against rounding.
  if (Rect* tint = tint_.get()) {
    const float w = display_.actualContentWidth(), h = display_.actualContentHeight();
    tint->setPosition(display_.screenOriginX() + w / 2, display_.screenOriginY() + h / 2);
    tint->setSize(w + 2, h + 2);
  }
}

void Alerts::View::buildPanel(Group& overlay, const Entry& top) {
  const Theme& theme = display_.theme();
  const PanelLayout layout = layOutPanel(display_, top.content);
  const Point centre{kContentWidth / 2, kContentHeight / 2};
  Group& panel = display_.newGroup(&overlay);
  panel.setPosition(centre.x, centre.y);
  // An outline is a box in the ink under a box in the panel colour, so the
  // whole outline takes touches.
  addRoundedBox(display_, panel, kPanelWidth, layout.height, kPanelRadius, theme.ink);
  addRoundedBox(display_, panel, kPanelWidth - 2 * kPanelOutline, layout.height - 2 * kPanelOutline,
                kPanelRadius - kPanelOutline, theme.panel);

  float y = -layout.height / 2 + kPadding;
  auto addLines = [&](const std::vector<std::string>& lines, float size, float step) {
    for (const auto& line : lines) {
      display_.newText(panel, line, 0, y + step / 2, theme.font, size).setFillColor(theme.ink);
      y += step;
    }
  };
  addLines(layout.title, kTitleSize, layout.titleLine);
  if (!layout.title.empty() && !layout.message.empty()) y += kGapAfterTitle;
  addLines(layout.message, kMessageSize, layout.messageLine);
  if (!layout.title.empty() || !layout.message.empty()) y += kGapBeforeButtons;
  addButtons(panel, top, layout, centre, y);
}

void Alerts::View::addButtons(Group& panel, const Entry& top, const PanelLayout& layout, Point centre,
                              float y) {
  FontLibrary& fonts = display_.fonts();
  const Theme& theme = display_.theme();
  const float inner = kPanelWidth - 2 * kPadding;
  const float buttonWidth = layout.buttonWidth;
  const std::vector<std::string>& labels = top.content.buttons;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const auto k = static_cast<float>(i);
    const Point at = layout.sideBySide
                         ? Point{-inner / 2 + buttonWidth / 2 + k * (buttonWidth + kButtonGap),
                                 y + kButtonHeight / 2}
                         : Point{0, y + kButtonHeight / 2 + k * (kButtonHeight + kButtonGap)};
    Group& button = display_.newGroup(&panel);
    button.setPosition(at.x, at.y);
    addRoundedBox(display_, button, buttonWidth, kButtonHeight, kButtonRadius, theme.ink);
    Rect& face = addRoundedBox(display_, button, buttonWidth - 2 * kButtonOutline,
                               kButtonHeight - 2 * kButtonOutline, kButtonRadius - kButtonOutline,
                               theme.panel);
    const std::string label = fitLine(fonts, theme.font, kLabelSize, labels[i], buttonWidth - 2 * kLabelPadding);
    Text& text = display_.newText(button, label, 0, 0, theme.font, kLabelSize);
    text.setFillColor(theme.ink);
    const int index = static_cast<int>(i) + 1;
    button.addTouchListener(
        [this, id = top.id, index](const TouchEvent& e) { return onButton(id, index, e); });
    buttons_.push_back({face.rectHandle(), text.textHandle(), {centre.x + at.x, centre.y + at.y}});
  }
}

bool Alerts::View::onTint(const TouchEvent& event) {
  switch (event.phase) {
    case TouchPhase::Began:
      touch_ = event.id;
      break;
    case TouchPhase::Moved:
      break;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
      if (touch_ == event.id) touch_.reset();
      break;
  }
  light(0);  // the finger is on no button
  return true;
}

bool Alerts::View::onButton(AlertId id, int index, const TouchEvent& event) {
  switch (event.phase) {
    case TouchPhase::Began:
      touch_ = event.id;
      light(index);
      break;
    case TouchPhase::Moved:
      light(touch_ == event.id ? index : 0);
      break;
    case TouchPhase::Cancelled:
      touch_.reset();
      light(0);
      break;
    case TouchPhase::Ended:
      light(0);
      if (touch_ == event.id) {
        touch_.reset();
        swallowTap_ = true;
        owner_.press(id, index);  // rebuilds the display objects; this view stays
      }
      break;
  }
  return true;
}

void Alerts::View::light(int index) {
  if (index == lit_) return;
  const Theme& theme = display_.theme();
  auto set = [&](int which, bool lit) {
    if (which < 1 || which > static_cast<int>(buttons_.size())) return;
    const Button& button = buttons_[static_cast<std::size_t>(which - 1)];
    // A pressed button turns dark with a yellow label, the menus' pressed look.
    if (Rect* face = button.face.get()) face->setFillColor(lit ? theme.ink : theme.panel);
    if (Text* label = button.label.get()) label->setFillColor(lit ? theme.panel : theme.ink);
  };
  set(lit_, false);
  set(index, true);
  lit_ = index;
}

std::optional<Point> Alerts::View::buttonCentre(int index) const {
  if (index < 1 || index > static_cast<int>(buttons_.size())) return std::nullopt;
  return buttons_[static_cast<std::size_t>(index - 1)].centre;
}

Alerts::Alerts(Display& display, Input& input, Trace& trace)
    : input_(input),
      trace_(trace),
      view_(std::make_unique<View>(*this, display)) {}

Alerts::~Alerts() = default;

AlertId Alerts::show(std::string title, std::string message, std::vector<std::string> buttons,
                     Completion onComplete) {
  if (buttons.empty()) buttons.push_back("OK");
  const AlertId id = nextId_++;
  trace_.write("alert", {{"title", title}, {"message", message}, {"buttons", buttons}});
  entries_.push_back(
      {id, {std::move(title), std::move(message), std::move(buttons)}, std::move(onComplete)});
  rebuild();
  view_->claimFinger(input_);
  return id;
}

bool Alerts::cancel(AlertId id) {
  auto it =
      std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
  if (it == entries_.end()) return false;
  const bool wasTop = std::next(it) == entries_.end();
  trace_.write("alert", {{"cancelled", true}, {"title", it->content.title}});
  entries_.erase(it);
  if (wasTop) rebuild();
  return true;
}

bool Alerts::pressTop(int buttonIndex) {
  if (entries_.empty()) {
    trace_.error("alert " + std::to_string(buttonIndex) + ": no alert is showing");
    return false;
  }
  const Entry& top = entries_.back();
  const int count = static_cast<int>(top.content.buttons.size());
  if (buttonIndex < 1 || buttonIndex > count) {
    trace_.error("alert " + std::to_string(buttonIndex) + ": the alert \"" + top.content.title +
                 "\" has buttons 1 to " + std::to_string(count));
    return false;
  }
  return press(top.id, buttonIndex);
}

bool Alerts::press(AlertId id, int buttonIndex) {
  auto it =
      std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
  if (it == entries_.end() || buttonIndex < 1 ||
      buttonIndex > static_cast<int>(it->content.buttons.size())) {
    return false;
  }
  Entry pressed = std::move(*it);
  entries_.erase(it);
  trace_.write("alert",
               {{"pressed", buttonIndex},
                {"button", pressed.content.buttons[static_cast<std::size_t>(buttonIndex - 1)]},
                {"title", pressed.content.title}});
  rebuild();
  // Called once the alert is gone, so the callback may show the next one.
  if (pressed.onComplete) pressed.onComplete(buttonIndex);
  return true;
}

AlertId Alerts::topId() const {
  return entries_.empty() ? kNoAlert : entries_.back().id;
}

const AlertContent* Alerts::top() const {
  return entries_.empty() ? nullptr : &entries_.back().content;
}

std::optional<Point> Alerts::buttonCentre(int buttonIndex) const {
  if (entries_.empty()) return std::nullopt;
  return view_->buttonCentre(buttonIndex);
}

void Alerts::keepOnTop() {
  // Someone cleared the stage under the alerts: draw the top one again.
  if (!entries_.empty() && !view_->alive()) rebuild();
  view_->settle();
}

void Alerts::rebuild() {
  view_->build(entries_.empty() ? nullptr : &entries_.back());
}

}  // namespace engine
