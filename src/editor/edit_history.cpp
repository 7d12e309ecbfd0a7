#include "editor/edit_history.h"

namespace vimbrel::editor {

void EditHistory::enter(int level, const nlohmann::json& record) {
  if (level != level_) {
    undo_.clear();
    redo_.clear();
    level_ = level;
  }
  current_ = record;
}

bool EditHistory::stored(const nlohmann::json& record) {
  // Compared as stored: 300 and 300.0 are equal numbers but not the same text.
  if (record.dump() == current_.dump()) return false;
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
