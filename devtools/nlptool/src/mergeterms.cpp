// nlptool merge-terms SRCDIR DSTDIR: merges the term store of the small database in SRCDIR
// (as index-terms writes it) into the one in DSTDIR, which is extended and saved; SRCDIR is
// only read. One line per source term: "word" or "phrase", its identifier, the destination
// identifier it translates to ("-" for none) and its text; then the counts and the
// destination's code counter before and after. --buffer BYTES sizes the phrase block.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "corpus/termspace.h"
#include "corpus/trmmerge.h"
#include "lexicon/langspec.h"
#include "morpher/termlex.h"
#include "morpher/termorph.h"
#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/intseqcache.h"
#include "ovkit/lrucache.h"
#include "ovkit/mapping.h"
#include "ovkit/osfile.h"
#include "ovkit/storecache.h"

namespace nlptool {

using namespace orvane;

namespace {

// The value index-terms creates its stores with. The cache blocks are sized from it, so change it
// in both places or neither.
constexpr int32_t kPageSize = 8192;
// Room for the longest stored phrase and its heap entry.
constexpr int32_t kSmallestBuffer = (2 + TermStore::kMaxPhraseLength) * 4 + 4;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A database of index-terms, opened to be read or to be extended.
struct TermDb {
  // Opens the three existing files, for writing only when update is set. The term space is made in
  // the body rather than the initialiser list because the morpher must have its lexicon first, the
  // same order index-terms follows.
  TermDb(const std::string& dir, LanguageSpec* languageSpec, LRUCache* lru, bool update)
      : tlxFile((dir + "/words.tlx").c_str(), update ? 2 : 0, 0),
        tixFile((dir + "/words.tix").c_str(), update ? 2 : 0, 0),
        tsqFile((dir + "/terms.tsq").c_str(), update ? 2 : 0, 0),
        words(languageSpec, lru, &tlxFile),
        morpher(languageSpec, lru, new BackingStore(&tixFile)) {
    morpher.SetTermLexicon(&words);
    space = std::make_unique<TermSpace>(&morpher, lru, &tsqFile);
    if (update) space->SetModifiable(1);
  }
  // Meant for a database opened with update set; Merge calls it on the destination alone.
  void Save() {
    words.SaveIn(1);
    morpher.SaveIn(1);
    space->Save();
  }

  // Members are built in this order and destroyed in reverse: the lexicon and morpher take the
  // addresses of the files, and the space takes that of the morpher, so each must come after what
  // it uses.
  OSFile tlxFile, tixFile, tsqFile;
  TermLexicon words;
  CountingTermMorpher morpher;
  std::unique_ptr<TermSpace> space;
};

// Compares device and inode rather than names, so "db", "./db" and a symbolic link to it count as
// one place. If either stat fails the answer is false.
bool SamePlace(const std::string& a, const std::string& b) {
  struct stat x, y;
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// Copied bytewise because p need not be aligned for a 32-bit read.
uint32_t Word(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Gives the destination identifier without the code's flag bits. It has an answer only after
// Merge() has run on the merge object.
std::string Shown(MapTermMerge& merge, uint32_t code) {
  uint32_t out;
  if (!merge.Translate(&out, code)) return "-";
  return std::to_string(out & kTermIdMask);
}

int Merge(const std::string& from, const std::string& to, const std::string& lng, int32_t bufferBytes) {
  // All six files are checked before any is opened, so a missing one ends the run with both
  // databases untouched.
  for (const std::string& dir : {from, to}) {
    for (const char* name : {"/words.tlx", "/words.tix", "/terms.tsq"}) {
      if (!Exists(dir + name)) {
        std::fprintf(stderr, "nlptool merge-terms: %s%s is missing\n", dir.c_str(), name);
        return 1;
      }
    }
  }
  // One store open twice, read through one cache while written through the other.
  if (SamePlace(from, to)) {
    std::fprintf(stderr, "nlptool merge-terms: %s and %s are the same database\n", from.c_str(), to.c_str());
    return 1;
  }
  // Without --lng the language stays null and both databases are opened with that null pointer.
  // The file is declared before the LanguageSpec built on it, so it is destroyed after it.
  std::unique_ptr<OSFile> lngFile;
  std::unique_ptr<LanguageSpec> languageSpec;
  if (!lng.empty()) {
    lngFile = std::make_unique<OSFile>(lng.c_str(), 0, 0);
    languageSpec = std::make_unique<LanguageSpec>(lngFile.get());
  }
  LRUCache lru(256, kPageSize + static_cast<int32_t>(sizeof(CacheEntry)));
  TermDb source(from, languageSpec.get(), &lru, false);
  TermDb destination(to, languageSpec.get(), &lru, true);
  const int32_t before = destination.morpher.Counter()->Count();

  // Held as 32-bit words for alignment, while the merge is told the size in bytes. The extra word
  // covers the rounding down: 1002 bytes give 250 + 1 words, which is 1004 bytes.
  std::vector<uint32_t> block(static_cast<size_t>(bufferBytes) / 4 + 1);
  MapTermMerge merge(source.space.get(), destination.space.get(), block.data(), bufferBytes);
  merge.Merge();

  // The source's words by code, to show its phrases.
  std::map<uint32_t, std::string> texts;
  std::unique_ptr<MapCursor> cursor(source.words.CreateCursor());
  char* slot;
  // Only coded words with a text are listed and remembered. The code is read four bytes into the
  // slot, and texts is keyed by the bare identifier, so the component lookup below must mask its
  // codes in the same way.
  while (cursor && cursor->Next(&slot)) {
    const uint32_t code = Word(slot + 4);
    const char* text = source.words.KeyOf(slot);
    if (IsUncoded(code) || !text) continue;
    texts[code & kTermIdMask] = text;
    std::printf("word\t%u\t%s\t%s\n", code & kTermIdMask, Shown(merge, code).c_str(), ToTerminal(text).c_str());
  }
  cursor.reset();
  std::unique_ptr<TermRecordIterator> phrases(source.space->NewTermIterator());
  TermRecord phrase;
  int32_t skipped = 0;
  while (phrases->Next(&phrase)) {
    std::string text;
    bool known = true;
    std::unique_ptr<IntSeqIterator> parts(source.space->NewComponentIterator(&phrase.first));
    int32_t part;
    while (parts->Next(&part)) {
      // A component without a remembered text is shown by number. If 17 is "tokyo" and 12 is not
      // in the map, the phrase 17, 12 prints as "tokyo #12".
      auto it = texts.find(static_cast<uint32_t>(part) & kTermIdMask);
      if (!text.empty()) text += ' ';
      if (it != texts.end()) text += it->second;
      else text.append(1, '#').append(std::to_string(part & kTermIdMask));
      uint32_t ignored;
      if (!merge.Translate(&ignored, static_cast<uint32_t>(part))) known = false;
    }
    if (!known) ++skipped;
    std::printf("phrase\t%u\t%s\t%s\n", phrase.code & kTermIdMask, Shown(merge, phrase.code).c_str(),
                ToTerminal(text).c_str());
  }
  phrases.reset();
  const TermMergeCounts& c = merge.Counts();
  std::printf("words %d entries %d phrases %d refused %d skipped %d\n", c.words, c.entries, c.phrases, c.refused,
              c.untranslated);
  std::printf("counter %d -> %d\n", before, destination.morpher.Counter()->Count());
  // Skipped phrases only cause a warning: the rest of the merge is still saved and the exit status
  // stays 0.
  if (c.untranslated > 0)
    std::fprintf(stderr, "nlptool merge-terms: %d phrase(s) skipped: a component has no translation\n",
                 c.untranslated);
  // Saving comes last, so an exception during the merge or the listing means Save is not called.
  destination.Save();
  return 0;
}

}  // namespace

const char* const kMergeTermsUsage = "merge-terms [--lng FILE] [--buffer BYTES] SRCDIR DSTDIR";

int RunMergeTerms(const std::vector<std::string>& args) {
  std::string lng;
  int32_t buffer = 16 * kPageSize;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--lng" && i + 1 < args.size()) {
      lng = args[++i];
    } else if (args[i] == "--buffer" && i + 1 < args.size()) {
      char* end = nullptr;
      const long n = std::strtol(args[++i].c_str(), &end, 10);
      // Trailing text, as in "64k", leaves *end non-zero and is refused. An empty value parses as
      // 0 and falls below the minimum, and the upper limit keeps the cast to int32_t from
      // overflowing.
      if (!end || *end || n < kSmallestBuffer || n > (1L << 30)) {
        std::fprintf(stderr, "nlptool merge-terms: --buffer wants a size from %d bytes to 1 GiB\n", kSmallestBuffer);
        return 2;
      }
      buffer = static_cast<int32_t>(n);
    } else {
      // An option without its value also lands here, so "SRC DST --lng" counts three names and
      // prints the usage.
      rest.push_back(args[i]);
    }
  }
  if (rest.size() != 2) {
    std::fprintf(stderr, "usage: nlptool %s\n", kMergeTermsUsage);
    return 2;
  }
  try {
    return Merge(rest[0], rest[1], lng, buffer);
  } catch (const Exception& e) {
    // Merge opens no analyser dictionary, so there is no ExitMorph call here as there is in Fail.
    std::ostringstream out;
    e.Print(out);
    std::fprintf(stderr, "nlptool: %s\n", ToTerminal(out.str()).c_str());
    return 1;
  }
}

}  // namespace nlptool
