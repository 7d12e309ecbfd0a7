// The way back into a design file: the records of some levels copied from
// another design file (the editor's export, a suggestion kept, a designer's
// draft) into it, every other record kept as it was.
#pragma once

#include <filesystem>
#include <vector>

namespace vimbrel::levels {

/// Copies the design records that the level scenes `levels` show from the
/// design file `from` into the design file `into`, and writes `into` back in
/// the project's layout. Nothing is written when a record is missing or a
/// file cannot be used; the exit status is 0, or 2 with a message.
int importDesigns(const std::filesystem::path& from, const std::filesystem::path& into,
                  const std::vector<int>& levels);

}  // namespace vimbrel::levels
