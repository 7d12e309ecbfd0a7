// Undo and redo for the level editor: the level's design record as it was
// stored before each edit, so an undo puts back exactly what was stored.
// Any change between two stores of the record is one step, whatever made it
// (an added, moved or deleted piece, a slider released, an order digit).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace vimbrel::editor {

class EditHistory final {
 public:
  /// Steps kept; the oldest go first.
  static constexpr std::size_t kDepth = 200;

  /// A level is entered with this record: a level other than the one kept
  /// starts a new history, the same level (a rebuild) keeps its steps.
  void enter(int level, const nlohmann::json& record);
  /// The record has just been stored; true when the design changed since the
  /// last store, which makes one step to undo (and forgets what was undone).
  /// The attempt's count of chosen men ("selected") is not part of the design.
  bool stored(const nlohmann::json& record);
  /// The record to store instead of the current one; nothing when there is
  /// nothing to undo (or to redo).
  std::optional<nlohmann::json> undo();
  std::optional<nlohmann::json> redo();

  std::size_t undoSteps() const { return undo_.size(); }
  std::size_t redoSteps() const { return redo_.size(); }

 private:
  int level_ = 0;
  nlohmann::json current_;
  std::vector<nlohmann::json> undo_, redo_;
};

}  // namespace vimbrel::editor
