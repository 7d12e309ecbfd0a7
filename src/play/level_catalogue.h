// The level catalogue: what differs between the 72 level scenes. Every other
// thing about a level is its design record.
#pragma once

#include <string>

namespace vimbrel {

struct LevelInfo {
  int scene = 1;            // the scene's own number, stored as levelNumber
  int stage = 1;            // 1..4
  int position = 1;         // the in-stage number 1..18
  int record = 1;           // the design record shown (the level entry is always the scene's own)
  int toSelect = 1;         // men the player is to choose
  float gravityY = 9;       // metres per second squared, downwards
  float backgroundHeight = 360;
  float startButtonY = 47;
  bool hidesMenCount = false;  // stage 4 keeps the number of men to choose hidden
};

/// The catalogue entry of level scene 1..72; std::out_of_range otherwise.
LevelInfo levelInfo(int scene);
/// "stages.level" and the number.
std::string levelSceneName(int scene);

}  // namespace vimbrel
