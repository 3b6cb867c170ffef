/*
 * Cuts Japanese text into words from a morpheme list made by one analysis per text. ScanWord
 * leaves the document and field starts to the base scanner, runs the analysis on its first call
 * inside the text, then hands out one token per call by walking morpheme_ through the list. A
 * token is one morpheme or a run joined in joinBuffer_. GetText returns a pointer that can lead
 * into the scanner's own buffers, so a caller must use the text before the next ScanWord.
 */
#include "morpher/jmorphscan.h"

#include <cstring>

#include "morpher/nuvautil.h"
#include "morphcodes.h"
#include "nlp/nlpenv.h"
#include "nlp/nlpmsgs.h"
#include "ovkit/exception.h"
#include "ovkit/goal.h"

namespace orvane {

namespace {

using namespace morphcodes;

}  // namespace

BlockPool& JMorphStringFieldScan::Pool() {
  static BlockPool& pool = NewPool("JMorphStringFieldScan");
  return pool;
}

JMorphStringFieldScan::JMorphStringFieldScan(const char* text, const JMorphDic* dictionary, int ownsText,
                                             int32_t fieldCode, int skipNumbers, int32_t baseOffset)
    : StringFieldScan(text, ownsText, fieldCode, skipNumbers, baseOffset) {
  termText_ = text_;
  NuvaUtil::InitMorphDictionary(dictionary);
}

void JMorphStringFieldScan::Reset(const char* text, int ownsText, int32_t fieldCode, int skipNumbers,
                                  int32_t baseOffset, int startDocument) {
  // The base goes first because termText_ is set from text_ below. Clearing morpheme_ and
  // analysed_ drops the list of the old text and makes the next scan analyse again.
  StringFieldScan::Reset(text, ownsText, fieldCode, skipNumbers, baseOffset, startDocument);
  morpheme_ = nullptr;
  analysisStart_ = nullptr;
  analysed_ = 0;
  termText_ = text_;
  termLength_ = 0;
}

ScanToken JMorphStringFieldScan::ScanWord(Preprocessor* consumer) {
  switch (state_) {
    case kDocumentStart:
    case kFieldStart:
      return StringFieldScan::ScanWord(consumer);
    case kInText:
      if (!analysed_) {
        MorphAnalyzeCurrentText();
        // Set after the call, so an analysis that raises leaves the flag at 0 and a later scan
        // tries again.
        analysed_ = 1;
      }
      return NextMorphemeToken();
    default:
      return ScanToken::EndOfInput;
  }
}

void JMorphStringFieldScan::GetText(const char** start, int32_t* length) {
  *start = termText_;
  *length = termLength_;
}

void JMorphStringFieldScan::MorphAnalyzeCurrentText() {
  morpheme_ = nullptr;
  // With no text left the list stays null, which NextMorphemeToken takes as the end of input.
  if (!cursor_ || ByteAt(cursor_) == 0) return;
  ORV_GOAL("JMORPHSCAN", "JMorphStringFieldScan", "MorphAnalyzeCurrentText");
  Goal0 activity(&orvGoalLocation_, Msg3027);
  if (!NuvaUtil::morphOpen) ORV_RAISE(JMorphException, 3, 0);
  // The analysis stops at the first line feed; its offsets cannot reach past that line.
  const void* lineFeed = std::memchr(cursor_, '\n', static_cast<size_t>(end_ - cursor_));
  const char* lineEnd = lineFeed ? static_cast<const char*>(lineFeed) : end_;
  if (lineEnd - cursor_ > kLongestLine) ORV_RAISE(JMorphException, 4, MORPH_ERROR_CANNOT_ANALYSE);
  // cursor_ moves on as words are taken, so the start of the analysed text is kept apart.
  analysisStart_ = cursor_;
  int16_t error = 0;
  const MorphemeEntry* list = NuvaUtil::AnalyzeText(cursor_, &error);
  // A null list with MORPH_OK or MORPH_ERROR_INVALID_CHAR is no failure: the text simply yields no
  // words.
  if (!list && error != MORPH_OK && error != MORPH_ERROR_INVALID_CHAR) ORV_RAISE(JMorphException, 4, error);
  morpheme_ = list;
}

void JMorphStringFieldScan::MorphemeTextOf(const MorphemeEntry* entry, MorphemeText* out) {
  NuvaUtil::MorphemeTextAt(entry, StartOf(entry), foldBuffer_, kFoldRoom, out);
}

char JMorphStringFieldScan::RunClassOf(const MorphemeEntry* e, int32_t* kanaCount) const {
  return NuvaUtil::RunClass(StartOf(e), e->length, kanaCount);
}

// Call Take for a morpheme only after its text was appended, or the token's span covers text the
// buffer lacks.
bool JMorphStringFieldScan::Append(const MorphemeText& t) {
  // One byte stays for the NUL.
  return NuvaUtil::AppendText(t, joinBuffer_, &joined_, kJoinRoom);
}

// A joined morpheme: the token's span grows by it and the walk moves past it.
void JMorphStringFieldScan::Take(const MorphemeEntry* e) {
  cursor_ = StartOf(e) + e->length;
  tokenLength_ += e->length;
  morpheme_ = e + 1;
}

ScanToken JMorphStringFieldScan::NextMorphemeToken() {
  const MorphemeEntry* e = morpheme_;
  if (!e || IsEnd(e)) {
    state_ = kAtEnd;
    return ScanToken::EndOfInput;
  }
  // Saved before the token fields are overwritten; tokenLength_ restarts at 0 because Take adds to
  // it.
  previousStart_ = tokenStart_;
  previousLength_ = tokenLength_;
  // The token starts at its first morpheme (blank runs before it may be longer than a byte).
  cursor_ = StartOf(e);
  tokenStart_ = cursor_;
  tokenLength_ = 0;
  MorphemeText t;
  MorphemeTextOf(e, &t);
  // The three joining rules below run in order, and a later one is tried only while this is 0.
  joined_ = 0;
  int32_t K = 0;
  const char runClass = RunClassOf(e, &K);

  if (nlpenv::AvoidKatakanaSubterm && runClass == '^') {
    int32_t previousK = -1;
    // A neighbour of class '^' joins when it or the piece before it has one or two kana. Counts 4,
    // 2, 3, 5 join the first three; 5 after 3 stops the run.
    for (const MorphemeEntry* m = e; !IsEnd(m); ++m) {
      int32_t k = K;
      if (m != e) {
        if (RunClassOf(m, &k) != '^') break;
        if (!ShortKana(k) && !ShortKana(previousK)) break;
      }
      const uint16_t c = CodeOf(m);
      if (c >= 56 && c <= 58) break;
      MorphemeText mt;
      MorphemeTextOf(m, &mt);
      if (!Append(mt)) break;
      Take(m);
      previousK = k;
    }
  }

  if (joined_ == 0 && runClass == 'A') {
    for (const MorphemeEntry* m = e; !IsEnd(m); ++m) {
      int32_t k;
      if (m != e && RunClassOf(m, &k) != 'A') break;
      MorphemeText mt;
      MorphemeTextOf(m, &mt);
      if (!Append(mt)) break;
      Take(m);
    }
  }

  if (joined_ == 0 && nlpenv::AvoidNumberSubterm) {
    // m needs no end test: e was tested above and n is tested before it becomes m. For numeral,
    // separator, numeral, separator, numeral, the first round appends three parts and the second
    // only the last two.
    for (const MorphemeEntry* m = e; IsNumeral(CodeOf(m));) {
      const MorphemeEntry* s = m + 1;
      if (IsEnd(s) || !SeparatorCode(CodeOf(s)) || !NuvaUtil::IsNumberSeparator(StartOf(s), s->length)) break;
      const MorphemeEntry* n = s + 1;
      if (IsEnd(n) || !IsNumeral(CodeOf(n))) break;
      // All three or none.
      const int32_t saved = joined_;
      MorphemeText part;
      bool fits = true;
      if (joined_ == 0) {
        MorphemeTextOf(m, &part);
        fits = Append(part);
      }
      if (fits) {
        MorphemeTextOf(s, &part);
        fits = Append(part);
      }
      if (fits) {
        MorphemeTextOf(n, &part);
        fits = Append(part);
      }
      if (!fits) {
        // Going back to the saved length cuts off parts already appended; Take has not run yet, so
        // the walk is unchanged too.
        joined_ = saved;
        break;
      }
      if (saved == 0) Take(m);
      Take(s);
      Take(n);
      m = n;
    }
  }

  if (joined_ > 0) {
    // The first morpheme's text is part of it, so it is never shorter than L.
    termText_ = joinBuffer_;
    termLength_ = joined_;
  } else {
    // The neighbours' texts may have overwritten the fold buffer.
    MorphemeTextOf(e, &t);
    Take(e);
    termText_ = t.text;
    termLength_ = t.length;
  }

  // Blanks after the token are passed without growing tokenLength_.
  while (morpheme_ && morpheme_->code == MORPH_CODE_BLANK && *StartOf(morpheme_) == ' ') {
    cursor_ = StartOf(morpheme_) + morpheme_->length;
    ++morpheme_;
  }
  return ScanToken::Word;
}

}  // namespace orvane
