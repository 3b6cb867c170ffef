#include "nlp/fieldscan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ovkit/exception.h"

namespace orvane {

namespace {

char* CopyText(const char* text, int32_t length) {
  auto* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (!copy) Sysmem::ThrowMemoryExhausted();
  if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  return copy;
}

}  // namespace

BlockPool& ScanSegment::Pool() {
  static BlockPool& pool = NewPool("ScanSegment");
  return pool;
}

ScanSegment::ScanSegment(FieldScan& scanner, int copy) : text(nullptr), length(0), value(0), ownsText(0) {
  const char* start = nullptr;
  int32_t n = 0;
  scanner.GetText(&start, &n);
  n = std::max(n, 0);
  value = scanner.SegmentValue();
  length = n;
  if (copy) {
    text = CopyText(start ? start : "", start ? n : 0);
    ownsText = 1;
  } else {
    text = start;
  }
}

ScanSegment::ScanSegment(const char* text, int32_t length, int32_t value)
    : text(text), length(length), value(value), ownsText(0) {}

ScanSegment::~ScanSegment() {
  if (ownsText) std::free(const_cast<char*>(text));
}

FieldScan::FieldScan(int32_t wordRecordSize) : wordRecordSize(wordRecordSize) {}

FieldScan::~FieldScan() { ClearPending(); }

ScanSegment* FieldScan::NewSegment() { return new ScanSegment(*this, 1); }

WordRecord* FieldScan::NewWordRecord() {
  // Never less than a whole record, so that code reading a short record's missing fields
  // stays inside the block.
  size_t size = std::max<size_t>(static_cast<size_t>(std::max(wordRecordSize, 0)), sizeof(WordRecord));
  void* block = std::calloc(1, size);
  if (!block) Sysmem::ThrowMemoryExhausted();
  return static_cast<WordRecord*>(block);
}

void FieldScan::DeleteWordRecord(WordRecord* record) { std::free(record); }

void FieldScan::SetRecordFromSegment(WordRecord*, ScanSegment*) {}
void FieldScan::SetRecordFromToken(WordRecord*) {}
void FieldScan::ExtendRecordToSegment(WordRecord*, ScanSegment*) {}

const char* FieldScan::StreamName() { return "[Unknown stream]"; }

int FieldScan::ReadSpanText(char*, const TextSpan&) { return 0; }

int FieldScan::FindSentenceEnd(Preprocessor*, TextSpan*, char*) { return 0; }

int FieldScan::SkipNumbers() { return 0; }

int FieldScan::BrokenAtLineEnd() { return 0; }

bool FieldScan::HyphenBreakAt(const char* bytes, int32_t count) {
  auto at = [&](int32_t i) { return i < count ? static_cast<unsigned char>(bytes[i]) : 0; };
  if (at(0) != '-') return false;
  int32_t i = 1, lineEnds = 0;
  for (;; ++i) {
    const unsigned char c = at(i);
    if (c == '\n') ++lineEnds;
    else if (c != ' ' && c != '\t' && c != '\r') break;
  }
  const unsigned char c = at(i);
  return lineEnds == 1 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
}

void FieldScan::PushSegment(ScanSegment* segment) {
  if (pendingText) {
    ScanSegment* current = NewSegment();
    current->next = pending;
    pending = current;
    pendingText = 0;
  }
  segment->next = pending;
  pending = segment;
}

int FieldScan::NextPending(const char** start, int32_t* length) {
  if (pendingText) {
    pendingText = 0;
    GetText(start, length);
    return 1;
  }
  if (!pending) return 0;
  ScanSegment* top = pending;
  pending = top->next;
  try {
    RestoreSegment(top, start, length);
  } catch (...) {
    delete top;
    throw;
  }
  delete top;
  return 1;
}

void FieldScan::ClearPending() {
  pendingText = 0;
  while (pending) {
    ScanSegment* top = pending;
    pending = top->next;
    delete top;
  }
}

}  // namespace orvane
