// The Japanese man pages as analyser input, and word boundaries compared with MeCab's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morph::corpus {

inline constexpr const char* kManPageRoot = "/usr/share/man/ja";

// Text lines of the Japanese man pages (roff requests and escapes removed, lines without
// Japanese left out), converted to CP932. At most `maxPages` pages, spread evenly over the set.
struct Corpus {
  std::vector<std::string> lines;  // CP932
  size_t pages = 0;
  size_t bytes = 0;
};
Corpus LoadManPages(size_t maxPages);

// Runs `mecab -Owakati` on the lines (as UTF-8) and gives each line's words. Empty when mecab
// is not installed or fails.
std::vector<std::vector<std::string>> MecabWords(const std::vector<std::string>& cp932Lines);

// The analyser's words of one line (CP932 surfaces, blanks left out); false on an error, with
// its code in `error`.
bool AnalyserWords(const std::string& cp932Line, std::vector<std::string>* words, int* error);

// Boundary agreement of two segmentations of the same lines, counted in characters with
// white space removed: boundaries both put, and how many each put.
struct Agreement {
  size_t common = 0, ours = 0, theirs = 0;
  double precision() const { return ours ? double(common) / double(ours) : 0; }
  double recall() const { return theirs ? double(common) / double(theirs) : 0; }
  double f1() const {
    const double p = precision(), r = recall();
    return p + r > 0 ? 2 * p * r / (p + r) : 0;
  }
};
void AddAgreement(const std::vector<std::string>& oursCp932, const std::vector<std::string>& theirsUtf8,
                  Agreement* total);

// FNV-1a over the analysis of every line with the open dictionary: each line's error code and
// each morpheme's offset, length, code and decoded attributes. Equal digests before and after a
// change to the analyser show that its output stayed as it was.
struct Digest {
  uint64_t value = 0;
  size_t morphemes = 0;
};
Digest MorphemeDigest(const std::vector<std::string>& cp932Lines);

// Runs a program with an argument vector (no shell), standard input and output from and to
// files; returns its exit status or -1.
int RunWithFiles(const std::vector<std::string>& argv, const std::string& in, const std::string& out);

}  // namespace morph::corpus
