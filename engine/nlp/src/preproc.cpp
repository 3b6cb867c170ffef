#include "nlp/preproc.h"

#include <ostream>

#include "ovkit/errout.h"
#include "ovkit/lexor.h"
#include "ovkit/strutil.h"

namespace orvane {

// Preproc_BadFormat

Preproc_BadFormat::Preproc_BadFormat(const char* streamName, int32_t offset, const char* reason)
    : Exception(nullptr, "Preproc_BadFormat"),
      streamName_(StrUtil::DuplicateOrNull(streamName)),
      offset_(offset),
      ownReason_(StrUtil::DuplicateOrNull(reason)) {
  if (ownReason_) reason_ = ownReason_;
}

Preproc_BadFormat::Preproc_BadFormat(const Scanner& scanner, const char* reason)
    : Preproc_BadFormat(scanner.SourceName(), scanner.Position(), reason) {}

Preproc_BadFormat::Preproc_BadFormat(const Preproc_BadFormat& other)
    : Exception(other),
      streamName_(StrUtil::DuplicateOrNull(other.streamName_)),
      offset_(other.offset_),
      ownReason_(StrUtil::DuplicateOrNull(other.ownReason_)) {
  if (ownReason_) reason_ = ownReason_;
}

Preproc_BadFormat::~Preproc_BadFormat() {
  std::free(streamName_);
  std::free(ownReason_);
}

void Preproc_BadFormat::Print(std::ostream& out) const {
  out << "Syntax error in ";
  if (streamName_)
    out << '"' << streamName_ << '"';
  else
    out << "[Unknown stream]";
  out << " at offset " << offset_ << ":\n    " << reason_;
}

// Preprocessor

BlockPool& Preprocessor::Pool() {
  static BlockPool& pool = NewPool("Preprocessor");
  return pool;
}

Preprocessor::Preprocessor(FieldScan* input)
    : input(input), lookahead(16, 16, static_cast<int32_t>(sizeof(ScanSegment*))) {}

Preprocessor::~Preprocessor() {
  // Segments still stacked belong to the stack: without this they would be lost.
  ClearLookahead();
}

void Preprocessor::Reinit(FieldScan* newInput) {
  input = newInput;
  state = PreprocessorState::AtEnd;
  document = {-1, 0, -1};
  field = {-1, 0, -1};
  sentence = {-1, 0};
  implicitField = recording = haveWord = 0;
  pendingFieldStart = pendingDocumentStart = -1;
}

void Preprocessor::Restart(FieldScan* newInput) {
  ClearLookahead();
  Reinit(newInput);
}

ScanToken Preprocessor::Scan() {
  ScanToken token = input->ScanWord(this);
  if (static_cast<uint32_t>(token) > static_cast<uint32_t>(ScanToken::Word))
    FatalError("Sorry, internal preprocessing error.");
  return token;
}

int Preprocessor::NextDocument() {
  if (state == PreprocessorState::DocumentPending) {
    document.start = pendingDocumentStart;
    state = PreprocessorState::InDocument;
    return 1;
  }
  if (state != PreprocessorState::AtEnd) return 0;
  ScanToken token = Scan();
  if (token == ScanToken::StartDoc) {
    document.start = input->TokenEnd();
    state = PreprocessorState::InDocument;
    return 1;
  }
  if (token == ScanToken::EndOfInput) return 0;
  ORV_RAISE(Preproc_BadFormat, input->StreamName(), input->TokenOffset(), "Expected StartDoc token");
}

int Preprocessor::NextField(int32_t* start) {
  if (state == PreprocessorState::FieldPending) {
    implicitField = 0;
    *start = field.start = pendingFieldStart;
    state = PreprocessorState::InField;
    return 1;
  }
  if (state != PreprocessorState::InDocument) return 0;
  for (;;) {
    ScanToken token = Scan();
    int32_t offset = input->TokenOffset();
    switch (token) {
      case ScanToken::EndOfInput:
      case ScanToken::EndDoc:
        CloseDocument(offset);
        state = PreprocessorState::AtEnd;
        return 0;
      case ScanToken::StartDoc:
        CloseField(offset);
        CloseDocument(offset);
        pendingDocumentStart = input->TokenEnd();
        state = PreprocessorState::DocumentPending;
        return 0;
      case ScanToken::StartField:
        implicitField = 0;
        *start = field.start = input->TokenEnd();
        state = PreprocessorState::InField;
        return 1;
      case ScanToken::EndField:
      case ScanToken::EndSentence:
        ErrorStream() << "Warning: Unexpected token at offset " << offset << '\n';
        break;
      case ScanToken::EndParagraph:
        break;
      case ScanToken::Word:
        implicitField = 1;
        *start = field.start = offset;
        input->pendingText = 1;
        state = PreprocessorState::InSentence;
        return 1;
    }
  }
}

bool Preprocessor::Closing(ScanToken token, int32_t offset, int32_t end) {
  switch (token) {
    case ScanToken::EndOfInput:
    case ScanToken::EndDoc:
      CloseField(offset);
      CloseDocument(offset);
      state = PreprocessorState::AtEnd;
      return true;
    case ScanToken::StartDoc:
      CloseField(offset);
      CloseDocument(offset);
      pendingDocumentStart = end;
      state = PreprocessorState::DocumentPending;
      return true;
    case ScanToken::StartField:
      CloseField(offset);
      pendingFieldStart = end;
      state = PreprocessorState::FieldPending;
      return true;
    case ScanToken::EndField:
      CloseField(offset);
      state = PreprocessorState::InDocument;
      return true;
    default:
      return false;
  }
}

void Preprocessor::BeginSentenceAt(int32_t offset) {
  input->pendingText = 1;
  state = PreprocessorState::InSentence;
  sentence.start = offset;
}

int Preprocessor::NextParagraph() {
  if (state == PreprocessorState::InSentence) return 1;
  if (state != PreprocessorState::InField) return 0;
  for (;;) {
    ScanToken token = Scan();
    int32_t offset = input->TokenOffset();
    if (Closing(token, offset, input->TokenEnd())) return 0;
    if (token == ScanToken::Word) {
      implicitField = 1;
      BeginSentenceAt(offset);
      return 1;
    }
    // Paragraph and sentence ends before the first word are read over.
  }
}

int Preprocessor::NextSentence() {
  switch (state) {
    case PreprocessorState::InSentence:
      sentence.start = input->TokenOffset();
      return 1;
    case PreprocessorState::ParagraphEnded:
      state = PreprocessorState::InField;
      return 0;
    case PreprocessorState::SentenceEnded:
      break;
    default:
      return 0;
  }
  for (;;) {
    ScanToken token = Scan();
    int32_t offset = input->TokenOffset();
    if (Closing(token, offset, input->TokenEnd())) return 0;
    if (token == ScanToken::EndParagraph) {
      state = PreprocessorState::InField;
      return 0;
    }
    if (token == ScanToken::Word) {
      BeginSentenceAt(offset);
      return 1;
    }
  }
}

int Preprocessor::ReadNextWord(const char** text, int32_t* length) {
  ScanToken token = Scan();
  int32_t offset = input->TokenOffset();
  switch (token) {
    case ScanToken::Word:
      input->GetText(text, length);
      return 1;
    case ScanToken::EndOfInput:
    case ScanToken::EndDoc:
      state = PreprocessorState::AtEnd;
      break;
    case ScanToken::StartDoc:
      state = PreprocessorState::DocumentPending;
      pendingDocumentStart = input->TokenEnd();
      break;
    case ScanToken::StartField:
      state = PreprocessorState::FieldPending;
      pendingFieldStart = input->TokenEnd();
      break;
    case ScanToken::EndField:
      state = PreprocessorState::InDocument;
      break;
    case ScanToken::EndParagraph:
      state = PreprocessorState::ParagraphEnded;
      break;
    case ScanToken::EndSentence:
      state = PreprocessorState::SentenceEnded;
      offset = input->TokenEnd();
      break;
  }
  switch (state) {
    case PreprocessorState::AtEnd:
    case PreprocessorState::DocumentPending:
      CloseDocument(offset);
      CloseField(offset);
      break;
    case PreprocessorState::InDocument:
    case PreprocessorState::FieldPending:
      CloseField(offset);
      break;
    default:
      break;
  }
  CloseSentence(offset);
  return 0;
}

int Preprocessor::ReadWord(const char** text, int32_t* length) {
  if (recording) SaveCurrentWord();
  if (input->NextPending(text, length)) {
    haveWord = 1;
  } else if (state == PreprocessorState::InSentence) {
    haveWord = ReadNextWord(text, length);
  } else {
    haveWord = 0;
  }
  return haveWord;
}

int Preprocessor::HasWord() {
  if (input->HasPending()) return 1;
  if (state != PreprocessorState::InSentence) return 0;
  if (recording) SaveCurrentWord();
  // The scanner's current word is replaced by the one read here, so it can no longer be
  // saved as the word last read.
  haveWord = 0;
  const char* text;
  int32_t length;
  if (!ReadNextWord(&text, &length)) return 0;
  input->pendingText = 1;
  return 1;
}

int Preprocessor::ReadSentence(char* buffer) {
  if (state != PreprocessorState::InSentence) return 0;
  if (input->FindSentenceEnd(this, &sentence, buffer)) {
    state = PreprocessorState::SentenceEnded;
    return 1;
  }
  // Reading goes on after the word that began the sentence: left in the sentence, the walk
  // would offer the same sentence again for ever.
  buffer[0] = '\0';
  state = PreprocessorState::SentenceEnded;
  return 0;
}

void Preprocessor::SaveCurrentWord() {
  if (!haveWord) return;
  ScanSegment* segment = input->NewSegment();
  lookahead.PushElement(&segment);
  haveWord = 0;
}

int32_t Preprocessor::MarkLookahead() {
  recording = 1;
  SaveCurrentWord();
  return lookahead.Size();
}

void Preprocessor::RewindLookahead(int32_t mark) {
  if (haveWord) {
    input->pendingText = 1;
    haveWord = 0;
  }
  int32_t element = lookahead.ElementSize();
  int32_t keep = mark <= 0 ? 0 : (mark + element - 1) / element;
  ScanSegment* segment;
  while (lookahead.Count() > keep && lookahead.PopElement(&segment)) input->PushSegment(segment);
}

void Preprocessor::UnreadWord() {
  if (!haveWord) return;
  input->pendingText = 1;
  haveWord = 0;
}

void Preprocessor::SetPhraseExtent(WordRecord* record) {
  if (holdExtents) {
    SaveCurrentWord();
    recording = 1;
    return;
  }
  recording = 0;
  ScanSegment* segment;
  if (haveWord) {
    input->SetRecordFromToken(record);
  } else if (lookahead.PopElement(&segment)) {
    input->SetRecordFromSegment(record, segment);
    delete segment;
  }
  while (lookahead.PopElement(&segment)) {
    input->ExtendRecordToSegment(record, segment);
    delete segment;
  }
}

void Preprocessor::ClearLookahead() {
  recording = 0;
  haveWord = 0;
  ScanSegment* segment;
  while (lookahead.PopElement(&segment)) delete segment;
}

}  // namespace orvane
