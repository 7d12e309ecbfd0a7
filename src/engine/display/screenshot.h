// Screenshots: the frame drawn by the software renderer into memory and saved
// as PNG. No window is needed, so it works headless, and the same tree gives
// the same pixels every time in a run.
// Depends on: painter, SDL2, SDL_image (in the .cpp only).
#pragma once

#include <filesystem>
#include <string>

namespace engine {

class Display;

/// Draws the display at its viewport's pixel size and saves it as a PNG file;
/// false, with a message naming the file in `error` when given, on failure.
bool saveScreenshot(Display& display, const std::filesystem::path& file, std::string* error);

}  // namespace engine
