// morphkit: splits Japanese CP932 text into morphemes with one morphology dictionary (".dic").
// Plain functions with signed 16-bit result codes (0 success); nothing is thrown; all state is
// static (one dictionary per process, one thread at a time). Clients bind by ordinal through
// the library's export table (PelExportTable), the names are there beside the ordinals.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32/types.h"

extern "C" {

// Results of Morph_OpenDictionary.
enum : int16_t {
  MORPH_OPEN_OK = 0,
  MORPH_OPEN_NO_MEMORY = 1,
  MORPH_OPEN_BAD_PATH = 2,   // another dictionary open, path not usable, first signature wrong
  MORPH_OPEN_BAD_FILE = 3,   // second signature or major version wrong
  MORPH_OPEN_BAD_VERSION = 4,
  MORPH_OPEN_READ_ERROR = 5,
  MORPH_OPEN_IN_USE = 6,
};

// Results of Morph_AnalyzeText (in *error).
enum : int16_t {
  MORPH_OK = 0,
  MORPH_ERROR_MEMORY = 1,
  MORPH_ERROR_READ = 5,
  MORPH_ERROR_INVALID_CHAR = 7,
  MORPH_ERROR_CANNOT_ANALYSE = 8,  // empty text, or a list or record area overflow
};

// Grammatical codes the analyser gives of its own (low 9 bits of MorphemeEntry::code).
enum : uint16_t {
  MORPH_CODE_NUMERAL = 22,
  MORPH_CODE_CHUNK_START = 491,
  MORPH_CODE_FULL_STOP = 492,
  MORPH_CODE_COMMA = 493,
  MORPH_CODE_OPEN_BRACKET = 494,
  MORPH_CODE_CLOSE_BRACKET = 495,
  MORPH_CODE_END = 496,
  MORPH_CODE_BLANK = 497,
  MORPH_CODE_CHUNK_END = 498,
  MORPH_CODE_HIRAGANA = 500,
  MORPH_CODE_KATAKANA = 501,
  MORPH_CODE_DIGITS = 502,
  MORPH_CODE_LETTERS = 503,
  MORPH_CODE_KANJI = 504,
  MORPH_CODE_SYMBOLS = 505,
  MORPH_CODE_HALF_KATAKANA = 506,
  MORPH_CODE_HALF_DIGITS = 507,
  MORPH_CODE_HALF_LETTERS = 508,
  MORPH_CODE_OTHER = 509,
  MORPH_CODE_BEFORE_PARTICLE = 510,
};
enum : uint16_t {
  MORPH_CODE_MASK = 0x01FF,
  MORPH_FLAG_ZERO_COST = 0x0400,
  MORPH_FLAG_DICTIONARY = 0x0800,
  MORPH_FLAG_BONUS = 0x1000,
};

// One morpheme of the result list. `info` is the morpheme's coded attribute record (null when
// it has none), to be expanded by Morph_DecodeMorphemeInfo. The list ends with an entry of code
// 496 whose offset is where the analysis stopped.
struct MorphemeEntry {
  int16_t offset;  // byte offset in the analysed text
  int16_t length;  // input bytes covered
  uint16_t code;   // low 9 bits grammatical code, higher bits flags
  uint16_t reserved;
  const uint8_t* info;
};

// The decoded attribute record. Strings are NUL-terminated CP932.
struct MorphemeInfo {
  uint16_t entryCode;      // the entry's code for Morph_LookupWord, else 0
  uint16_t posCodes[6];    // posCodes[0]: the detailed part of speech
  char reading[51];        // half-width reading
  char forms[3][101];      // forms[0]: the dictionary form
  char annotation[102];
  uint16_t subCodes[15];
  const uint8_t* rawItem;  // data of the last tag-14 item, inside the coded record
  char candidates[3][101];
  uint8_t reserved;
  MorphemeInfo* next;      // the next record of a Morph_LookupWord list
};

struct MorphStringTableInfo {
  int16_t first;
  int16_t last;
  int16_t extra;
};

// Ordinal 8 / 7: reference-counted opening and closing of the analysis dictionary.
PEL_EXPORT int16_t Morph_OpenDictionary(const char* path, int16_t mode);
PEL_EXPORT int32_t Morph_CloseDictionary();
// Ordinal 9: the morphemes of `text` (up to its first NUL or line feed), valid until the next
// analysis or close; null with *error set on failure.
PEL_EXPORT MorphemeEntry* Morph_AnalyzeText(const char* text, int16_t* error);
// Ordinal 10: expands a coded attribute record into the library's one MorphemeInfo buffer.
PEL_EXPORT MorphemeInfo* Morph_DecodeMorphemeInfo(const uint8_t* coded);
// Ordinals 11, 12: every dictionary entry of one word, as a list the library owns.
PEL_EXPORT MorphemeInfo* Morph_LookupWord(const char* word);
PEL_EXPORT void Morph_FreeWordList();
// Ordinals 1-6 and 13: the dictionary's string table, descriptive and auxiliary blocks.
PEL_EXPORT int16_t Morph_ReadNumberedString(int16_t number, char* buffer);
PEL_EXPORT int16_t Morph_LoadNumberedStringTable(MorphStringTableInfo* info);
PEL_EXPORT int16_t Morph_ReadDescriptiveBlock(void* buffer);
PEL_EXPORT int16_t Morph_GetDescriptiveBlockSize();
PEL_EXPORT int16_t Morph_ReadAuxiliaryBlocks(const char* path, void* buffer1, void* buffer2);
PEL_EXPORT int16_t Morph_ReadDescriptiveBlocks(void* buffer2, void* buffer3, void* buffer4);
PEL_EXPORT int16_t Morph_WriteAuxiliaryBlocks(const char* path, const void* buffer1, const void* buffer2);

}  // extern "C"

static_assert(sizeof(MorphemeEntry) == 16, "offset, length, code, reserved and a pointer slot");
static_assert(offsetof(MorphemeInfo, reading) == 14 && offsetof(MorphemeInfo, forms) == 65 &&
                  offsetof(MorphemeInfo, annotation) == 368 && offsetof(MorphemeInfo, subCodes) == 470 &&
                  offsetof(MorphemeInfo, candidates) == 512 && offsetof(MorphemeInfo, next) == 816,
              "the record's fields keep their order; pointer slots are pointer-sized");
