// English tokenizing in MB/s over the same text (100 MB unless told otherwise): the engine's
// single-byte string scanner alone, and with each word folded and counted per document as an
// indexer would; xapian's TermGenerator (no stemmer) indexing each document with and without
// positions. The text is a file given with --text, else the plain-text copyright notes of the
// installed Debian packages repeated up to the size. Documents are cut at line ends every
// 16 KB or so, and each is scanned (or indexed into a fresh document) on its own.
//
//   bench_english_tokens [--text FILE] [--mb N]
#include <glob.h>
#include <time.h>

#include <xapian.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "nlp/engfscan.h"
#include "ovkit/edition.h"

using namespace orvane;

namespace {

constexpr size_t kDocument = 16 * 1024;

double Now() {
  // <chrono> does not build under the CP932 execution character set; the monotonic clock does.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Debian's copyright notes: English prose, licences and lists of names.
std::string DebianText() {
  std::string text;
  glob_t found{};
  if (glob("/usr/share/doc/*/copyright", 0, nullptr, &found) == 0)
    for (size_t i = 0; i < found.gl_pathc; ++i) text += ReadWhole(found.gl_pathv[i]) + "\n";
  globfree(&found);
  return text;
}

// The text cut into NUL-free documents at line ends.
std::vector<std::string> Documents(const std::string& seed, size_t total) {
  std::vector<std::string> docs;
  size_t made = 0, at = 0;
  std::string doc;
  while (made < total) {
    size_t end = seed.find('\n', at);
    if (end == std::string::npos) end = seed.size();
    for (size_t i = at; i < end; ++i) doc += seed[i] ? seed[i] : ' ';
    doc += '\n';
    at = end + 1 >= seed.size() ? 0 : end + 1;
    if (doc.size() >= kDocument) {
      made += doc.size();
      docs.push_back(std::move(doc));
      doc.clear();
    }
  }
  return docs;
}

volatile size_t gSink;

// run gives a count per document (tokens, or distinct terms), summed for the line.
template <class F>
void Report(const char* what, const char* unit, const std::vector<std::string>& docs, size_t bytes, F&& run) {
  const double start = Now();
  size_t words = 0;
  for (const std::string& d : docs) words += run(d);
  const double seconds = Now() - start;
  gSink = words;
  std::printf("%-40s %8.1f MB/s  %11zu %-6s %6.2f s\n", what, seconds > 0 ? bytes / 1e6 / seconds : 0.0, words,
              unit, seconds);
}

size_t EngineScan(const std::string& doc) {
  EnglishStringFieldScan scan(doc.c_str(), 0, 4, 0, 0);
  size_t words = 0;
  for (;;) {
    const ScanToken t = scan.ScanWord(nullptr);
    if (t == ScanToken::EndOfInput) break;
    if (t == ScanToken::Word) ++words;
  }
  return words;
}

size_t EngineScanFoldCount(const std::string& doc) {
  static std::unordered_map<std::string, int> counts;
  counts.clear();
  EnglishStringFieldScan scan(doc.c_str(), 0, 4, 0, 0);
  std::string word;
  for (;;) {
    const ScanToken t = scan.ScanWord(nullptr);
    if (t == ScanToken::EndOfInput) break;
    if (t != ScanToken::Word) continue;
    const char* text;
    int32_t length;
    scan.GetText(&text, &length);
    // Letter and digit runs only, as terms are.
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) continue;
    word.assign(text, static_cast<size_t>(length));
    for (char& ch : word) ch = static_cast<char>(FoldAscii(static_cast<unsigned char>(ch)));
    ++counts[word];
  }
  return counts.size();
}

}  // namespace

int main(int argc, char** argv) {
  std::string textFile;
  size_t mb = 100;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--text") && i + 1 < argc) textFile = argv[++i];
    else if (!std::strcmp(argv[i], "--mb") && i + 1 < argc) mb = std::strtoul(argv[++i], nullptr, 10);
    else {
      std::fprintf(stderr, "usage: bench_english_tokens [--text FILE] [--mb N]\n");
      return 2;
    }
  }
  const std::string seed = textFile.empty() ? DebianText() : ReadWhole(textFile);
  if (seed.empty() || mb == 0) {
    std::fprintf(stderr, "bench: no text\n");
    return 1;
  }
  SetEngineEdition(EngineEdition::kEnglish);
  const std::vector<std::string> docs = Documents(seed, mb * 1000 * 1000);
  size_t bytes = 0;
  for (const std::string& d : docs) bytes += d.size();
  std::printf("%zu documents, %.1f MB of text from %s (%.1f MB distinct)\n", docs.size(), bytes / 1e6,
              textFile.empty() ? "/usr/share/doc/*/copyright" : textFile.c_str(), seed.size() / 1e6);

  Report("engine string scanner", "tokens", docs, bytes, EngineScan);
  Report("engine string scanner, fold and count", "terms", docs, bytes, EngineScanFoldCount);
  Xapian::TermGenerator generator;
  Report("xapian TermGenerator, no positions", "terms", docs, bytes, [&](const std::string& d) {
    Xapian::Document doc;
    generator.set_document(doc);
    generator.index_text_without_positions(d);
    return static_cast<size_t>(doc.termlist_count());
  });
  Report("xapian TermGenerator, positions", "terms", docs, bytes, [&](const std::string& d) {
    Xapian::Document doc;
    generator.set_document(doc);
    generator.index_text(d);
    return static_cast<size_t>(doc.termlist_count());
  });
  return 0;
}
