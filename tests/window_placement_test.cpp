// Where the window was left, kept between runs: what is read back, and that a
// damaged or strange file gives a message and no placement.
#include "engine/runtime/window_placement.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

using testing_support::TempDir;

TEST(WindowPlacement, WhatIsKeptComesBack) {
  TempDir dir;
  const auto file = dir / "window.json";
  std::string error;
  // A missing file gives no placement but leaves the message empty, which is how a first run is
  // told apart from a damaged file.
  EXPECT_FALSE(engine::loadWindowPlacement(file, &error));
  EXPECT_EQ(error, "") << "no file yet is no fault";

  // The negative x is deliberate: a position left of the origin must survive the round trip and
  // not be taken for damage.
  const engine::WindowPlacement left{-40, 25, 1100, 700, true, "llvmpipe (LLVM 15.0.6, 256 bits)"};
  ASSERT_TRUE(engine::saveWindowPlacement(file, left, &error)) << error;
  EXPECT_EQ(engine::loadWindowPlacement(file, &error), left);
}

TEST(WindowPlacement, AStrangeRendererNameIsForgottenAndThePlacementKept) {
  // A number in place of text, a string whose JSON escape turns into a real line break, and a
  // string of 300 characters.
  for (const std::string& name : {std::string(R"(42)"), std::string(R"("two\nlines")"),
                                  "\"" + std::string(300, 'x') + "\""}) {
    TempDir dir;
    const auto file = dir / "window.json";
    std::ofstream(file) << R"({"x": 5, "y": 6, "width": 800, "height": 600, "openGlRenderer": )" << name << "}";
    std::string error;
    const auto kept = engine::loadWindowPlacement(file, &error);
    ASSERT_TRUE(kept) << name << ": " << error;
    // The renderer's name falls back to empty while position and size stay; the flag, absent from
    // the file, reads false.
    EXPECT_EQ(*kept, (engine::WindowPlacement{5, 6, 800, 600, false, ""})) << name;
  }
}

TEST(WindowPlacement, DamagedOrStrangeFilesGiveAMessageAndNoPlacement) {
  // In turn: broken JSON, JSON that is no object, a missing height, a number given as text, a
  // width too small, a height too large, and an x too big to accept.
  const std::vector<std::string> cases = {
      "{not json",
      "[1, 2]",
      R"({"x": 0, "y": 0, "width": 800})",
      R"({"x": 0, "y": 0, "width": "800", "height": 600})",
      R"({"x": 0, "y": 0, "width": 10, "height": 600})",
      R"({"x": 0, "y": 0, "width": 800, "height": 99999999})",
      R"({"x": 1e12, "y": 0, "width": 800, "height": 600})",
  };
  for (const std::string& text : cases) {
    TempDir dir;
    const auto file = dir / "window.json";
    std::ofstream(file) << text;
    std::string error;
    EXPECT_FALSE(engine::loadWindowPlacement(file, &error)) << text;
    // The message has to name the file, so that a reader knows which one to look at.
    EXPECT_NE(error.find("window.json"), std::string::npos) << text << " gave \"" << error << "\"";
  }
}

}  // namespace
