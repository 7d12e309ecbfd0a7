#include <cstdio>

#include "workbench.h"

namespace vimbrel::levels {

int Workbench::suggest(int, int) {
  std::fprintf(stderr, "vimbrel-levels: suggestions are not built yet\n");
  return 2;
}

}  // namespace vimbrel::levels
