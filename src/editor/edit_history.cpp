#include "editor/edit_history.h"

#include <string>

namespace vimbrel::editor {

void EditHistory::enter(int level, const nlohmann::json& record) {
  if (level != level_) {
    undo_.clear();
    redo_.clear();
    level_ = level;
  }
  current_ = record;
}

namespace {

// The record as far as the designer makes it. It also holds how many men the
// current attempt has chosen, which choosing a man changes and every entry
// of the level sets back to 0: that is no edit.
std::string designText(const nlohmann::json& record) {
  if (!record.is_object() || !record.contains("selected")) return record.dump();
  nlohmann::json design = record;
  design.erase("selected");
  return design.dump();
}

}  // namespace

bool EditHistory::stored(const nlohmann::json& record) {
  // Compared as stored text: 300 and 300.0 are equal numbers, not the same text.
  if (designText(record) == designText(current_)) {
    current_ = record;
    return false;
  }
  undo_.push_back(std::move(current_));
  if (undo_.size() > kDepth) undo_.erase(undo_.begin());
  redo_.clear();
  current_ = record;
  return true;
}

std::optional<nlohmann::json> EditHistory::undo() {
  if (undo_.empty()) return std::nullopt;
  redo_.push_back(std::move(current_));
  current_ = std::move(undo_.back());
  undo_.pop_back();
  return current_;
}

std::optional<nlohmann::json> EditHistory::redo() {
  if (redo_.empty()) return std::nullopt;
  undo_.push_back(std::move(current_));
  current_ = std::move(redo_.back());
  redo_.pop_back();
  return current_;
}

}  // namespace vimbrel::editor
