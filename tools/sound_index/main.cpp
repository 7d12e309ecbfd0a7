// vimbrel-sound-index RESOURCES: decodes every sound of the resource folder
// and writes sounds/index.json, the lengths that runs nobody listens to take
// instead of decoding (a test fails when the index no longer matches).
#include <cstdio>
#include <string>

#include "engine/audio/audio.h"
#include "engine/storage/folders.h"
#include "engine/trace/trace.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vimbrel-sound-index RESOURCES_FOLDER\n");
    return 2;
  }
  engine::Trace trace;
  const engine::Folders folders{argv[1], {}};
  std::string error;
  if (!engine::Audio::writeSoundIndex(folders, trace, &error)) {
    std::fprintf(stderr, "vimbrel-sound-index: %s\n", error.c_str());
    return 1;
  }
  std::printf("wrote %s\n", folders.resource("sounds/index.json").string().c_str());
  return 0;
}
