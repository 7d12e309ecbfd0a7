#include "editor/editor_kinds.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

#include "play/piece.h"

namespace vimbrel::editor {
namespace {

constexpr OptionSwitch E = OptionSwitch::Enable;
constexpr OptionSwitch L = OptionSwitch::Leave;

struct KindRow {
  std::string_view kind;
  EditRow row;
};

// Options in slot order: Scale, Width, Height, Rotation, Extra Width, Power, Order.
const KindRow kRows[] = {
    {"circle", {"circle", {E, L, L, L, L, L, L}}},
    {"donut", {"circle", {E, L, L, L, L, L, L}}},
    {"square", {"square", {E, L, L, L, L, L, L}}},
    // The spill does not turn: the build takes no rotation for it.
    {"spill", {"square", {E, E, E, L, L, L, L}}},
    {"explosion", {"circle", {E, L, L, L, L, L, L}}},
    {"triangle", {"triangle", {E, E, E, E, L, L, L}}},
    {"box", {"square", {E, E, E, L, L, L, L}}},
    {"straight", {"square", {L, E, E, E, E, L, L}}},
    {"bounce", {"square", {E, E, E, E, L, L, L}}},
    {"seesaw", {"square", {L, E, E, E, L, L, L}}},
    {"piston", {"piston", {L, E, E, L, L, E, L}}},
    {"man", {"man", {L, L, L, L, L, L, E}}},
};

bool turns(std::string_view kind) {
  return kind == "triangle" || kind == "straight" || kind == "bounce" || kind == "piston" || kind == "seesaw";
}

}  // namespace

const EditRow* editRow(std::string_view kind) {
  for (const KindRow& r : kRows) {
    if (r.kind == kind) return &r.row;
  }
  return nullptr;
}

nlohmann::json defaultPlacement(std::string_view kind) {
  // Whole numbers, written as the design file writes them.
  auto place = [](int w, int h) {
    return nlohmann::json{{"xposition", 300}, {"yposition", 300}, {"width", w}, {"height", h}};
  };
  auto turned = [&place](int w, int h, int r) {
    nlohmann::json record = place(w, h);
    record["rotation"] = r;
    return record;
  };
  if (kind == "wrecking") {
    return {{"xBass", 300}, {"yBass", 200}, {"xBall", 300}, {"yBall", 250}, {"width", 50}, {"height", 50},
            {"swing", 45}};
  }
  if (kind == "triangle") return turned(50, 50, 0);
  if (kind == "straight") return turned(50, 3, 0);
  if (kind == "bounce") return turned(15, 50, 90);
  if (kind == "piston") {
    nlohmann::json record = turned(25, 50, 90);
    record["power"] = 3;
    return record;
  }
  if (kind == "box") return place(50, 11);
  if (kind == "seesaw") return turned(3, 100, 90);
  if (kind == "man") return {{"xposition", 300}, {"yposition", 300}, {"scale", 1}, {"order", 1}};
  return place(50, 50);  // circle, donut, square, spill, explosion
}

std::pair<double, double> recordSize(std::string_view kind, const engine::DisplayObject& piece) {
  if (kind == "square") return {piece.height(), piece.width()};
  return {piece.width(), piece.height()};
}

nlohmann::json recordFromPiece(std::string_view kind, const engine::DisplayObject& piece, double builtRotation) {
  const auto [w, h] = recordSize(kind, piece);
  nlohmann::json record{{"xposition", piece.x()}, {"yposition", piece.y()}, {"width", w}, {"height", h}};
  if (turns(kind)) record["rotation"] = builtRotation;
  if (kind == "piston") {
    if (const Piece* p = pieceOf(piece)) record["power"] = p->power;
  }
  return record;
}

std::string countKey(std::string_view kind) { return std::string(kind) + "Count"; }
std::string listKey(std::string_view kind) { return std::string(kind) + "Int"; }

nlohmann::json& placementList(nlohmann::json& design, std::string_view kind) {
  nlohmann::json& list = design[listKey(kind)];
  if (!list.is_array()) list = nlohmann::json::array();
  return list;
}

nlohmann::json* recordAt(nlohmann::json& design, std::string_view kind, int index) {
  if (!design.is_object() || index < 1) return nullptr;
  auto it = design.find(listKey(kind));
  if (it == design.end() || !it->is_array() || static_cast<std::size_t>(index) > it->size()) return nullptr;
  nlohmann::json& record = (*it)[static_cast<std::size_t>(index - 1)];
  return record.is_object() ? &record : nullptr;
}

nlohmann::json* putRecord(nlohmann::json& design, std::string_view kind, int index, nlohmann::json record) {
  nlohmann::json& list = placementList(design, kind);
  if (index < 1 || static_cast<std::size_t>(index) > list.size() + 1) return nullptr;  // a list keeps no gap
  const auto at = static_cast<std::size_t>(index) - 1;
  if (at == list.size()) list.push_back(nullptr);
  list[at] = std::move(record);
  return &list[at];
}

void insertRecord(nlohmann::json& design, std::string_view kind, int index, nlohmann::json record) {
  nlohmann::json& list = placementList(design, kind);
  // Never past the end: a list with a gap is no list to build from.
  const auto at = std::min(static_cast<std::size_t>(index < 1 ? 1 : index) - 1, list.size());
  if (at < list.size() && list[at] == defaultPlacement(kind)) {
    list[at] = std::move(record);
  } else {
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
  }
}

void eraseRecord(nlohmann::json& design, std::string_view kind, int index) {
  if (!design.is_object() || index < 1) return;
  auto it = design.find(listKey(kind));
  if (it == design.end() || !it->is_array() || static_cast<std::size_t>(index) > it->size()) return;
  it->erase(static_cast<std::size_t>(index - 1));
}

int indexOf(const engine::DisplayObject& piece) {
  const Piece* p = pieceOf(piece);
  if (!p) return 0;
  int index = 0;
  const auto read = std::from_chars(p->ID.data(), p->ID.data() + p->ID.size(), index);
  return read.ec == std::errc() && index > 0 ? index : 0;
}

}  // namespace vimbrel::editor
