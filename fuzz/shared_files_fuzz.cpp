// libFuzzer target for the files every window of the program reads and writes back. The first
// byte picks the file:
// - even: the list of preview copies ("preview-files.lst" in the settings folder), the rest of
//   the input being that list. A preview is then written beside a document whose first preview
//   name a file of the user's bears: the user's file must stay as it was, the copy must go under a
//   full name of its own that the list then holds, and deleting it must remove it.
// - odd: three versions of a file of lines (as this window read it, as this window has it, as
//   another window saved it), separated by NUL bytes, merged as a window saves them. Where only
//   one side changed the lines, the result must be that side's; every line either side added must
//   be in the result; where one side only deleted lines and the other only inserted some, the
//   result is the inserting side without the lines the other deleted; without the version read,
//   every line of either side is.
// Run as: build/fuzz/fuzz/shared_files_fuzz -max_len=4096 -timeout=5 -max_total_time=300 <corpus>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/preview/main_preview.h"
#include "app/shared_lines.h"
#include "fuzz/fuzz_folder.h"
#include "platform/classes.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

std::string Folder(const char* name) {
  std::string f = std::string(FuzzFolder()) + "/" + name;
  static bool made = [] {
    setenv("VANTRY_TARN_CONFIG_DIR", (std::string(FuzzFolder()) + "/settings").c_str(), 1);
    return true;
  }();
  (void)made;
  std::filesystem::create_directories(f);
  return f;
}

void PreviewList(const std::string& list) {
  const std::string settings = Folder("settings"), site = Folder("site");
  WriteFile(settings + "/preview-files.lst", list);
  const std::string doc = site + "/a.htm", mine = doc + "-preview.htm";
  WriteFile(doc, "<p>page</p>\n");
  // Made anew each time: no list can know it.
  unlink(mine.c_str());
  WriteFile(mine, "mine");
  TStringList lines;
  lines.Add("<p>copy</p>");
  AnsiString copy;
  try {
    copy = WritePreviewFile(&lines, doc, site);
  } catch (const Exception&) {
    std::abort();  // the folder takes new files: a free name is there
  }
  if (ReadFile(mine) != "mine" || copy == mine || copy.empty() || copy[0] != '/') std::abort();
  if (ReadFile(copy) != "<p>copy</p>\r\n") std::abort();
  if (ReadFile(settings + "/preview-files.lst").find(" " + copy + "\n") == std::string::npos) std::abort();
  DeletePreviewFile(copy);
  if (access(copy.c_str(), F_OK) == 0 || ReadFile(mine) != "mine") std::abort();
}

std::vector<std::string> Lines(const AnsiString& text) {
  TStringList list;
  list.SetText(text);
  std::vector<std::string> v;
  for (int i = 0; i < list.Count(); ++i) v.push_back(list.Get(i));
  return v;
}

// The lines of b that a lacks, each as often as b holds it more often than a.
std::multiset<std::string> Added(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::multiset<std::string> have(a.begin(), a.end()), added;
  for (const std::string& l : b) {
    if (auto it = have.find(l); it != have.end()) have.erase(it);
    else added.insert(l);
  }
  return added;
}

// Whether a holds the lines of b in b's order (and maybe more between them).
bool Holds(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  size_t i = 0;
  for (const std::string& l : a)
    if (i < b.size() && l == b[i]) ++i;
  return i == b.size();
}

void Merge(const std::string& data) {
  std::vector<std::string> parts{""};
  for (char c : data) {
    if (c == '\0' && parts.size() < 4) parts.emplace_back();
    else parts.back() += c;
  }
  parts.resize(4);
  const AnsiString base = parts[0], own = parts[1], theirs = parts[2];
  const AnsiString heading = parts[3].empty() ? AnsiString() : AnsiString("----- heading -----");
  const AnsiString merged = MergedLines(&base, own, theirs, heading);
  const auto normal = [](const AnsiString& t) {
    std::string r;
    for (const std::string& l : Lines(t)) r += l + "\r\n";
    return r;
  };
  if (normal(own) == normal(base) && merged != normal(theirs)) std::abort();
  if (normal(theirs) == normal(base) && merged != normal(own)) std::abort();
  const auto result = Lines(merged);
  for (const auto* side : {&own, &theirs}) {
    const std::multiset<std::string> added = Added(Lines(base), Lines(*side)), kept = Added({}, result);
    for (const std::string& l : added)
      if (kept.count(l) < added.count(l)) std::abort();
  }
  // Deletions on one side and insertions on the other never meet: all are made, in order.
  const auto baseLines = Lines(base), ownLines = Lines(own), theirLines = Lines(theirs);
  for (const auto& [deleter, inserter] : {std::pair(&ownLines, &theirLines), std::pair(&theirLines, &ownLines)}) {
    if (!Holds(baseLines, *deleter) || !Holds(*inserter, baseLines)) continue;
    if (!Holds(*inserter, result) || !Holds(result, *deleter)) std::abort();
    const std::multiset<std::string> inserted = Added(baseLines, *inserter), deleted = Added(*deleter, baseLines);
    if (result.size() != inserter->size() - deleted.size()) std::abort();
    for (const std::string& l : inserted)
      if (std::count(result.begin(), result.end(), l) < static_cast<long>(inserted.count(l))) std::abort();
  }
  // Without the version read, nothing either side holds is lost.
  const auto unknown = Lines(MergedLines(nullptr, own, theirs, heading));
  for (const auto* side : {&own, &theirs})
    for (const auto& [line, n] : [&] {
           std::map<std::string, size_t> m;
           for (const std::string& l : Lines(*side)) ++m[l];
           return m;
         }())
      if (static_cast<size_t>(std::count(unknown.begin(), unknown.end(), line)) < n) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) PreviewList(rest);
  else Merge(rest);
  return 0;
}
