// Outputs that would write over a script.
#include "tester/output_guard.h"

#include <sys/stat.h>

#include <algorithm>

#include "console/file_system.h"
#include "console/files.h"
#include "console/strings.h"
#include "interpreter/script_graph.h"

namespace {

// The chains of one line, by the rules the run resolves them with.
void line_chains(const std::string& directory, std::string_view line, std::vector<std::string>& paths) {
  // A cheap test first: a graph is built only for lines that hold the word in some case.
  if (upper_case(line).find("@RUNZYN@") == std::string::npos) return;
  script_graph graph;
  graph.directory = directory;
  add_graph_line(graph, line);
  for (const script_chain& chain : graph.chains) paths.push_back(chain.path);
}

// Inode numbers are unique only within one device, so both must match.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

// Follows the chains breadth first, with the result list serving as its own queue.
std::vector<std::string> scripts_read(const std::string& script) {
  std::vector<std::string> found;
  const std::string first = find_file_case(script);
  if (!file_exists(first)) return found;
  // Chained paths start in the first script's directory, whichever script names them.
  const std::string directory = directory_of(first);
  found.push_back(first);
  // The list grows inside the loop, so it is walked by index and its size is read anew each round;
  // an iterator would not survive the push_back.
  for (std::size_t at = 0; at < found.size(); ++at) {
    text_reader reader;
    if (!open_text(reader, found[at])) continue;
    std::vector<std::string> chains;
    do {
      line_chains(directory, read_text_line(reader), chains);
    } while (!text_at_end(reader));
    close_text(reader);
    for (const std::string& chain : chains) {
      const std::string path = find_file_case(chain);
      // The duplicate check also ends cycles: two scripts that chain to each other are each listed
      // once.
      if (file_exists(path) && std::find(found.begin(), found.end(), path) == found.end()) found.push_back(path);
    }
  }
  return found;
}

std::string output_over_script(const std::string& script, const std::vector<named_output>& outputs) {
  std::vector<std::string> scripts;
  bool read = false;
  for (const named_output& output : outputs) {
    struct stat written {};
    if (output.path.empty() || fs_stat(output.path, written) != 0) continue;  // a new file is no script
    // The scripts are read at most once, and only when some named output already exists.
    if (!read) {
      scripts = scripts_read(script);
      read = true;
    }
    for (const std::string& path : scripts) {
      struct stat info {};
      // Comparing file identity rather than path text catches "./main.zyn", hard links and
      // symbolic links alike. A script that cannot be examined is passed over.
      if (fs_stat(path, info) == 0 && same_file(info, written)) {
        return std::string(output.option) + " file \"" + output.path + "\" is the script \"" + path +
               "\": it would be written over, so nothing is run";
      }
    }
  }
  return "";
}
