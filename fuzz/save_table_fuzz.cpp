// The progress record: any stored text reads into a record without a crash,
// and what is read writes back and reads again to the same record.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/save_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string problem;
  bool usedDefaults = false;
  const vimbrel::SaveTable table = vimbrel::readSaveTable(text, &problem, &usedDefaults);
  const std::string written =
      table.toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string again;
  const vimbrel::SaveTable reread = vimbrel::readSaveTable(written, &again, &usedDefaults);
  if (!again.empty() || !(reread == table)) std::abort();
  return 0;
}
