/*
 * Reads the include lines of a source tree and checks them against a fixed order of layers, in
 * which a folder may include its own layer or a lower one. The path begins with readIncludes(),
 * whose list feeds both faults(), which returns messages, and dotGraph(), which returns a Graphviz
 * drawing. Both reduce paths to folders with folderOf() and rank them with layerOf(), so a new
 * top-level folder needs a layer there first. Nothing is kept between calls, and sorted containers
 * keep the output in the same order for the same tree.
 */
#include "include_map.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace include_map {
namespace {

namespace fs = std::filesystem;

// The libraries only the engine may see: the game stands on the engine alone.
bool engineOnlyLibrary(std::string_view header) {
  // Compares beginnings, so "SDL" covers SDL.h and SDL_image.h alike.
  for (std::string_view prefix : {"SDL", "box2d/", "sqlite3"}) {
    if (header.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

// Folder -> folder, with the number of include lines behind each edge.
using Edges = std::map<std::string, std::map<std::string, int>>;

Edges folderEdges(const std::vector<Include>& includes) {
  Edges edges;
  for (const Include& inc : includes) {
    if (inc.angled) continue;
    const std::string from = folderOf(inc.from);
    const std::string to = folderOf(inc.to);
    // Naming both ends creates their entries even when no edge follows. circles() depends on this,
    // since it looks up every target with at(), which throws for a missing key.
    edges[from];
    edges[to];
    // Includes within one folder are left out, so no folder has an edge to itself.
    if (from != to) ++edges[from][to];
  }
  return edges;
}

// Every strongly connected set of more than one folder is a circle; named
// by its folders in order, so the report is the same from run to run.
std::vector<std::vector<std::string>> circles(const Edges& edges) {
  // Tarjan's algorithm: index is the order of first visit, low the earliest index found to be
  // reachable among folders still on the stack. With a and b including each other, a gets 0 and b
  // gets 1; b sees a on the stack and its low drops to 0, so both come off together when a is
  // finished.
  std::map<std::string, int> index, low;
  std::vector<std::string> stack;
  std::set<std::string> onStack;
  std::vector<std::vector<std::string>> found;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& v) {
    index[v] = low[v] = next++;
    stack.push_back(v);
    onStack.insert(v);
    for (const auto& [w, count] : edges.at(v)) {
      if (!index.contains(w)) {
        visit(w);
        low[v] = std::min(low[v], low[w]);
      } else if (onStack.contains(w)) {
        // A folder already visited but off the stack belongs to a finished set and cannot be part
        // of this one, so it is passed over.
        low[v] = std::min(low[v], index[w]);
      }
    }
    // Unequal values mean that v can reach an earlier folder; it stays on the stack until that one
    // closes the set.
    if (low[v] != index[v]) return;
    std::vector<std::string> component;
    std::string w;
    do {
      w = stack.back();
      stack.pop_back();
      onStack.erase(w);
      component.push_back(w);
    } while (w != v);
    // A set of one is no circle, as edges from a folder to itself were dropped earlier.
    if (component.size() > 1) {
      std::sort(component.begin(), component.end());
      found.push_back(component);
    }
  };
  for (const auto& [v, out] : edges) {
    if (!index.contains(v)) visit(v);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string location(const Include& inc) {
  return inc.from + ":" + std::to_string(inc.line);
}

}  // namespace

std::vector<Include> readIncludes(const fs::path& src) {
  // Group 1 is the opening mark, which tells angled from quoted, and group 2 the path. The line
  // must begin with the hash sign apart from blanks, so an include behind // is not counted.
  static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> out;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const fs::path& p = entry.path();
    if (entry.is_regular_file() && (p.extension() == ".h" || p.extension() == ".cpp"))
      files.push_back(p);
  }
  // Directory iteration has no promised order; sorting keeps reports the same between runs and
  // machines.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::ifstream in(file);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      std::smatch m;
      if (!std::regex_search(text, m, includeLine)) continue;
      // from is made relative to src, while to stays as it was written. Quoted includes are
      // therefore read as paths from src, and one without a folder counts as "top".
      out.push_back({.from = fs::relative(file, src).generic_string(),
                     .to = m[2].str(),
                     .line = number,
                     .angled = m[1].str() == "<"});
    }
  }
  return out;
}

// The engine is split one level deeper than the rest: "engine/input/input.h" gives "engine/input",
// "engine/x.h" gives "engine", and "services/a/b.h" gives "services".
std::string folderOf(std::string_view path) {
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return "top";  // main.cpp
  const std::string_view first = path.substr(0, slash);
  if (first != "engine") return std::string(first);
  const std::size_t second = path.find('/', slash + 1);
  return std::string(second == std::string_view::npos ? first : path.substr(0, second));
}

// Higher numbers may include lower ones. Editor and screens share a layer, so they may include
// each other as far as layers go; -1 marks a folder that is not in the table.
int layerOf(std::string_view folder) {
  if (folder == "engine" || folder.substr(0, 7) == "engine/") return 0;
  static const std::map<std::string_view, int> game{{"app", 1},    {"services", 2}, {"play", 3},
                                                    {"editor", 4}, {"screens", 4},  {"top", 5}};
  const auto it = game.find(folder);
  return it == game.end() ? -1 : it->second;
}

std::vector<std::string> faults(const std::vector<Include>& includes) {
  std::vector<std::string> out;
  // Shared by both checks below, so an unknown folder is reported once, at its first appearance on
  // either side.
  std::set<std::string> unknown;
  for (const Include& inc : includes) {
    const std::string from = folderOf(inc.from);
    const int fromLayer = layerOf(from);
    if (fromLayer < 0 && unknown.insert(from).second) {
      out.push_back(inc.from + ": the folder \"" + from + "\" has no layer");
    }
    if (inc.angled) {
      // Layer 0 is the engine itself, which may use these libraries; a folder without a layer is
      // not judged here, having been reported above.
      if (fromLayer > 0 && engineOnlyLibrary(inc.to)) {
        out.push_back(location(inc) + ": the game includes <" + inc.to +
                      ">, which only the engine may see");
      }
      continue;
    }
    const std::string to = folderOf(inc.to);
    const int toLayer = layerOf(to);
    if (toLayer < 0 && unknown.insert(to).second) {
      out.push_back(location(inc) + ": \"" + inc.to + "\" is in the folder \"" + to +
                    "\", which has no layer");
    }
    // An unknown includer is left out, since every known layer would count as higher than -1.
    if (fromLayer >= 0 && toLayer > fromLayer) {
      out.push_back(location(inc) + ": " + from + " includes \"" + inc.to +
                    "\" of the higher layer " + to);
    }
  }
  // Layers cannot catch circles among the engine's folders, which all have layer 0, or between the
  // two folders of layer 4.
  for (const auto& circle : circles(folderEdges(includes))) {
    std::string names;
    for (const std::string& folder : circle) names += (names.empty() ? "" : ", ") + folder;
    out.push_back("these folders include each other in a circle: " + names);
  }
  return out;
}

namespace {

using Layers = std::map<int, std::vector<std::string>>;  // layer -> its folders

// A dashed box for each layer, around its folders.
void writeLayers(std::ostream& dot, const Layers& byLayer) {
  static const std::map<int, std::pair<const char*, const char*>> layers{
      {0, {"the engine: knows nothing of the game", "#dde8f5"}},
      {1, {"the shared state", "#fff4b0"}},
      {2, {"services", "#e3f2dc"}},
      {3, {"play", "#e3f2dc"}},
      {4, {"editor, screens", "#e3f2dc"}},
      {5, {"top: the scene registry, the game put together, the program entry", "#f5dede"}},
      {-1, {"no layer", "#ff9999"}}};
  for (const auto& [layer, folders] : byLayer) {
    // at() throws for a layer missing from the table, so a new number in layerOf() needs an entry
    // here too.
    const auto& [label, colour] = layers.at(layer);
    // The name matters: Graphviz draws a box for subgraphs whose names start with "cluster", and
    // the arrows into the engine refer to cluster_0. Folders with no layer get 9, as a minus sign
    // would break the name.
    dot << "  subgraph cluster_" << (layer < 0 ? 9 : layer) << " {\n    label=\"" << label
        << "\"; style=dashed; color=\"#999999\"; fontname=\"Helvetica\";\n";
    for (const std::string& folder : folders) {
      dot << "    \"" << folder << "\" [fillcolor=\"" << colour << "\"];\n";
    }
    dot << "  }\n";
  }
}

// Where the game's arrows enter the engine's box: an engine folder no other
// engine folder includes, so the whole engine is drawn below the game.
std::string engineEntry(const Edges& edges, const Layers& byLayer) {
  std::set<std::string> includedInEngine;
  for (const auto& [from, out] : edges) {
    for (const auto& [to, count] : out) {
      if (layerOf(from) == 0) includedInEngine.insert(to);
    }
  }
  std::string entry;
  const auto engine = byLayer.find(0);
  if (engine == byLayer.end()) return entry;
  for (const std::string& folder : engine->second) {
    // Takes the first folder as a stand-by and replaces it with the first one that no engine
    // folder includes. If circles leave no such folder, the first in name order remains; with no
    // engine folders the result is empty.
    if (entry.empty() || !includedInEngine.contains(folder)) entry = folder;
    if (!includedInEngine.contains(folder)) break;
  }
  return entry;
}

// The game's includes of the engine are drawn as one arrow a folder, into
// the engine's box: which engine folder each one names is the engine's
// business, and forty arrows would hide the layers. An include up a layer
// is drawn red.
void writeEdges(std::ostream& dot, const Edges& edges, const std::string& entry) {
  for (const auto& [from, out] : edges) {
    int intoEngine = 0;
    for (const auto& [to, count] : out) {
      const bool up = layerOf(to) > layerOf(from);
      // Includes of the engine by the game are added up here and drawn after the loop. A folder
      // without a layer does not qualify, so its edges are drawn singly and in red.
      if (layerOf(from) > 0 && layerOf(to) == 0 && !up) {
        intoEngine += count;
        continue;
      }
      dot << "  \"" << from << "\" -> \"" << to << "\" [label=\"" << count << "\"";
      if (up) dot << ", color=red, fontcolor=red, penwidth=2";
      dot << "];\n";
    }
    if (intoEngine > 0) {
      // An edge has to end at a folder, so it goes to the entry folder; lhead then cuts it off at
      // the border of the engine's box, which takes compound=true in the graph's header.
      dot << "  \"" << from << "\" -> \"" << entry << "\" [lhead=cluster_0, label=\""
          << intoEngine << "\"];\n";
    }
  }
}

}  // namespace

std::string dotGraph(const std::vector<Include>& includes) {
  const Edges edges = folderEdges(includes);
  Layers byLayer;
  // The edges are sorted by folder, so each layer's list is in name order, which engineEntry()
  // relies on for a steady choice.
  for (const auto& [folder, out] : edges) byLayer[layerOf(folder)].push_back(folder);

  std::ostringstream dot;
  dot << "// Made by vimbrel-include-map from the #include lines of src/.\n"
         "digraph house {\n"
         "  rankdir=TB; compound=true; newrank=true; nodesep=0.3;\n"
         "  node [shape=box, style=\"rounded,filled\", fontname=\"Helvetica\"];\n"
         "  edge [color=\"#555555\", fontname=\"Helvetica\", fontsize=9, arrowsize=0.6];\n";
  writeLayers(dot, byLayer);
  writeEdges(dot, edges, engineEntry(edges, byLayer));
  dot << "}\n";
  return dot.str();
}

}  // namespace include_map
