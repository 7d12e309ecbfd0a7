#include <algorithm>
#include <cmath>
#include <memory>

#include "app/game.h"
#include "editor/editor_kinds.h"
#include "editor/slider_panel.h"
#include "engine/display/display.h"
#include "engine/runtime/engine.h"
#include "engine/storage/number_text.h"
#include "engine/widgets/slider.h"
#include "play/add_object.h"
#include "play/level_design.h"
#include "play/piece.h"
#include "play/piston_power.h"

namespace vimbrel::editor {
namespace {

constexpr engine::Color kYellow{1, 0.95f, 0, 1};
// The labels are yellow; a dark plate behind each control keeps them readable on the yellow scene.
constexpr engine::Color kPlate{0, 0, 0, 0.8f};
constexpr float kLabelSize = 10;
// Below this a piece keeps no body: a circle of radius 0 or a flat polygon is no shape.
constexpr float kSmallestSide = 1;

struct Slot {
  float left, top;
};
constexpr Slot kSlots[] = {{25, 25}, {25, 55}, {150, 25}, {150, 55}, {275, 25}, {275, 55}};
// The X stands just right of the sliders' plates (which end at x 262.5; no
// piece has more than four sliders), clear of the start button at the top
// right (x 391 and on, y 20 to 74), whose corner it used to cover.
constexpr float kCloseX = 280, kCloseY = 25, kCloseSide = 20;
// The piece the panel edits is outlined in the accent red while it is open.
constexpr engine::Color kMarkRed{0.91f, 0.15f, 0.17f, 1};
constexpr float kMarkMargin = 4, kMarkStroke = 2;

std::size_t at(SliderOption option) { return static_cast<std::size_t>(option); }

const char* labelOf(SliderOption option) {
  switch (option) {
    case SliderOption::Scale: return "Scale";
    case SliderOption::Width: return "Width";
    case SliderOption::Height: return "Height";
    case SliderOption::Rotation: return "Rotation";
    case SliderOption::ExtraWidth: return "Extra Width";
    case SliderOption::Power: return "Power ";
    case SliderOption::Order: return "";
  }
  return "";
}

/// To a tenth, without trailing zeros; powers are multiples of 0.2.
std::string decimal(double value) { return engine::numberText(std::round(value * 10) / 10); }

int sliderValue(double v) {
  return std::clamp(static_cast<int>(std::lround(v)), engine::Slider::kMin, engine::Slider::kMax);
}

// Where a slider's handle opens: at the value that stands for the piece as
// it is, so the panel shows what is stored and a touch that moves nothing
// changes nothing. Width adds to the stored width, so it opens at 0.
int startingValue(SliderOption option, const engine::DisplayObject& piece, double power) {
  switch (option) {
    case SliderOption::Scale: return sliderValue(piece.width());
    case SliderOption::Width: return 0;
    case SliderOption::Height: return sliderValue(piece.height());
    case SliderOption::Rotation: {
      const double turned = std::fmod(std::fmod(piece.rotation(), 360.0) + 360.0, 360.0);
      return sliderValue(turned / 3.6);
    }
    case SliderOption::ExtraWidth: return sliderValue(piece.width() / 5);
    case SliderOption::Power: return sliderValue((power + 10) * 5);
    case SliderOption::Order: return 0;
  }
  return 0;
}

}  // namespace

void SliderPanel::enter(engine::Group& editorLayer) {
  controls_ = {};
  closeControl_.reset();
  piece_.reset();
  layer_ = editorLayer.groupHandle();
}

void SliderPanel::close(engine::DisplayObject& piece, nlohmann::json& design, const PieceKind& kind) {
  engine::Group* group = piece.parent();
  if (!group) return;
  OptionSwitches all;
  all.fill(OptionSwitch::Delete);
  switchOptions(*group, piece, design, kind, all);
}

bool SliderPanel::open() const {
  return std::any_of(controls_.begin(), controls_.end(), [](const auto& c) { return c.alive(); });
}

void SliderPanel::switchOptions(engine::Group& group, engine::DisplayObject& piece, nlohmann::json& design,
                                      const PieceKind& kind, const OptionSwitches& switches) {
  const PieceKind& k = kind;
  bool enabled = false, allDeleted = true;
  int slot = 0;
  for (std::size_t i = 0; i < kSliderOptions; ++i) {
    const auto option = static_cast<SliderOption>(i);
    if (switches[i] != OptionSwitch::Delete) allDeleted = false;
    if (switches[i] == OptionSwitch::Leave) continue;
    if (engine::Group* old = controls_[i].get()) old->removeSelf();
    controls_[i].reset();
    if (switches[i] != OptionSwitch::Enable || slot >= static_cast<int>(std::size(kSlots))) continue;
    if (option == SliderOption::Order) {
      addOrderDigits(slot, piece, design, k);
    } else {
      addSlider(option, slot, piece, design, k);
    }
    ++slot;
    enabled = true;
  }
  const bool wasOpen = piece_.alive();
  if (enabled) {
    piece_ = piece.handle();
    addCloseControl(group, piece, design, k);
  }
  // An X with nothing left to close would only clutter the screen.
  if (allDeleted || !open()) {
    if (auto* x = closeControl_.get()) x->removeSelf();
    closeControl_.reset();
    piece_.reset();
  }
  if (piece_.alive() != wasOpen || enabled) {
    game_.engine.trace().write("panel", {{"kind", std::string(k.name)}, {"index", indexOf(piece)}, {"open", open()}});
  }
}

void SliderPanel::addSlider(SliderOption option, int slot, engine::DisplayObject& piece, nlohmann::json& design,
                             const PieceKind& kind) {
  engine::Group* layer = layer_.get();
  const Piece* info = pieceOf(piece);
  if (!layer || !info || !editedInPlace(kind)) return;
  auto& display = game_.engine.display();
  const Slot s = kSlots[slot];
  engine::Group& control = display.newGroup(layer);
  display.newRect(control, s.left + 50, s.top + 5, 125, 30).setFillColor(kPlate);

  std::string text = labelOf(option);
  if (option == SliderOption::Power) text += decimal(info->power());
  engine::Text& label = display.newText(control, text, s.left + 50, s.top - 2, kFontName, kLabelSize);
  label.setFillColor(kYellow);
  engine::Handle<engine::Text> labelHandle = label.textHandle();
  engine::Handle<engine::DisplayObject> self = piece.handle();
  nlohmann::json* d = &design;

  // What the handle stands at, and whether this touch has moved it: a touch
  // that moves nothing changes nothing and stores nothing.
  struct HandleState {
    int shown = 0;
    bool moved = false;
    engine::Slider slider;
  };
  auto state = std::make_shared<HandleState>();
  state->shown = startingValue(option, piece, info->power());
  const PieceKind* k = &kind;
  auto live = [this, option, self, d, k, labelHandle, state](const engine::SliderEvent& e) {
    engine::DisplayObject* p = self.get();
    if (!p || !pieceOf(*p)) return;
    if (e.value != state->shown) {
      state->shown = e.value;
      state->moved = true;
      apply(option, e.value, *p, *d, *k, labelHandle.get());
    }
    if (e.phase != engine::TouchPhase::Ended || !state->moved) return;
    state->moved = false;
    commit(option, *p, *d, *k);
    if (option == SliderOption::Width) {
      // The stored width now holds what the slider added: it adds nothing more.
      state->shown = 0;
      state->slider.setValue(0);
    }
  };
  state->slider = engine::Slider::create(game_.engine, control,
                                         {.left = s.left, .top = s.top, .width = 100,
                                          .value = state->shown, .listener = live});
  label.toFront();  // in front of the slider
  controls_[at(option)] = control.groupHandle();
}

// A slider's new value on the piece it edits (a piston's power also in the
// slider's label).
void SliderPanel::apply(SliderOption option, int value, engine::DisplayObject& p, nlohmann::json& design,
                        const PieceKind& kind, engine::Text* label) {
  Piece& pi = *pieceOf(p);
  const float v = static_cast<float>(value);
  switch (option) {
    case SliderOption::Scale: p.setSize(v, v); break;
    case SliderOption::Width: {
      // Widths add up: the base is what the record holds from the last release.
      const nlohmann::json* record = hooks_.record(p, design, kind);
      const double base = record ? placementNumber(*record, "width", p.width()) : p.width();
      p.setSize(static_cast<float>(base) + v, p.height());
      break;
    }
    case SliderOption::Height: p.setSize(p.width(), v); break;
    case SliderOption::Rotation: p.setRotation(v * 3.6f); break;
    case SliderOption::ExtraWidth: p.setSize(v * 5, p.height()); break;
    case SliderOption::Power:
      // At exactly 50 the power stays as it is.
      if (value != 50 && pi.piston()) {
        const double power = std::round((v / 5.0 - 10) * 10) / 10;
        pi.piston()->power = power;
        if (label) label->setText(std::string("Power ") + decimal(power));
        if (kind.panel == PanelClass::Piston) showPistonPower(p, power);
      }
      break;
    case SliderOption::Order: break;
  }
}

void SliderPanel::commit(SliderOption option, engine::DisplayObject& piece, nlohmann::json& design,
                                const PieceKind& kind) {
  nlohmann::json* record = hooks_.record(piece, design, kind);
  // The piece gets the very body its kind is built with, for its new size,
  // so a try-out behaves as the level built from the record.
  game_.engine.physics().removeBody(piece);
  const float w = piece.width(), h = piece.height();
  const bool round = kind.panel == PanelClass::Circle;
  if (w >= kSmallestSide && h >= kSmallestSide && (!round || roundBodyRadius(w) > 0)) {
    game_.addObject.addPieceBody(kind, piece);
  }
  if (record) {
    switch (option) {
      case SliderOption::Rotation: (*record)["rotation"] = piece.rotation(); break;
      case SliderOption::Power:
        if (const Piece* info = pieceOf(piece)) (*record)["power"] = info->power();
        break;
      case SliderOption::Order: break;
      default: {
        const auto [rw, rh] = recordSize(kind, piece);
        (*record)["width"] = rw;
        (*record)["height"] = rh;
      }
    }
  }
  hooks_.store();
}

void SliderPanel::addOrderDigits(int slot, engine::DisplayObject& piece, nlohmann::json& design,
                                  const PieceKind& kind) {
  engine::Group* layer = layer_.get();
  if (!layer) return;
  auto& display = game_.engine.display();
  const Slot s = kSlots[slot];
  engine::Group& control = display.newGroup(layer);
  display.newRect(control, s.left + 87.5f, s.top - 1, 100, 24).setFillColor(kPlate);  // behind the one row of digits
  engine::Handle<engine::DisplayObject> self = piece.handle();
  nlohmann::json* d = &design;
  for (int digit = 0; digit <= 5; ++digit) {
    const float x = s.left + 50 + 15 * static_cast<float>(digit);
    // A finger-sized target around the small digit.
    engine::Rect& target = display.newRect(control, x, s.top + 3, 15, 22);
    target.setFillColor({0, 0, 0, 0});
    display.newText(control, std::to_string(digit), x, s.top - 2, kFontName, kLabelSize).setFillColor(kYellow);
    target.addTouchListener([this, self, d, k = &kind, digit](const engine::TouchEvent&) {
      engine::DisplayObject* man = self.get();
      Piece* manPiece = man ? pieceOf(*man) : nullptr;
      ManState* info = manPiece ? manPiece->man() : nullptr;
      if (!info) return true;
      nlohmann::json* record = hooks_.record(*man, *d, *k);
      if (digit == 0) {
        info->order.clear();
        if (record) record->erase("order");
      } else {
        info->order = std::to_string(digit);
        if (record) (*record)["order"] = info->order;
      }
      hooks_.store();
      return true;
    });
  }
  controls_[at(SliderOption::Order)] = control.groupHandle();
}

void SliderPanel::addCloseControl(engine::Group& group, engine::DisplayObject& piece, nlohmann::json& design,
                                   const PieceKind& kind) {
  if (auto* old = closeControl_.get()) old->removeSelf();
  auto& display = game_.engine.display();
  engine::Group& x = display.newGroup(&group);
  display.newRect(x, kCloseX, kCloseY, kCloseSide, kCloseSide).setFillColor(kBlack);
  display.newText(x, "X", kCloseX, kCloseY, kFontName, kLabelSize).setFillColor(kYellow);
  closeControl_ = x.handle();
  markPiece(piece);
  engine::Handle<engine::Group> into = group.groupHandle();
  engine::Handle<engine::DisplayObject> self = piece.handle();
  nlohmann::json* d = &design;
  x.addTouchListener([this, into, self, d, k = &kind](const engine::TouchEvent& e) {
    if (e.phase != engine::TouchPhase::Ended) return true;
    if (auto* c = closeControl_.get()) c->removeSelf();
    closeControl_.reset();
    OptionSwitches all;
    all.fill(OptionSwitch::Delete);
    engine::Group* g = into.get();
    engine::DisplayObject* p = self.get();
    if (g && p) {
      switchOptions(*g, *p, *d, *k, all);
    } else {
      for (auto& c : controls_) {
        if (auto* control = c.get()) control->removeSelf();
        c.reset();
      }
    }
    return true;
  });
}

void SliderPanel::markPiece(engine::DisplayObject& piece) {
  if (auto* old = mark_.get()) old->removeSelf();
  mark_.reset();
  engine::Group* parent = piece.parent();
  if (!parent) return;
  // Takes no touches (it has no listener), so the piece beneath is still dragged and tapped.
  engine::Rect& mark = game_.engine.display().newRect(*parent, piece.x(), piece.y(), 1, 1);
  mark.setFillColor({0, 0, 0, 0});
  mark.setStroke(kMarkRed, kMarkStroke);
  mark_ = mark.handle();
  // It follows the piece as the sliders resize and turn it and a drag moves
  // it, and goes with the X.
  auto follow = [this, piece = piece.handle(), mark = mark.handle()]() {
    engine::DisplayObject* m = mark.get();
    const engine::DisplayObject* p = piece.get();
    if (!m) return;
    if (!p || !closeControl_.alive() || p->parent() != m->parent()) {
      m->removeSelf();
      return;
    }
    const float w = p->width() * std::abs(p->xScale()), h = p->height() * std::abs(p->yScale());
    const engine::Point middle = p->localTransform().apply(
        {(0.5f - p->anchorX()) * p->width(), (0.5f - p->anchorY()) * p->height()});
    m->setPosition(middle.x, middle.y);
    m->setRotation(p->rotation());
    m->setSize(w + 2 * kMarkMargin, h + 2 * kMarkMargin);
    m->toFront();
  };
  follow();
  auto id = std::make_shared<engine::ListenerId>();
  *id = game_.engine.frameListeners().add([this, follow, id, mark = mark.handle()] {
    follow();
    if (!mark.alive()) game_.engine.frameListeners().remove(*id);
  });
}

}  // namespace vimbrel::editor
