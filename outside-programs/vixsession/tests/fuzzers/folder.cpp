// A document file of arbitrary bytes, as an HTML file and as a text file, through the folder
// engine: opened, searched with terms of its own text and asked for related words.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "vixsession/backend.h"
#include "pel/testing.h"

namespace {

std::string Folder() {
  static std::string dir = [] {
    std::string t = pel::testing::RunScratchFolder() + "/vixfolder-XXXXXX";
    if (!mkdtemp(t.data())) return std::string();
    static std::string made = t;
    atexit([] {
      unlink((made + "/doc.html").c_str());
      unlink((made + "/doc.txt").c_str());
      rmdir(made.c_str());
    });
    return t;
  }();
  return dir;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(data, 1, size, f);
  fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = Folder();
  if (dir.empty()) return 0;
  Write(dir + "/doc.html", data, size);
  Write(dir + "/doc.txt", data, size);
  for (auto lang : {orvane::vix::Language::kJapanese, orvane::vix::Language::kEnglish}) {
    auto backend = orvane::vix::MakeFolderBackend(lang);
    std::string error;
    auto db = backend->Open(dir, &error);
    if (!db) continue;
    std::string query(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
    auto terms = backend->QueryTerms(query);
    auto hits = backend->Search(*db, terms);
    std::vector<orvane::vix::DocumentRef> best;
    for (auto& h : hits) best.push_back({db.get(), h.doc, h.score});
    backend->RelatedWords(terms, best);
    for (int32_t d = 0; d < db->DocumentCount(); ++d) {
      db->Field(d, "title");
      db->Field(d, "PubDate");
      db->Text(d);
    }
  }
  return 0;
}
