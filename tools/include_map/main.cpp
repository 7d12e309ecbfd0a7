// vimbrel-include-map: reads the #include lines of src/, names every include
// that goes up a layer and every circle of folders, and draws the folders
// and their includes as a Graphviz graph.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <string>

#include "include_map.h"

int main(int argc, char** argv) {
  CLI::App app{"Checks the layers of the house from the real #include lines, and draws them."};
  std::string src;
  std::string dotFile;
  app.add_option("src", src, "the source folder (src/)")->required()->check(CLI::ExistingDirectory);
  app.add_option("--dot", dotFile, "also write the graph of the folders to this file");
  CLI11_PARSE(app, argc, argv);

  const auto includes = include_map::readIncludes(src);
  if (includes.empty()) {
    std::cerr << "vimbrel-include-map: no #include lines under " << src << "\n";
    return 2;
  }
  if (!dotFile.empty()) {
    std::ofstream out(dotFile);
    out << include_map::dotGraph(includes);
    if (!out.flush()) {
      std::cerr << "vimbrel-include-map: cannot write " << dotFile << "\n";
      return 2;
    }
  }
  const auto faults = include_map::faults(includes);
  for (const std::string& fault : faults) std::cout << fault << "\n";
  if (!faults.empty()) return 1;
  std::cout << includes.size()
            << " include lines; no include goes up a layer and no folders form a circle\n";
  return 0;
}
