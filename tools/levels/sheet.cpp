#include <cstdio>

#include "workbench.h"

namespace vimbrel::levels {

int Workbench::sheet(const std::vector<int>&, const std::filesystem::path&) {
  std::fprintf(stderr, "vimbrel-levels: the contact sheet is not built yet\n");
  return 2;
}

}  // namespace vimbrel::levels
