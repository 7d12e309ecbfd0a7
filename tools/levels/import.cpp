/*
 * Copies chosen level records from one design table into another and writes the result back to the
 * target file. Both tables are read and each requested record is checked before the target is
 * changed in memory, and the file is written once at the end, so a bad record leaves it untouched.
 * Returns 0 on success and 2 on failure.
 */
#include "import.h"

#include <cstdio>
#include <set>
#include <string>

#include "designs.h"
#include "engine/storage/files.h"
#include "play/level_catalogue.h"
#include "app/save_table.h"

namespace vimbrel::levels {
namespace {

int fail(const std::string& problem) {
  std::fprintf(stderr, "vimbrel-levels: %s\n", problem.c_str());
  return 2;
}

// A design table read whole, with a message naming the file when it is no table.
std::optional<nlohmann::json> readTable(const std::filesystem::path& file, std::string* error) {
  auto table = engine::files::readJson(file, error);
  // A failed read passes through as nullopt with the reader's own message.
  if (table && !table->is_object()) {
    *error = file.string() + " is not a level design table (a JSON object of \"levelN\" records)";
    return std::nullopt;
  }
  return table;
}

}  // namespace

int importDesigns(const std::filesystem::path& from, const std::filesystem::path& into,
                  const std::vector<int>& levels) {
  std::string error;
  const auto source = readTable(from, &error);
  if (!source) return fail(error);
  auto target = readTable(into, &error);
  if (!target) return fail(error);

  // Scene numbers, as every verb takes them: scenes 24 and 25 show each other's records.
  std::set<std::string> keys;
  // The set drops repeats, so a level given twice is imported and counted once.
  for (int level : levels) keys.insert(levelKey(levelInfo(level).record));
  for (const std::string& key : keys) {
    const auto found = source->find(key);
    if (found == source->end()) return fail(from.string() + " has no design record \"" + key + "\"; nothing imported");
    if (!found->is_object()) {
      return fail(from.string() + ": the design record \"" + key + "\" is not a JSON object; nothing imported");
    }
  }
  for (const std::string& key : keys) {
    // Compare before assigning, or each record would look unchanged; the contains test keeps a
    // missing key from being inserted as null by the index.
    const bool changed = !target->contains(key) || (*target)[key] != (*source)[key];
    (*target)[key] = (*source)[key];
    std::printf("%s: %s\n", key.c_str(), changed ? "imported" : "already the same");
  }
  if (!writeDesignFile(into, *target, &error)) return fail(error);
  // The first number counts distinct records requested, including those already the same; the
  // second is the target's size after the import.
  std::printf("wrote %zu of %zu records into %s; run vimbrel-levels record --levels for the levels changed\n",
              keys.size(), target->size(), into.string().c_str());
  return 0;
}

}  // namespace vimbrel::levels
