// One document of a storage provider as one tagged text record: its filter's chunks under the
// tags of the property map, its summary properties, and a title chosen from its first lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "com/owned.h"
#include "lwdbbld/changelist.h"
#include "lwdbbld/edition.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/providers.h"
#include "lwdbbld/sourcegen.h"
#include "lwdbbld/text.h"
#include "storageapi/logitem.h"
#include "win32/codepage.h"
#include "win32/time.h"
#include "win32/windows.h"
#include "providers_internal.h"

namespace lwdbbld {

namespace {

// ExtractDocument tests for these two codes before its general failure handling and answers 1 and
// 2 for them, so neither reaches DocumentFailureText.
constexpr HRESULT kNoTextCode = static_cast<HRESULT>(0x800A0034L);
constexpr HRESULT kRefusedCode = static_cast<HRESULT>(0xE0030101L);
constexpr ULONG kTextPiece = 1024;
// A filter that keeps answering empty text is given up on after this many answers in a row.
constexpr int kEmptyAnswers = 10000;
// Bounds both the collecting and the choosing of candidates, however large a titleCount the run
// asks for.
constexpr size_t kMaxCandidates = 8;

const std::string kBodyTag = "<body>";
const std::string kTitleTag = "<title>";

void ReportDiskFull(const std::string& fileName) { ReportWarning("Disk Full Error", fileName.c_str()); }

void ReportFilterException(const char* method, const std::string& fileName) {
  ReportError("IFilterが不正終了しました", method, fileName.c_str(), "00000000");
}

// ScoreTitleLine asks this before IsWordCharacter, so a kanji numeral counts towards the digit
// share and not as a letter of a word.
bool IsNumeral(char16_t c) {
  static const char16_t kKanji[] = u"一二三四五六七八九十百千万億兆零壱弐参";
  if ((c >= u'0' && c <= u'9') || (c >= 0xFF10 && c <= 0xFF19)) return true;
  // The kanji numerals all lie among the unified ideographs.
  if (c < 0x4E00 || c > 0x9FFF) return false;
  for (const char16_t* k = kKanji; *k; ++k)
    if (*k == c) return true;
  return false;
}

bool IsTitleBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000; }

// A letter of a word: Latin letters, kana and kanji, but not the kanji of a written date or time
// (numerals are counted apart).
bool IsWordCharacter(char16_t c) {
  static const char16_t kDateMarks[] = u"年月日時分秒";
  if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  if ((c >= 0x3041 && c <= 0x30FA) || c == 0x30FC) return true;  // kana and the long vowel mark
  if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A) || (c >= 0xFF66 && c <= 0xFF9F)) return true;
  if (c < 0x3400 || c > 0x9FFF) return false;
  for (const char16_t* m = kDateMarks; *m; ++m)
    if (*m == c) return false;
  return true;
}

// A DOS date holds the day in the low 5 bits, the month in the next 4 and the years since 1980 in
// the top 7. 0x5A21 gives day 1, month 1 and 45 + 1980, hence "1/1/2025": month first, without
// padding.
std::string DosDateText(WORD date) {
  char text[40];
  std::snprintf(text, sizeof text, "%d/%d/%d", (date >> 5) & 0x0F, date & 0x1F, ((date >> 9) & 0x7F) + 1980);
  return text;
}

// True only if a second byte follows, so a caller may take two bytes at once; a lead byte cut off
// at the end of the string is treated as a single byte.
bool IsLeadAt(const std::string& s, size_t at) {
  return at + 1 < s.size() && pel::cp932::IsLeadByte(static_cast<unsigned char>(s[at]));
}

// The "/"-ended components of a provider's path, double-byte aware.
std::vector<std::string> Components(const std::string& path) {
  // Starts with one empty part, and each "/" opens another, so "a/b/" gives "a", "b" and "".
  // UserLocation relies on that last empty part to tell a log without an item.
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsLeadAt(path, i)) {
      parts.back().append(path, i++, 2);
    } else if (path[i] == '/') {
      parts.emplace_back();
    } else {
      parts.back() += path[i];
    }
  }
  return parts;
}

// A log cutter's component naming a Linux path writes its separators as "\".
std::string LinuxComponent(std::string part) {
  // Exactly one leading "\" marks a Linux path: "\var\log\a" becomes "/var/log/a", while
  // "\\server\x" and "C:\x" stay as they are.
  if (part.size() < 2 || part[0] != '\\' || part[1] == '\\') return part;
  // Steps over double-byte characters whole, because the second byte of a cp932 character can have
  // the value of "\" and must not be changed.
  for (size_t i = 0; i < part.size(); i += IsLeadAt(part, i) ? 2 : 1)
    if (part[i] == '\\') part[i] = '/';
  return part;
}

}  // namespace

// Protocols are compared without regard to case. A path of another protocol, or one without the
// expected shape, comes back unchanged.
std::string UserLocation(const std::string& protocol, const std::string& path) {
  // A log entry: "definition/log file/item file/"; its item file is gone once the walk ends.
  if (strcasecmp(protocol.c_str(), "x-Log") == 0) {
    std::vector<std::string> parts = Components(path);
    if (parts.size() < 3 || parts[1].empty()) return path;
    const std::string log = LinuxComponent(parts[1]);
    if (parts[2].empty()) return log;
    // A negative number means that the item has no position to show, and the log's path stands
    // alone. Otherwise the count from 0 is shown from 1, so item 0 reads "#1".
    const long number = storageapi::LogItemNumber(log, LinuxComponent(parts[2]));
    return number < 0 ? log : log + "#" + std::to_string(number + 1);
  }
  // A mail: "account/folder/.../" "/" message id "#" enclosure ["#" item]: the folders and the
  // message, its first enclosure without a number.
  if (strncasecmp(protocol.c_str(), "x-mail-", 7) == 0) {
    const size_t end = path.find("//");
    if (end == std::string::npos) return path;
    std::string message = path.substr(end + 2);
    // "#0" goes only when it is the one "#" in the message: "m1#0" becomes "m1", while "m1#0#3"
    // and "m1#2" stay. This must come before the decoding below, where a %23 of the id turns into
    // a "#" that separates nothing.
    if (message.size() > 2 && message.compare(message.size() - 2, 2, "#0") == 0 &&
        message.find('#') == message.size() - 2)
      message.resize(message.size() - 2);
    std::string id;
    for (size_t i = 0; i < message.size(); ++i) {
      // The filter writes "/", "#" and "%" of an id as %2F, %23 and %25.
      if (message[i] == '%' && i + 2 < message.size()) {
        const std::string hex = message.substr(i + 1, 2);
        // Other escapes pass through as written: "a%2Fb" becomes "a/b", but "a%41" stays. The
        // decoded character is not examined again, so "%252F" ends as "%2F".
        if (strcasecmp(hex.c_str(), "2F") == 0 || strcasecmp(hex.c_str(), "23") == 0 || hex == "25") {
          id += static_cast<char>(std::strtol(hex.c_str(), nullptr, 16));
          i += 2;
          continue;
        }
      }
      id += message[i];
    }
    // Keeps one of the two slashes: "acc/in//m1#0" becomes "acc/in/m1".
    return path.substr(0, end + 1) + id;
  }
  return path;
}

namespace {

// The file the document's URL names, for opening it as a compound file.
std::u16string DocumentFilePath(const std::string& host, const std::string& file) {
  // A host makes a network path, a colon in second place marks a drive path that is used as it is,
  // and the rest is taken as a path from the root.
  std::string path;
  if (!host.empty()) path = "//" + host + "/" + file;
  else if (file.size() >= 2 && file[1] == ':') path = file;
  else path = "/" + file;
  return SystemToWide(path);
}

// Serves one document. It borrows the filter, output, map and file name without owning them, so
// they must outlive it. What it remembers of the previous chunk decides whether the next one needs
// a line break, a tag or neither.
class ChunkCopier {
 public:
  ChunkCopier(IFilter* filter, SourceOutput* out, const PropertyMap& map, const std::string& fileName)
      : filter_(filter), out_(out), map_(map), fileName_(fileName), run_(Run()) {}

  // 0, -1 a write failed, -2 a chunk request raised an exception; std::bad_alloc without memory.
  int CopyChunks();
  int Candidates() const { return static_cast<int>(candidates_.size()); }
  // Public because ExtractDocument passes its address on to WriteOleProperties. While it stays
  // false, body text feeds the candidates and ExtractDocument may write a title of its own.
  bool titleSeen = false;
  // Closes an open candidate, dropping it when it scores 0.
  void CloseCandidate();
  std::string ChosenTitle() const;

 private:
  int CopyText(bool body);
  void CollectCandidates(const std::u16string& piece);

  IFilter* filter_;
  SourceOutput* out_;
  const PropertyMap& map_;
  const std::string& fileName_;
  RunState& run_;
  // previous_ and previousTag_ describe the last chunk that wrote its tag or value, and previous_
  // means nothing until this is set. Skipped chunks leave them as they were.
  bool havePrevious_ = false;
  PropertySpec previous_;
  const std::string* previousTag_ = nullptr;
  std::vector<std::u16string> candidates_;
  // While set, the last candidate is still being filled. It outlasts a single piece, so a line
  // split over two GetText answers becomes one candidate.
  bool candidateOpen_ = false;
};

// A line of blanks alone scores 0 and gives its place back, so it does not use up the limit of
// candidates.
void ChunkCopier::CloseCandidate() {
  if (!candidateOpen_) return;
  candidateOpen_ = false;
  if (!candidates_.empty() && ScoreTitleLine(candidates_.back(), run_.titleSize).length == 0) candidates_.pop_back();
}

std::string ChunkCopier::ChosenTitle() const {
  if (candidates_.empty()) return {};
  // With a titleCount of 0 there is at most one candidate, and it is taken without scoring.
  int index = run_.titleCount == 0 ? 0 : ChooseTitleCandidate(candidates_, run_.titleSize);
  return WideToSystem(reinterpret_cast<const WCHAR*>(candidates_[index].data()),
                      static_cast<int>(candidates_[index].size()));
}

void ChunkCopier::CollectCandidates(const std::u16string& piece) {
  size_t titleSize = run_.titleSize > 0 ? static_cast<size_t>(run_.titleSize) : 0;
  // Without a count, the first non-empty line of a piece is taken at once, cut to titleSize. It is
  // never open, so it neither grows with the next piece nor is dropped by CloseCandidate.
  if (run_.titleCount <= 0) {
    if (!candidates_.empty()) return;
    size_t start = piece.find_first_not_of(u'\n');
    if (start == std::u16string::npos) return;
    size_t end = piece.find(u'\n', start);
    std::u16string line = piece.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (line.size() > titleSize) line.resize(titleSize);
    if (!line.empty()) candidates_.push_back(line);
    return;
  }
  size_t limit = std::min<size_t>(static_cast<size_t>(run_.titleCount), kMaxCandidates);
  for (char16_t c : piece) {
    if (!candidateOpen_) {
      // The limit is tested only when no line is open, so the last permitted candidate can still
      // be filled up to its line end.
      if (candidates_.size() >= limit) return;
      if (c == u'\n') continue;
      candidates_.emplace_back();
      candidateOpen_ = true;
    }
    std::u16string& candidate = candidates_.back();
    if (c == u'\n') {
      // An open candidate can be empty here only if titleSize is 0, since otherwise the character
      // that opened it was added at once. It stays open until CloseCandidate drops it.
      if (candidate.empty()) continue;
      CloseCandidate();
    } else if (candidate.size() < titleSize) {
      candidate.push_back(c);
    }
  }
}

// Returns -1 only for a failed write. A failure or exception of GetText ends this chunk with 0,
// and CopyChunks goes on to the next one.
int ChunkCopier::CopyText(bool body) {
  WCHAR buffer[kTextPiece + 1];
  int empty = 0;
  while (!run_.Stopped()) {
    ULONG count = kTextPiece;
    SCODE r;
    try {
      r = filter_->GetText(&count, buffer);
    } catch (...) {
      ReportFilterException("GetText", fileName_);
      return 0;
    }
    if (r != S_OK && r != FILTER_S_LAST_TEXT) return 0;
    // The count comes back from the filter and is used as the length to read, so it must not
    // exceed the buffer.
    if (count > kTextPiece) count = kTextPiece;
    if (count == 0) {
      if (r == FILTER_S_LAST_TEXT || ++empty >= kEmptyAnswers) return 0;
      continue;
    }
    // Only answers in a row count towards the limit; a piece with text starts the count again.
    empty = 0;
    std::u16string piece;
    try {
      piece = NormaliseChunkText(reinterpret_cast<const char16_t*>(buffer), count);
    } catch (const std::bad_alloc&) {
      continue;  // a piece without room for its copy is dropped
    }
    if (body && !titleSeen) CollectCandidates(piece);
    std::string text = WideToSystem(reinterpret_cast<const WCHAR*>(piece.data()), static_cast<int>(piece.size()));
    if (!out_->Write(text)) return -1;
    // The answer that announces the last text can carry text itself, so the test comes after the
    // write.
    if (r == FILTER_S_LAST_TEXT) return 0;
  }
  return 0;
}

int ChunkCopier::CopyChunks() {
  while (!run_.Stopped()) {
    STAT_CHUNK stat{};
    SCODE r;
    try {
      r = filter_->GetChunk(&stat);
    } catch (...) {
      ReportFilterException("GetChunk", fileName_);
      return -2;
    }
    // The end of the chunks is also reported as a failure code, so a failure here ends the loop
    // normally with 0.
    if (FAILED(r)) break;
    LogFilterChunk(stat.attribute.guidPropSet, stat.attribute.psProperty.propid);
    PropertySpec attribute = ToPropertySpec(stat.attribute);
    // Compared with the last chunk that wrote something. Successive chunks of one property are one
    // field, or one run of body text, split by the filter.
    bool isNew = !havePrevious_ || !SamePropertySpec(attribute, previous_);
    // Ends the line of the field before. On the first chunk that is the head's last line, which
    // ExtractDocument leaves open. After body text no break is written here.
    if (isNew && (!previousTag_ || *previousTag_ != kBodyTag) && !out_->Write("\n")) return -1;
    if (stat.flags & CHUNK_TEXT) {
      const std::string* tag = LookupChunkTag(CHUNK_TEXT, attribute, map_);
      bool body = false;
      if (tag && *tag == kTitleTag) titleSeen = true;
      if (tag && *tag == kBodyTag) {
        // Body text of another property starts a new line for the candidates. With the same
        // property the tag is suppressed, so text and open candidate run on as if the chunk had
        // not been split.
        if (isNew) CloseCandidate();
        else tag = nullptr;
        body = true;
      }
      if (tag) {
        // Consecutive body texts of different properties share one body tag and are parted by 0 to
        // 2 line breaks: a bodyDelimit of 5 gives 2, and -1 gives 0.
        if (previousTag_ && *previousTag_ == kBodyTag && *tag == kBodyTag && isNew) {
          if (!out_->Write(std::string(static_cast<size_t>(std::clamp(run_.bodyDelimit, 0, 2)), '\n'))) return -1;
        } else if (!out_->Write(*tag)) {
          return -1;
        }
        havePrevious_ = true;
        previous_ = attribute;
        previousTag_ = tag;
      }
      int copied = CopyText(body);
      if (copied != 0) return copied;
    } else {
      pel::com::UniqueTaskMem<PROPVARIANT> value;
      SCODE got;
      try {
        got = filter_->GetValue(value.put());
      } catch (...) {
        ReportFilterException("GetValue", fileName_);
        // Only this value is lost; an exception from GetChunk, by contrast, ends the whole
        // copying.
        continue;
      }
      if (SUCCEEDED(got) && value) {
        // isNew serves as writeTag, so a further text value of the same property continues the
        // field without a second tag.
        if (WriteValueChunk(stat.flags, attribute, *value.get(), out_, &titleSeen, isNew, map_)) {
          havePrevious_ = true;
          previous_ = attribute;
          previousTag_ = LookupChunkTag(stat.flags, attribute, map_);
          CloseCandidate();
        }
        // Frees what the value holds; the block of the PROPVARIANT itself is freed afterwards by
        // its owner.
        PropVariantClear(value.get());
      }
    }
  }
  return 0;
}

// Rows 9 and 10: the summary properties of a compound file and the last-write time.
int WriteOleProperties(const std::u16string& filePath, const FILETIME& written, SourceOutput* out, bool* titleSeen,
                       const PropertyMap& map) {
  IStorage* storage = nullptr;
  if (SUCCEEDED(StgOpenStorage(reinterpret_cast<const WCHAR*>(filePath.c_str()), nullptr,
                               STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage)) &&
      storage) {
    IPropertySetStorage* sets = nullptr;
    IPropertyStorage* props = nullptr;
    if (SUCCEEDED(storage->QueryInterface(IID_IPropertySetStorage, reinterpret_cast<void**>(&sets))) && sets &&
        SUCCEEDED(sets->Open(FMTID_SummaryInformation, STGM_READ | STGM_SHARE_EXCLUSIVE, &props)) && props) {
      static const PROPID kIds[] = {2, 4, 5, 8, 13};
      PROPSPEC specs[5];
      PROPVARIANT values[5];
      for (int i = 0; i < 5; ++i) {
        specs[i].ulKind = PRSPEC_PROPID;
        specs[i].propid = kIds[i];
        // Gives each value a defined empty state, so that PropVariantClear is valid on it whatever
        // ReadMultiple fills in.
        PropVariantInit(&values[i]);
      }
      bool ok = true;
      if (SUCCEEDED(props->ReadMultiple(5, specs, values))) {
        for (int i = 0; i < 5; ++i) {
          PropertySpec attribute;
          attribute.set = FMTID_SummaryInformation;
          attribute.number = kIds[i];
          // After a failed write the loop goes on without writing, because the remaining values
          // must still be cleared.
          if (ok) {
            // The result is ignored since 0 also stands for a skipped value; the line break
            // written next shows whether the output still works.
            WriteValueChunk(CHUNK_TEXT, attribute, values[i], out, titleSeen, true, map);
            ok = out->Write("\n");
          }
          PropVariantClear(&values[i]);
        }
      }
      props->Release();
      if (!ok) {
        sets->Release();
        storage->Release();
        return -1;
      }
    }
    // Open can fail after sets was obtained, so it is released apart from props.
    if (sets) sets->Release();
    storage->Release();
  }
  PROPVARIANT time;
  PropVariantInit(&time);
  time.vt = VT_FILETIME;
  time.filetime = written;
  PropertySpec attribute;
  attribute.set = FMTID_Storage;
  attribute.number = 15;
  // If the map gives this property no tag, the lookup falls back to the body tag, under which
  // WriteValueChunk writes no dates, and just the line break follows.
  WriteValueChunk(CHUNK_TEXT, attribute, time, out, titleSeen, true, map);
  return out->Write("\n") ? 0 : -1;
}

}  // namespace

// The result is never longer than the input, so it is filled in place and then shortened.
// "a\r\n<b>" becomes "a\n b ". Replacing the angle brackets keeps document text from forming tags
// in the record. The input is not altered, so a caller may assign the result back to the string it
// passed.
std::u16string NormaliseChunkText(const char16_t* text, size_t count) {
  std::u16string out(count, u'\0');
  char16_t* to = out.data();
  for (size_t i = 0; i < count; ++i) {
    char16_t c = text[i];
    if (c > u'>' && c != 0x7F) {
      *to++ = c;
    } else if (c == u'\r') {
      *to++ = u'\n';
    } else if (c == u'\n') {
      if (i == 0 || text[i - 1] != u'\r') *to++ = u'\n';
    } else if (c == 0) {
      // zero characters carry nothing
    } else if (c < 0x20 || c == u'<' || c == u'>' || c == 0x7F) {
      *to++ = u' ';
    } else {
      *to++ = c;
    }
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

// The line is cut to titleSize first. Blanks at the ends do not count, and a run of blanks inside
// counts as one. "  No. 12 " has length 6, two numerals and two word characters, hence a
// digitShare of 33; no character repeats, so repeats is 1 and repetitionShare 16.
TitleScore ScoreTitleLine(const std::u16string& full, int titleSize) {
  TitleScore s;
  std::u16string line = full.substr(0, titleSize > 0 ? static_cast<size_t>(titleSize) : 0);
  size_t i = 0;
  while (i < line.size() && IsTitleBlank(line[i])) ++i;
  int length = 0, numerals = 0;
  bool inBlanks = false;
  std::u16string counted;
  counted.reserve(line.size());
  // A sentence: an ideographic full stop, or in English a period right after a letter.
  const bool english = CurrentEdition().english;
  for (; i < line.size(); ++i) {
    char16_t c = line[i];
    if (english) {
      char16_t before = i > 0 ? line[i - 1] : 0;
      if (c == u'.' && ((before >= u'a' && before <= u'z') || (before >= u'A' && before <= u'Z'))) s.sentenceEnd = true;
    } else if (c == 0x3002) {
      s.sentenceEnd = true;
    }
    if (IsTitleBlank(c)) {
      if (!inBlanks) ++length;
      inBlanks = true;
      continue;
    }
    inBlanks = false;
    ++length;
    if (IsNumeral(c)) ++numerals;
    else if (IsWordCharacter(c)) ++s.wordCharacters;
    counted.push_back(c);
  }
  // The last run of blanks was counted as if more text followed.
  if (inBlanks) --length;
  // Also keeps a length of 0 from the divisions below.
  if (length <= 0) return TitleScore{0, 0, 0, s.sentenceEnd, 0};
  // The most repeated character: the longest run of one character once they are in order.
  std::sort(counted.begin(), counted.end());
  int most = 0;
  for (size_t a = 0, b = 0; a < counted.size(); a = b) {
    while (b < counted.size() && counted[b] == counted[a]) ++b;
    most = std::max(most, static_cast<int>(b - a));
  }
  s.length = length;
  s.repeats = most;
  s.digitShare = 100 * numerals / length;
  s.repetitionShare = 100 * most / length;
  return s;
}

int ChooseTitleCandidate(const std::vector<std::u16string>& candidates, int titleSize) {
  // The first line that reads as a title, not the longest: the longest of the first lines is a
  // sentence of the body as often as not (a Word document's fifth paragraph, a licence's
  // date line, the English line after a Japanese heading). A line mostly of numerals still
  // counts when it holds words beside them: a log entry's date with its subject; a short line
  // of distinct characters ("jq") is no repetition.
  size_t n = std::min(candidates.size(), kMaxCandidates);
  int firstNonEmpty = -1;
  for (size_t i = 0; i < n; ++i) {
    const TitleScore s = ScoreTitleLine(candidates[i], titleSize);
    if (s.length == 0) continue;
    if (firstNonEmpty < 0) firstNonEmpty = static_cast<int>(i);
    // "----------" fails with a repetitionShare of 100. "2024/01/05" fails with 8 numerals in 10
    // and no word, while "2024/01/05 ab" passes on its two letters. "jq" has a share of 50 but
    // passes because repeats is 1.
    if ((s.repetitionShare < 50 || s.repeats == 1) && (s.digitShare < 40 || s.wordCharacters >= 2))
      return static_cast<int>(i);
  }
  // If no line passes, the first with any content is better than none. The 0 for no usable line is
  // a valid index only if the list is not empty, which ChosenTitle checks beforehand.
  return firstNonEmpty >= 0 ? firstNonEmpty : 0;
}

// A tag in the map wins for either kind. Without one, text counts as body and a value yields null,
// which makes WriteValueChunk skip it.
const std::string* LookupChunkTag(ULONG kind, const PropertySpec& attribute, const PropertyMap& map) {
  if (const std::string* tag = FindPropertyTag(map, attribute)) return tag;
  return kind == CHUNK_TEXT ? &kBodyTag : nullptr;
}

// Returns 1 only when the value was written; 0 covers both a skipped value and a failed write.
// titleSeen is set as soon as the tag is the title's, even if nothing gets written after it.
int WriteValueChunk(ULONG kind, const PropertySpec& attribute, const PROPVARIANT& value, SourceOutput* out,
                    bool* titleSeen, bool writeTag, const PropertyMap& map) {
  const std::string* tag = LookupChunkTag(kind, attribute, map);
  if (!tag) return 0;
  if (*tag == kTitleTag) *titleSeen = true;
  bool numeric = false;
  std::string text;
  char number[64];
  switch (value.vt) {
    case VT_DATE: {
      USHORT date = 0, time = 0;
      numeric = true;
      if (VariantTimeToDosDateTime(value.date, &date, &time)) text = DosDateText(date);
      break;
    }
    case VT_FILETIME: {
      WORD date = 0, time = 0;
      numeric = true;
      if (FileTimeToDosDateTime(&value.filetime, &date, &time)) text = DosDateText(date);
      break;
    }
    case VT_I2: std::snprintf(number, sizeof number, "%d", value.iVal); text = number; numeric = true; break;
    case VT_UI2: std::snprintf(number, sizeof number, "%d", value.uiVal); text = number; numeric = true; break;
    case VT_I4: std::snprintf(number, sizeof number, "%d", static_cast<int>(value.lVal)); text = number; numeric = true; break;
    case VT_UI4: std::snprintf(number, sizeof number, "%d", static_cast<int>(value.ulVal)); text = number; numeric = true; break;
    case VT_R4: case VT_R8: {
      double d = value.vt == VT_R4 ? value.fltVal : value.dblVal;
      numeric = true;
      // Converting a double outside the range of int is undefined, so such values, infinities and
      // NaN leave the text empty and are skipped. -3.7 gives "-3".
      if (std::isfinite(d) && d > -2147483649.0 && d < 2147483648.0) {
        std::snprintf(number, sizeof number, "%d", static_cast<int>(std::trunc(d)));
        text = number;
      }
      break;
    }
    default: break;
  }
  if (numeric) {
    // A number or date without a tag of its own is dropped instead of being mixed into the body.
    // Otherwise its tag is written whatever writeTag says.
    if (*tag == kBodyTag || text.empty()) return 0;
    return out->Write(*tag) && out->Write(text) ? 1 : 0;
  }
  std::string converted;
  switch (value.vt) {
    case VT_LPWSTR:
      if (!value.pwszVal) return 0;
      converted = WideToSystem(value.pwszVal);
      break;
    case VT_BSTR:
      if (!value.bstrVal) return 0;
      // A BSTR carries its own length, so the text is not cut at a zero character inside it.
      converted = WideToSystem(value.bstrVal, static_cast<int>(SysStringLen(value.bstrVal)));
      break;
    case VT_LPSTR:
      if (!value.pszVal) return 0;
      converted = value.pszVal;
      break;
    default:
      // Leaves before the tag is written, so an unsupported type puts no empty field into the
      // record.
      return 0;
  }
  // Values reach the record as text: they must not open or close a tag.
  std::u16string wide = SystemToWide(converted);
  wide = NormaliseChunkText(wide.data(), wide.size());
  converted = WideToSystem(reinterpret_cast<const WCHAR*>(wide.data()), static_cast<int>(wide.size()));
  if (writeTag && !out->Write(*tag)) return 0;
  return out->Write(converted) ? 1 : 0;
}

// Returns 0 when done or stopped, 1 for no text, 2 for a refusal and 3 with *refusal set when the
// provider's failure has a text of its own. Negative results are failures: -3 for an exception
// from GetTextFilter or Init, -6 for lack of memory while copying chunks, -1 and -2 for the rest.
// A failure after the head is written leaves a partial record in out.
int ExtractDocument(IStorageSystem* node, SourceOutput* out, const ExtractSettings& settings, uint64_t* newest,
                    HRESULT* refusal) {
  RunState& run = Run();
  uint64_t start = out->Size();
  if (run.Stopped()) return 0;

  IFilter* filter = nullptr;
  HRESULT hr;
  try {
    hr = node->GetTextFilter(&filter);
  } catch (...) {
    return -3;
  }
  if ((hr == S_OK && !filter) || hr == kNoTextCode) return 1;
  if (hr == kRefusedCode) return 2;
  if (FAILED(hr) || !filter) {
    // FilterRef does not exist yet at this point, so a filter that came with a failure is released
    // by hand.
    if (filter) filter->Release();
    // A file the provider cannot read is no damaged file: the caller names the cause.
    if (!DocumentFailureText(hr).empty()) {
      if (refusal) *refusal = hr;
      return 3;
    }
    return hr == S_FALSE ? 1 : -1;
  }
  // Releases the filter on each return from here on, and after the copier that uses it is gone.
  struct FilterRef {
    IFilter* f;
    ~FilterRef() { f->Release(); }
  } filterRef{filter};

  TaskText protocol, host, file;
  if (FAILED(node->GetLocation(protocol.put(), host.put(), file.put()))) return -1;
  std::string protocolText = SystemText(protocol), hostText = SystemText(host), fileText = SystemText(file);
  std::string url = protocolText + "://" + hostText + "/" + fileText;
  run.status.Set(url);
  struct StatusClear {
    RunState& r;
    ~StatusClear() { r.status.Clear(); }
  } statusClear{run};
  if (file) LogNodeFile(file.get());

  AttributeList own;
  const AttributeList* attributes = settings.attributes;
  PropertySettings chosen;
  const PropertyMap* map = settings.map;
  // The caller's attributes win if there are any; otherwise the definitions choose by URL. A map
  // in the settings wins over the chosen one, and the default map comes last. Both pointers may
  // refer to the locals chosen and fallback, which must therefore live as long as the filter is
  // used.
  if ((!attributes || attributes->Count() == 0) && settings.definitions) {
    SelectPropertySettings(url, node, *settings.definitions, &chosen);
    attributes = &chosen.attributes;
    if (!map) map = chosen.map;
  }
  PropertyMap fallback;
  if (!map) {
    MakeDefaultPropertyMap(&fallback);
    map = &fallback;
  }

  ULONG flags = 0;
  SCODE init;
  try {
    // IFilter requires Init before the first GetChunk. The flags it returns decide further down
    // whether the summary properties are read here.
    init = filter->Init(0, attributes ? attributes->Count() : 0, attributes ? attributes->Data() : nullptr, &flags);
  } catch (...) {
    ReportFilterException("Init", fileText);
    return -3;
  }
  if (FAILED(init)) return -2;

  std::string head = "<doc>\n<_url>" + url + "\n";
  if (!protocolText.empty()) head += "<protocol>" + protocolText + "\n";
  if (!hostText.empty()) head += "<host>" + hostText + "\n";
  if (!fileText.empty()) head += "<file>" + UserLocation(protocolText, fileText);
  FILETIME written{};
  bool haveTime = SUCCEEDED(node->GetLastWriteTime(&written));
  long saved = haveTime ? ChangeTimeSeconds(pel::win32::FileTimeToTicks(written)) : 2147483647L;
  if (saved != 2147483647L) {
    // The stored time has two-second steps: a file saved again in the step of this read (or
    // dated ahead of the clock) would look unchanged to every later update. Such a read is
    // stored a step early, so that the next update takes the file again. A second of margin
    // covers a file system clock behind this one.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = pel::win32::FileTimeToTicks(now), second = 10000000;
    // If the clock less one second gives 1000, a file time of 1000 is stored as 998, while 996
    // stays 996. The test on ticks keeps the unsigned subtraction from wrapping.
    if (ChangeTimeSeconds(ticks > second ? ticks - second : 0) <= saved) saved -= 2;
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%ld", saved);
  head += "\n<_lastsavedtm>";
  head += seconds;
  if (!out->Write(head)) {
    ReportDiskFull(fileText);
    return -1;
  }
  if (!haveTime) return -1;
  // Only ever raised, and with the file's real time, not the one stored a step early.
  if (newest && pel::win32::FileTimeToTicks(written) > *newest) *newest = pel::win32::FileTimeToTicks(written);

  ChunkCopier copier(filter, out, *map, fileText);
  int chunks;
  try {
    chunks = copier.CopyChunks();
  } catch (const std::bad_alloc&) {
    return -6;
  }
  if (chunks == -1 || !out->Write("\n")) {
    ReportDiskFull(fileText);
    return -1;
  }
  // With this flag the filter leaves the compound file's properties to its caller. They come
  // before the title below because one of them may already supply it.
  if ((flags & IFILTER_FLAGS_OLE_PROPERTIES) && !run.Stopped()) {
    if (WriteOleProperties(DocumentFilePath(hostText, fileText), written, out, &copier.titleSeen,
                           *map) != 0) {
      ReportDiskFull(fileText);
      return -1;
    }
  }
  // The last line of the body may have had no line break to close it, and it must be scored before
  // the candidates are counted.
  copier.CloseCandidate();
  if (!copier.titleSeen && copier.Candidates() > 0 && !out->Write(kTitleTag + copier.ChosenTitle() + "\n")) {
    ReportDiskFull(fileText);
    return -1;
  }
  if (!out->fileOutput()) {
    uint64_t sofar = out->Size() - start;
    if (sofar == 0) return -2;
    // The record states its full size, this line and the end tag included: 7 for the size tag, 7
    // for the end tag with its line break, 1 for this line's break, and the digits. 500 bytes so
    // far give 500 + 15 + 3 = 518.
    uint64_t size = sofar + 7 + 7 + 1 + std::to_string(sofar).size();
    if (!out->Write("<_size>" + std::to_string(size) + "\n")) {
      ReportDiskFull(fileText);
      return -1;
    }
  }
  if (!out->Write("</doc>\n")) {
    ReportDiskFull(fileText);
    return -1;
  }
  // After an exception from GetChunk the record is still completed with what was read, but the
  // caller is told of the failure.
  return chunks == -2 ? -2 : 0;
}

}  // namespace lwdbbld
