// The folder engine: documents are the text and HTML files below a folder, read once when the
// database opens. Small corpora only; it stands in until databases come from the indexer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <unordered_map>

#include "vixsession/backend.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"

namespace orvane::vix {
namespace {

// Ranks the documents of one folder by tf-idf over tables held in memory. Open collects the files,
// sorts them and has Load turn each into a Document, adding to the database's document counts on
// the way; Search and RelatedWords only read those tables afterwards. Documents and queries are
// cut by the same Terms function under the same language, and a match depends on that: a change to
// the cutting has to reach both sides. Text is walked as CP932, so a two-byte character is handled
// as one unit.
constexpr size_t kMaxDocuments = 10000;
constexpr long kMaxFileBytes = 4 << 20;
// The opened folder itself is depth 0, so files up to eight levels below it are found.
constexpr int kMaxDepth = 8;

enum class Kind { kOther, kAscii, kHiragana, kKatakana, kKanji };

struct Char {
  std::string text;
  Kind kind;
};

// For a half-width character only a counts; b is the trail byte of a wide one.
Kind KindOf(unsigned char a, unsigned char b, bool wide) {
  if (!wide) {
    if ((a >= '0' && a <= '9') || (a >= 'A' && a <= 'Z') || (a >= 'a' && a <= 'z')) return Kind::kAscii;
    if (a >= 0xA6 && a <= 0xDF) return Kind::kKatakana;  // half-width
    return Kind::kOther;
  }
  unsigned code = (unsigned(a) << 8) | b;
  if (code >= 0x829F && code <= 0x82F1) return Kind::kHiragana;
  // The long vowel mark (0x815B) lies outside the katakana block but counts as katakana, so a word
  // written with it stays one run.
  if ((code >= 0x8340 && code <= 0x8396) || code == 0x815B) return Kind::kKatakana;
  if (code >= 0x889F || code == 0x8158) return Kind::kKanji;
  if (code >= 0x824F && code <= 0x829A) return Kind::kAscii;  // full-width letters and digits
  return Kind::kOther;
}

std::vector<Char> Split(std::string_view s) {
  std::vector<Char> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    // A lead byte at the very end of the text has no partner and is taken as a single byte, so the
    // read of s[i + 1] stays in range.
    bool wide = pel::cp932::IsLeadByte(c) && i + 1 < s.size();
    size_t n = wide ? 2 : 1;
    Kind k = KindOf(c, wide ? (unsigned char)s[i + 1] : 0, wide);
    std::string t(s.substr(i, n));
    if (!wide && k == Kind::kAscii && c >= 'A' && c <= 'Z') t[0] = char(c - 'A' + 'a');
    out.push_back({std::move(t), k});
    i += n;
  }
  return out;
}

const std::set<std::string>& EnglishStopWords() {
  static const std::set<std::string> words = {
      "a",    "an",   "and",  "are",  "as",   "at",   "be",   "by",   "for",  "from", "has",  "have", "in",
      "is",   "it",   "its",  "of",   "on",   "or",   "that", "the",  "this", "to",   "was",  "were", "will",
      "with", "what", "which", "who", "how",  "when", "where", "do",  "does", "not",  "but",  "can",
      "about", "after", "again", "all", "also", "any", "been", "before", "being", "both", "could", "did",
      "each", "had", "he", "her", "his", "i", "if", "into", "me", "may", "might", "must", "my", "no", "nor",
      "our", "she", "should", "so", "some", "such", "than", "their", "them", "then", "there", "these", "they",
      "those", "too", "us", "very", "we", "whose", "why", "would", "you", "your"};
  return words;
}

// Drops one plural s: "files" gives "file", while "class" and "gas" stay. The result need not be a
// real word, because query and documents are stemmed alike.
std::string EnglishStem(std::string w) {
  if (w.size() > 3 && w.back() == 's' && w[w.size() - 2] != 's') w.pop_back();
  return w;
}

// Runs of ASCII word characters as lower-case words.
template <class F>
void ForEachAsciiWord(const std::vector<Char>& cs, F f) {
  std::string word;
  for (const Char& c : cs) {
    // Full-width letters share kAscii but take two bytes; the size test keeps them out of the
    // word, and they end it as a blank would.
    if (c.kind == Kind::kAscii && c.text.size() == 1) {
      word += c.text;
      continue;
    }
    if (!word.empty()) f(word);
    word.clear();
  }
  // A text that ends inside a word has no separator after it to hand the word over.
  if (!word.empty()) f(word);
}

// Search terms: words, and for Japanese pairs of neighbouring characters inside a run of
// kana and kanji (pairs of two hiragana carry little and are left out) or a lone kanji.
std::vector<std::string> Terms(std::string_view text, Language lang) {
  std::vector<Char> cs = Split(text);
  std::vector<std::string> out;
  ForEachAsciiWord(cs, [&](const std::string& w) {
    // The stop words are tested before stemming, so the list is matched against the word as
    // written in lower case.
    if (w.size() < 2 || EnglishStopWords().count(w)) return;
    out.push_back(lang == Language::kEnglish ? EnglishStem(w) : w);
  });
  if (lang == Language::kEnglish) return out;
  auto japanese = [](Kind k) { return k == Kind::kHiragana || k == Kind::kKatakana || k == Kind::kKanji; };
  for (size_t i = 0; i < cs.size(); ++i) {
    if (!japanese(cs[i].kind)) continue;
    bool next = i + 1 < cs.size() && japanese(cs[i + 1].kind);
    bool prev = i > 0 && japanese(cs[i - 1].kind);
    // A run gives overlapping pairs: 全文検索 becomes 全文, 文検 and 検索. The last character of a run has
    // no next one and adds nothing by itself, unless it is a kanji with no Japanese neighbour on
    // either side.
    if (next) {
      if (!(cs[i].kind == Kind::kHiragana && cs[i + 1].kind == Kind::kHiragana))
        out.push_back(cs[i].text + cs[i + 1].text);
    } else if (!prev && cs[i].kind == Kind::kKanji) {
      out.push_back(cs[i].text);
    }
  }
  return out;
}

// Candidate related words: runs of two or more kanji or katakana, English words of four letters.
std::vector<std::string> Words(std::string_view text, Language lang) {
  std::vector<Char> cs = Split(text);
  std::vector<std::string> out;
  ForEachAsciiWord(cs, [&](const std::string& w) {
    // These words stay unstemmed, since they are shown to the user; RelatedWords cuts them into
    // terms when it compares them with the query.
    if (w.size() >= 4 && !EnglishStopWords().count(w)) out.push_back(w);
  });
  if (lang == Language::kEnglish) return out;
  for (size_t i = 0; i < cs.size();) {
    Kind k = cs[i].kind;
    size_t j = i;
    std::string run;
    while (j < cs.size() && cs[j].kind == k) run += cs[j++].text;
    // j - i counts characters, not bytes. The run holds at least the character at i, so the loop
    // moves on each time.
    if ((k == Kind::kKanji || k == Kind::kKatakana) && j - i >= 2) out.push_back(run);
    i = j;
  }
  return out;
}

std::string Trim(std::string s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  // Blank input gives an empty string, which Load's title search relies on to go on to the next
  // line.
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The suffix must be given in lower case, as only the characters of s are folded.
bool EndsWithNoCase(const std::string& s, const char* suffix) {
  size_t n = strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[s.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// Markup out, the title kept apart.
std::string StripHtml(const std::string& html, std::string* title) {
  std::string out;
  std::string lower;
  // Folding keeps every byte in its place, so positions found in lower are valid in html, from
  // which the title is cut with its case intact.
  for (char c : html) lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  size_t t = lower.find("<title>");
  if (t != std::string::npos) {
    size_t e = lower.find("</title>", t);
    if (e != std::string::npos) *title = Trim(html.substr(t + 7, e - t - 7));
  }
  bool inTag = false;
  for (size_t i = 0; i < html.size(); ++i) {
    unsigned char c = html[i];
    if (pel::cp932::IsLeadByte(c) && i + 1 < html.size()) {
      if (!inTag) out.append(html, i, 2);
      ++i;
    } else if (c == '<') {
      inTag = true;
    } else if (c == '>') {
      inTag = false;
      // The blank keeps words on either side of a tag apart: "one<br>two" becomes "one two", not
      // "onetwo".
      out += ' ';
    } else if (!inTag) {
      out += char(c);
    }
  }
  return out;
}

struct Document {
  std::string file, title, pubDate, text;
  std::unordered_map<std::string, int> tf;     // search terms
  std::unordered_map<std::string, int> words;  // related-word candidates
};

class FolderDatabase : public SearchDatabase {
 public:
  std::string name;
  std::vector<Document> docs;
  // Both count documents, not occurrences: a term found five times in one document adds 1.
  std::unordered_map<std::string, int> df, wordDf;

  std::string Name() const override { return name; }
  int32_t DocumentCount() const override { return int32_t(docs.size()); }
  std::string Text(int32_t d) const override { return Valid(d) ? docs[size_t(d)].text : std::string(); }
  std::string Field(int32_t d, std::string_view field) const override {
    if (!Valid(d)) return {};
    const Document& doc = docs[size_t(d)];
    std::string f;
    for (char c : field) f += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    if (f == "file") return doc.file;
    if (f == "protocol") return "file";
    if (f == "title") return doc.title;
    if (f == "pubdate") return doc.pubDate;
    return {};  // "host", "author" and anything else: none
  }
  // Rare terms weigh more: among 10 documents, a term held by 4 gets log(1 + 10/5), about 1.10,
  // and one held by none gets log(11), about 2.40. The + 1 avoids a division by zero for an
  // unknown term.
  double Idf(const std::unordered_map<std::string, int>& table, const std::string& t) const {
    auto it = table.find(t);
    int n = it == table.end() ? 0 : it->second;
    return std::log(1.0 + double(docs.size()) / double(n + 1));
  }

 private:
  bool Valid(int32_t d) const { return d >= 0 && size_t(d) < docs.size(); }
};

class FolderBackend : public SearchBackend {
 public:
  explicit FolderBackend(Language l) : lang_(l) {}

  std::shared_ptr<SearchDatabase> Open(const std::string& folder, std::string* error) override {
    const bool english = lang_ == Language::kEnglish;
    const pel::win32::fs::Kind kind = pel::win32::fs::TargetKindOf(folder);
    if (kind == pel::win32::fs::Kind::Missing) {
      *error = english ? "the folder does not exist" : "フォルダがありません";
      return nullptr;
    }
    if (kind != pel::win32::fs::Kind::Folder) {
      *error = english ? "it is not a folder" : "フォルダではありません";
      return nullptr;
    }
    auto db = std::make_shared<FolderDatabase>();
    // Trailing separators go first, or the last part would be empty: "C:\docs\" gives the name
    // "docs".
    std::string base = folder;
    while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
    size_t cut = base.find_last_of("\\/:");
    db->name = cut == std::string::npos ? base : base.substr(cut + 1);
    std::vector<Found> files;
    Collect(folder, 0, &files);
    // Document numbers are positions in this order, so sorting keeps them from following the order
    // of the folder listing.
    std::sort(files.begin(), files.end(), [](const Found& a, const Found& b) { return a.path < b.path; });
    for (const Found& f : files) {
      // Collect tests the limit only on entering a folder, so one large folder can take the list
      // past it.
      if (db->docs.size() >= kMaxDocuments) break;
      Load(f, db.get());
    }
    // Load skips files it cannot read, so this can happen even when files were found.
    if (db->docs.empty()) {
      *error = english ? "it holds no document to search" : "検索できる文書がありません";
      return nullptr;
    }
    return db;
  }

  // Repeated terms are dropped and the first order kept; Search would otherwise count a repeated
  // term twice.
  std::vector<std::string> QueryTerms(const std::string& query) override {
    std::vector<std::string> t = Terms(query, lang_);
    // A query's few terms are told apart by a look along the list; a long text's by a set.
    std::set<std::string> seen;
    std::vector<std::string> out;
    for (auto& s : t)
      if (t.size() <= 16 ? std::find(out.begin(), out.end(), s) == out.end() : seen.insert(s).second)
        out.push_back(std::move(s));
    return out;
  }

  // The score is the sum of (1 + log tf) * idf over the terms found, divided by the idf sum of all
  // terms. With idfs 1 and 3, a document holding only the second term once scores 3/4. Frequent
  // terms can lift a score above 1. Hits come back in document order, and ranking is left to the
  // caller. The database must be one this engine opened, as the cast is unchecked.
  std::vector<Hit> Search(const SearchDatabase& base, const std::vector<std::string>& terms) override {
    const auto& db = static_cast<const FolderDatabase&>(base);
    std::vector<Hit> hits;
    if (terms.empty()) return hits;
    double norm = 0;
    for (auto& t : terms) norm += db.Idf(db.df, t);
    for (size_t d = 0; d < db.docs.size(); ++d) {
      double score = 0;
      for (auto& t : terms) {
        auto it = db.docs[d].tf.find(t);
        if (it != db.docs[d].tf.end()) score += (1.0 + std::log(double(it->second))) * db.Idf(db.df, t);
      }
      if (score > 0) hits.push_back({int32_t(d), norm > 0 ? score / norm : score});
    }
    return hits;
  }

  std::vector<ScoredWord> RelatedWords(const std::vector<std::string>& terms,
                                       const std::vector<DocumentRef>& best) override {
    std::set<std::string> query(terms.begin(), terms.end());
    std::map<std::string, double> score;
    for (const DocumentRef& r : best) {
      const auto* db = static_cast<const FolderDatabase*>(r.db);
      if (!db || r.doc < 0 || size_t(r.doc) >= db->docs.size()) continue;
      for (auto& [w, n] : db->docs[size_t(r.doc)].words) {
        std::vector<std::string> parts = QueryTerms(w);
        // A word that yields no terms would pass the loop below untested; starting from false
        // keeps it as a candidate.
        bool inQuery = !parts.empty();
        // A word is left out only when all its terms are in the query: after 全文検索, 検索 is dropped,
        // but 検索結果 stays for its terms 索結 and 結果.
        for (auto& p : parts) inQuery = inQuery && query.count(p);
        if (inQuery) continue;
        score[w] += r.score * (1.0 + std::log(double(n))) * db->Idf(db->wordDf, w);
      }
    }
    std::vector<ScoredWord> out;
    // The map hands words over in byte order, so equal scores keep a repeatable order under a
    // stable sort.
    for (auto& [w, s] : score) out.push_back({w, s});
    return out;
  }

 private:
  // A text file found below the folder, with the time it was written.
  struct Found {
    std::string path;
    time_t written;
  };

  // Links are neither followed into nor read.
  void Collect(const std::string& dir, int depth, std::vector<Found>* files) {
    if (depth > kMaxDepth || files->size() >= kMaxDocuments) return;
    std::optional<std::vector<pel::win32::fs::Entry>> entries = pel::win32::fs::ListFolder(dir);
    if (!entries) return;
    for (const pel::win32::fs::Entry& e : *entries) {
      const std::string& n = e.name;
      std::string path = dir + "/" + n;
      if (e.kind == pel::win32::fs::Kind::Folder)
        Collect(path, depth + 1, files);
      else if (e.kind == pel::win32::fs::Kind::File && (EndsWithNoCase(n, ".txt") || EndsWithNoCase(n, ".text") ||
                                                        EndsWithNoCase(n, ".htm") || EndsWithNoCase(n, ".html")))
        files->push_back({path, e.written.tv_sec});
    }
  }

  void Load(const Found& found, FolderDatabase* db) {
    const std::string& path = found.path;
    std::optional<std::string> bytes = pel::win32::fs::ReadFileHead(path, uint64_t(kMaxFileBytes));
    if (!bytes) return;
    Document doc;
    doc.file = pel::win32::fs::FullPath(path).value_or(path);
    if (EndsWithNoCase(path, ".htm") || EndsWithNoCase(path, ".html")) {
      doc.text = StripHtml(*bytes, &doc.title);
    } else {
      doc.text = std::move(*bytes);
    }
    if (doc.title.empty()) {
      size_t pos = 0;
      // The title falls back to the first line that is not blank; a text of blanks alone leaves it
      // empty.
      while (pos < doc.text.size() && doc.title.empty()) {
        size_t e = doc.text.find('\n', pos);
        if (e == std::string::npos) e = doc.text.size();
        doc.title = Trim(doc.text.substr(pos, e - pos));
        pos = e + 1;
      }
    }
    {
      struct tm tm;
      time_t t = found.written;
      // The date is taken in UTC, so it does not depend on the machine's time zone. If the
      // conversion fails, pubDate stays empty.
      if (gmtime_r(&t, &tm)) {
        char date[32];
        snprintf(date, sizeof date, "%04d/%02d/%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        doc.pubDate = date;
      }
    }
    for (auto& t : Terms(doc.text, lang_)) doc.tf[t]++;
    for (auto& w : Words(doc.text, lang_)) doc.words[w]++;
    // Runs once the document's own counts are complete, so each distinct term adds one document.
    // It must also come before doc is moved away below.
    for (auto& [t, c] : doc.tf) db->df[t]++;
    for (auto& [w, c] : doc.words) db->wordDf[w]++;
    db->docs.push_back(std::move(doc));
  }

  Language lang_;
};

}  // namespace

// The word must be in lower case already: "the" is found, "The" is not.
bool IsEnglishStopWord(std::string_view word) { return EnglishStopWords().count(std::string(word)) != 0; }

std::shared_ptr<SearchBackend> MakeFolderBackend(Language language) {
  return std::make_shared<FolderBackend>(language);
}

}  // namespace orvane::vix
