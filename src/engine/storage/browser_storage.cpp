#include "engine/storage/browser_storage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// From the page's library (web/library.js): it keeps in the page the
// runtime's helpers that SDL's web audio calls by name (the audio context's
// resume on the first touch, as browsers ask).
extern "C" void vimbrel_keep_audio_helpers();
#endif

namespace engine {

void keepWritesInBrowser() {
#ifdef __EMSCRIPTEN__
  // The page's script (web/pre.js) mounts the data folder and knows how to sync it.
  vimbrel_keep_audio_helpers();
  EM_ASM({ if (Module.vimbrelPersist) Module.vimbrelPersist(); });
#endif
}

}  // namespace engine
