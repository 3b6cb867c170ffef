#include "morph/jacorpus.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "morphkit/morphkit.h"
#include "win32/codepage.h"

extern char** environ;

namespace morph::corpus {
namespace {

std::string Gunzip(const std::string& path) {
  std::string out;
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[16384];
  for (int n; (n = gzread(f, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  gzclose(f);
  return out;
}

// Text of one roff line: requests dropped, font and character escapes removed.
std::string RoffText(const std::string& line) {
  if (line.empty() || line[0] == '.' || line[0] == '\'') return {};
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\') {
      out.push_back(line[i]);
      continue;
    }
    if (++i >= line.size()) break;
    const char c = line[i];
    if (c == 'f' || c == 's') {
      ++i;
      if (i < line.size() && line[i] == '(') i += 2;
    } else if (c == '(') {
      i += 2;
    } else if (c == '-' || c == 'e') {
      out.push_back(c == '-' ? '-' : '\\');
    } else if (c == '"') {
      break;
    }
  }
  return out;
}

bool HasJapanese(const std::string& utf8) {
  return std::any_of(utf8.begin(), utf8.end(), [](char c) { return uint8_t(c) >= 0xE3; });
}

}  // namespace

Corpus LoadManPages(size_t maxPages) {
  namespace fs = std::filesystem;
  std::vector<std::string> pages;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(kManPageRoot, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".gz") pages.push_back(it->path().string());
  std::sort(pages.begin(), pages.end());
  Corpus c;
  const size_t step = maxPages && pages.size() > maxPages ? (pages.size() + maxPages - 1) / maxPages : 1;
  for (size_t i = 0; i < pages.size(); i += step) {
    std::istringstream in(Gunzip(pages[i]));
    bool any = false;
    for (std::string line; std::getline(in, line);) {
      const std::string text = RoffText(line);
      if (!HasJapanese(text)) continue;
      auto cp932 = pel::cp932::FromUtf8(text);
      if (!cp932 || cp932->empty()) continue;
      c.bytes += cp932->size();
      c.lines.push_back(std::move(*cp932));
      any = true;
    }
    if (any) ++c.pages;
  }
  return c;
}

int RunWithFiles(const std::vector<std::string>& argv, const std::string& in, const std::string& out) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::vector<std::string>> MecabWords(const std::vector<std::string>& cp932Lines) {
  std::vector<std::vector<std::string>> result;
  const char* tmp = std::getenv("TMPDIR");
  std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/morph-mecab-XXXXXX";
  std::vector<char> name(base.begin(), base.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) return result;
  const std::string folder = name.data(), in = folder + "/in.txt", out = folder + "/out.txt";
  {
    std::ofstream f(in, std::ios::binary);
    for (const auto& l : cp932Lines) f << pel::cp932::ToUtf8Lossy(l) << '\n';
  }
  if (RunWithFiles({"mecab", "-Owakati"}, in, out) == 0) {
    std::ifstream f(out, std::ios::binary);
    for (std::string line; std::getline(f, line);) {
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string t; words >> t;) w.push_back(t);
      result.push_back(std::move(w));
    }
  }
  std::filesystem::remove_all(folder);
  if (result.size() != cp932Lines.size()) result.clear();
  return result;
}

bool AnalyserWords(const std::string& line, std::vector<std::string>* words, int* error) {
  words->clear();
  int16_t e = 0;
  const MorphemeEntry* m = Morph_AnalyzeText(line.c_str(), &e);
  *error = e;
  if (!m) return false;
  for (; (m->code & MORPH_CODE_MASK) != MORPH_CODE_END; ++m) {
    if ((m->code & MORPH_CODE_MASK) == MORPH_CODE_BLANK) continue;
    words->push_back(line.substr(size_t(m->offset), size_t(m->length)));
  }
  return true;
}

Digest MorphemeDigest(const std::vector<std::string>& cp932Lines) {
  Digest d;
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
  };
  for (const std::string& line : cp932Lines) {
    int16_t e = 0;
    const MorphemeEntry* m = Morph_AnalyzeText(line.c_str(), &e);
    mix(&e, sizeof e);
    for (; m && (m->code & MORPH_CODE_MASK) != MORPH_CODE_END; ++m, ++d.morphemes) {
      mix(&m->offset, sizeof m->offset);
      mix(&m->length, sizeof m->length);
      mix(&m->code, sizeof m->code);
      if (const MorphemeInfo* info = m->info ? Morph_DecodeMorphemeInfo(m->info) : nullptr) mix(info, sizeof *info);
    }
  }
  d.value = h;
  return d;
}

namespace {

// Cumulative character counts (white space left out) after each word.
std::set<size_t> Boundaries(const std::vector<std::string>& utf8Words) {
  std::set<size_t> b;
  size_t n = 0;
  for (const auto& w : utf8Words) {
    for (unsigned char c : w)
      if ((c & 0xC0) != 0x80 && c != ' ' && c != '\t') ++n;
    b.insert(n);
  }
  return b;
}

}  // namespace

void AddAgreement(const std::vector<std::string>& oursCp932, const std::vector<std::string>& theirsUtf8,
                  Agreement* total) {
  std::vector<std::string> ours;
  for (const auto& w : oursCp932) ours.push_back(pel::cp932::ToUtf8Lossy(w));
  const auto a = Boundaries(ours), b = Boundaries(theirsUtf8);
  for (size_t x : a) total->common += b.count(x);
  total->ours += a.size();
  total->theirs += b.size();
}

}  // namespace morph::corpus
