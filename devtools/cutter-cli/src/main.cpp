// cutter-cli --def FILE [--prefix TEXT] --list
// cutter-cli --def FILE [--prefix TEXT] [--section NAME] INPUT OUTDIR
// cutter-cli --def FILE [--prefix TEXT] [--section NAME] --text INPUT
// Reads a page-cutter definition file and lists its sections, cuts INPUT into item files in
// OUTDIR (one path a line), or with --text prints each item's text after a line "--- item N".
// Exit status: 0; 1 when the definition file cannot be read (its error code and line on
// standard error) or the input cannot be cut; 2 for bad usage.
#include <cstdio>
#include <string>
#include <vector>

#include "pagecutter/newscut.h"
#include "win32/codepage.h"
#include "win32/path.h"
#include "win32/process.h"
#include "win32/stateroot.h"

namespace {

int Usage(FILE* to = stderr) {
  fprintf(to,
          "usage: cutter-cli --def FILE [--prefix TEXT] --list\n"
          "       cutter-cli --def FILE [--prefix TEXT] [--section NAME] INPUT OUTDIR\n"
          "       cutter-cli --def FILE [--prefix TEXT] [--section NAME] --text INPUT\n");
  if (to == stdout)
    fputs("Runs the page cutter on INPUT with the definition file: its section list, or the item files it\n"
          "cuts into OUTDIR (--text: the items' texts).\n",
          to);
  return to == stdout ? 0 : 2;
}

std::string Shown(const std::string& cp932) { return pel::cp932::ToUtf8Lossy(cp932); }

}  // namespace

int main() {
  const std::vector<std::string>& args = pel::win32::ProgramArguments();
  for (size_t i = 1; i < args.size(); ++i)
    if (args[i] == "--help") return Usage(stdout);
  pel::RequireStateRoot("cutter-cli");
  std::string def, prefix, section;
  bool havePrefix = false, haveSection = false, list = false, asText = false;
  std::vector<std::string> rest;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool more = i + 1 < args.size();
    if (a == "--def" && more) {
      def = args[++i];
    } else if (a == "--prefix" && more) {
      prefix = args[++i];
      havePrefix = true;
    } else if (a == "--section" && more) {
      section = args[++i];
      haveSection = true;
    } else if (a == "--list") {
      list = true;
    } else if (a == "--text") {
      asText = true;
    } else if (a.empty() || a[0] == '-') {
      fprintf(stderr, "cutter-cli: unknown option %s\n", a.c_str());
      return Usage();
    } else {
      rest.push_back(a);
    }
  }
  if (def.empty() || (list && !rest.empty()) || (!list && rest.size() != (asText ? 1u : 2u))) return Usage();

  CHFNewsCut cutter;
  if (!cutter.Init(def.c_str(), havePrefix ? prefix.c_str() : nullptr)) {
    long line = 0;
    long code = cutter.GetErrorCode(&line);
    fprintf(stderr, "cutter-cli: error %ld at line %ld of %s\n", code, line, Shown(def).c_str());
    return 1;
  }
  if (list) {
    CStringArray names;
    cutter.GetSectionList(&names);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) printf("%s\n", Shown(std::string(LPCSTR(names[i]))).c_str());
    return 0;
  }
  CString chosen;
  const char* name = haveSection ? section.c_str() : nullptr;
  int r = 0;
  std::string text;
  if (asText) {
    std::optional<std::string> linux = pel::win32::ToLinuxPath(rest[0]);
    FILE* f = linux ? fopen(linux->c_str(), "rb") : nullptr;
    if (!f) {
      fprintf(stderr, "cutter-cli: %s cannot be read\n", Shown(rest[0]).c_str());
      return 1;
    }
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
    r = cutter.StartCut(nullptr, text.c_str(), name, &chosen);
  } else {
    r = cutter.StartCut(rest[0].c_str(), rest[1].c_str(), name, &chosen);
  }
  if (r < 0) {
    fprintf(stderr, "cutter-cli: %s cannot be cut (error %ld)\n", Shown(rest[0]).c_str(), cutter.GetErrorCode(nullptr));
    return 1;
  }
  fprintf(stderr, "cutter-cli: section %d \"%s\"\n", r, Shown(std::string(LPCSTR(chosen))).c_str());
  int status = 0;
  for (int item = 0;; ++item) {
    CString path, body;
    if (!cutter.Cut(asText ? nullptr : &path, asText ? &body : nullptr)) {
      fprintf(stderr, "cutter-cli: item %d cannot be written (error %ld)\n", item, cutter.GetErrorCode(nullptr));
      status = 1;
      break;
    }
    if (asText ? body.IsEmpty() : path.IsEmpty()) break;
    if (asText)
      printf("--- item %d\n%s", item, Shown(std::string(LPCSTR(body), size_t(body.GetLength()))).c_str());
    else
      printf("%s\n", Shown(std::string(LPCSTR(path))).c_str());
  }
  cutter.EndCut();
  return status;
}
