#include "converters.h"

#include <algorithm>
#include <string>

#include "com/errors.h"
#include "docconv/docconv.h"
#include "summary.h"
#include "text.h"

namespace docconv {

namespace {

// Text boxes anchored inside text boxes nest no deeper than this.
constexpr int kMaxTextBoxDepth = 8;

// UTF-16 units to ANSI; a character the code page lacks becomes '?' instead of failing the run.
void AppendNarrow(const std::u16string& wide, std::string* out) {
  std::string narrow;
  if (ToNarrowLong(wide, &narrow)) {
    *out += narrow;
    return;
  }
  for (size_t i = 0; i < wide.size(); ++i) {
    size_t n = (wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size()) ? 2 : 1;
    std::string one;
    *out += ToNarrowLong(wide.substr(i, n), &one) ? one : std::string("?");
    i += n - 1;
  }
}

}  // namespace

int32_t CTextConverter::WriteNextTextBox(int depth) {
  int32_t start = 0;
  uint32_t length = 0;
  if (depth >= kMaxTextBoxDepth || !reader_.GetTextBox(textBoxOrdinal_, &start, &length)) return 0;
  ++textBoxOrdinal_;
  const Opened outer = opened_;
  int32_t r = WriteStory(&textBoxCp_, uint64_t(textBoxCp_) + length, depth + 1);
  opened_ = outer;
  return r;
}

// One story with its own field state: a field begun in it ends in it.
int32_t CTextConverter::WriteStory(uint32_t* cp, uint64_t end, int depth) {
  constexpr int kMaxRewrites = 16;  // a crafted story of many stray begins is not read again each time
  const uint32_t from = *cp;
  for (int rewrites = 0;; ++rewrites) {
    uint8_t inField = 0;
    opened_ = Opened{};
    if (int32_t r = WriteRuns(cp, end, &inField, depth); r < 0) return r;
    if (!inField || opened_.at < int64_t(from) || rewrites == kMaxRewrites) return 0;
    strayBegins_.push_back(uint32_t(opened_.at));
    writeFrom_ = uint32_t(opened_.at);
    *cp = opened_.runCp;
    textBoxCp_ = opened_.boxCp;
    textBoxOrdinal_ = opened_.boxOrdinal;
  }
}

int32_t CTextConverter::WriteRun(const void* text, const TextRun& run, uint32_t firstCp, uint8_t* inField, int depth) {
  const auto* narrow = static_cast<const uint8_t*>(text);
  const auto* wide = static_cast<const char16_t*>(text);
  std::string bytes;
  std::u16string units;
  for (uint32_t i = 0; i < run.cch; ++i) {
    const uint32_t c = run.is16bit ? uint32_t(wide[i]) : uint32_t(narrow[i]);
    const uint32_t at = firstCp + i;
    if (at < writeFrom_) continue;  // written before a stray field begin was found out
    switch (c) {
      case 1:
      case 8: {
        PictureDescriptor d;
        int32_t r = shapes_.FindPictureAtCp(int16_t(c), int32_t(firstCp + i), -1, &d, nullptr, nullptr);
        if (d.data) Val_Free(d.data);
        if (d.effectText) Val_Free(d.effectText);
        if (r < 0) return r;
        if (d.kind == 6) {
          // What precedes the anchor goes out first.
          if (run.is16bit) AppendNarrow(units, &bytes), units.clear();
          if (!bytes.empty())
            if (int32_t w = Stg_Write(destination_, bytes.data(), uint32_t(bytes.size())); w < 0) return w;
          bytes.clear();
          if (int32_t w = WriteNextTextBox(depth); w < 0) return w;
        }
        break;
      }
      case 2: case 9: case 10: case 16:
        break;
      case 7: case 11: case 12: case 13: case 14:
        if (!*inField) run.is16bit ? units.push_back(u'\n') : bytes.push_back('\n');
        break;
      case 19:
        if (std::find(strayBegins_.begin(), strayBegins_.end(), at) != strayBegins_.end()) {
          run.is16bit ? units.push_back(u' ') : bytes.push_back(' ');
          break;
        }
        if (!*inField) opened_ = Opened{at, firstCp, textBoxCp_, textBoxOrdinal_};
        *inField = 1;
        break;
      case 20:
        // Outside a field (its begin passed over as stray) the separator parts code and result.
        if (!*inField) run.is16bit ? units.push_back(u' ') : bytes.push_back(' ');
        *inField = 0;
        break;
      case 21:
        *inField = 0;
        break;
      default:
        if (*inField || c < 32) break;
        if (run.is16bit)
          units.push_back(char16_t(c));
        else
          // Raw high bytes would be read as lead bytes of the code page and swallow the next
          // character, whatever build wrote the document.
          bytes.push_back(c >= 0x80 ? ' ' : char(c));
        break;
    }
  }
  if (run.is16bit) AppendNarrow(units, &bytes);
  return bytes.empty() ? 0 : Stg_Write(destination_, bytes.data(), uint32_t(bytes.size()));
}

int32_t CTextConverter::WriteRuns(uint32_t* cp, uint64_t end, uint8_t* inField, int depth) {
  while (*cp < end) {
    void* text = nullptr;
    TextRun run{};
    if (int32_t r = reader_.ReadRunText(int32_t(*cp), &text, &run); r < 0) return r;
    const uint32_t first = *cp;
    *cp += run.cch;
    int32_t r = run.is16bit > 1 ? DOCCONV_E_UNSUPPORTED : WriteRun(text, run, first, inField, depth);
    Val_Free(text);
    if (r < 0) return r;
  }
  return 0;
}

int32_t CTextConverter::Run(VesselHandle source, VesselHandle destination) {
  destination_ = destination;
  if (int32_t r = CWordDocReader::CheckBuild(source, &blankHighBytes_); r < 0) return r;
  if (int32_t r = CopySummaryInformation(source, destination); r < 0) return r;
  if (int32_t r = reader_.Open(source); r < 0) return r;
  const uint64_t end = uint64_t(reader_.GetCcpText()) + reader_.GetCcpFtn() + reader_.GetCcpHdd() +
                       reader_.GetCcpMcr() + reader_.GetCcpAtn() + reader_.GetCcpEdn();
  if (end > 0x7FFFFFFF) return DOCCONV_E_INCONSISTENT;
  textBoxCp_ = uint32_t(end);
  textBoxOrdinal_ = 0;
  if (int32_t r = shapes_.LoadDrawingTables(source); r < 0) return r;
  // Main text, footnotes, headers and footers, macros, annotations, endnotes: each a story.
  const uint32_t lengths[] = {reader_.GetCcpText(), reader_.GetCcpFtn(), reader_.GetCcpHdd(),
                              reader_.GetCcpMcr(),  reader_.GetCcpAtn(), reader_.GetCcpEdn()};
  uint32_t cp = 0;
  uint64_t storyEnd = 0;
  // Story lengths that do not add up to the document's characters (with or without the mark
  // that closes the stories after the main text) cannot say where a story ends: then the
  // whole text is one story.
  const uint64_t all = end + reader_.GetCcpTxbx();
  if (reader_.TotalCp() != all && reader_.TotalCp() != all + 1) return WriteStory(&cp, reader_.TotalCp(), 0);
  for (uint32_t length : lengths) {
    storyEnd += length;
    if (cp < storyEnd)
      if (int32_t r = WriteStory(&cp, storyEnd, 0); r < 0) return r;
  }
  return 0;
}

}  // namespace docconv
