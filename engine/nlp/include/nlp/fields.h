// Field tags, field plans and value types, and the text extent of documents, fields and
// subdocuments.
#pragma once

#include <cstdint>

namespace orvane {

// Tags 1 to 255 come from the standard field table or the format scanners; 256 is no tag and
// the base of the automatic numbering.
constexpr int32_t kAllFields = 0;
constexpr int32_t kTitleTag = 1;
constexpr int32_t kBodyTag = 4;
constexpr int32_t kNoTag = 256;
constexpr int32_t kFirstAutomaticTag = 257;

// Tags of the standard field table that the format scanners give their fields; 15 holds text
// that is not indexed.
namespace stdfield {
constexpr int32_t kTitle = 1, kAuthor = 2, kBody = 4, kPubDate = 8, kKeywords = 9, kId = 10, kZip = 14,
                  kIgnored = 15, kLead = 17, kCaption = 18;
}  // namespace stdfield

// Field plans (bits 8 to 15 of a tag description).
constexpr int32_t kIndexFields = 0x100;
constexpr int32_t kAtomizeFields = 0x200;
constexpr int32_t kIgnoreFields = 0x300;
constexpr int32_t kClearedField = 0x400;

// Value types (bits 0 to 7).
constexpr int32_t kTextValue = 0;
constexpr int32_t kIntegerValue = 1;
constexpr int32_t kDateValue = 3;

constexpr uint32_t kRecordedBit = 0x80000000u;
// In parse options: numbers are kept.
constexpr uint32_t kKeepNumbersBit = 0x80000000u;

// A region of text: start and byte length in the text coordinates of its document, and a
// further word (-1 when it carries nothing; scanners keep the field tag there).
struct Extent {
  int32_t start;
  int32_t length;
  int32_t extra;
};
static_assert(sizeof(Extent) == 12);

}  // namespace orvane
