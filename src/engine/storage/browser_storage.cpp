#include "engine/storage/browser_storage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

void keepWritesInBrowser() {
#ifdef __EMSCRIPTEN__
  // The page's script (web/pre.js) mounts the data folder and knows how to sync it.
  EM_ASM({ if (Module.vimbrelPersist) Module.vimbrelPersist(); });
#endif
}

}  // namespace engine
