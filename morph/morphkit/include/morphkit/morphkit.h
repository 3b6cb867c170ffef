// morphkit: splits Japanese CP932 text into morphemes with one morphology dictionary (".dic"),
// and edits the words of such a dictionary.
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


// ------------------------------------------------------------------------------ word editing
// A word front end edits the words of a dictionary file through one edit session at a time.
// Results are signed 16-bit codes: 0 success, negative codes as listed (Morph_RegisterWord's
// codes name the messages of the reject file).

// The record a front end passes. Texts it hands in are NUL-terminated CP932; where the library
// fills a field, the pointer names the caller's buffer of at least the room given here.
enum : size_t {
  MORPH_WORD_ROOM = 101,  // word, reading and each candidate
  MORPH_POS_ROOM = 9,     // part-of-speech name
  MORPH_LINE_ROOM = 255,  // a word-file line with its CR LF
};
struct UserWordRecord {
  char* word;
  char* line;  // the word-file line of the word, or a buffer for it
  char* reading;
  char* candidate1;
  char* candidate2;
  char* candidate3;
  char* partOfSpeech;
  int16_t number;  // part-of-speech index, duplicate-candidate bits, progress or position, by call
  uint32_t registered;
  uint32_t rejected;
};

struct RangeRecord {
  const char* from;
  const char* to;
};

// Results of registration, deletion and the word-file checks; each has its reject-file message.
enum : int16_t {
  MORPH_REG_FAILED = -1,
  MORPH_REG_EXISTS = -2,
  MORPH_REG_DISK_FULL = -3,
  MORPH_REG_NO_ROOM = -4,
  MORPH_REG_WORD_FULL = -5,
  MORPH_REG_TOO_MANY_CANDIDATES = -6,
  MORPH_REG_OLD_MISSING = -7,
  MORPH_REG_READ_ERROR = -9,
  MORPH_LINE_FORMAT = -10,
  MORPH_LINE_WORD_LENGTH = -11,
  MORPH_LINE_WORD_CHARS = -12,
  MORPH_LINE_CANDIDATE_LENGTH = -13,
  MORPH_LINE_CANDIDATE_CHARS = -14,
  MORPH_LINE_CANDIDATE_REPEATED = -15,
  MORPH_LINE_CANDIDATE_IS_WORD = -16,
  MORPH_LINE_PART_OF_SPEECH = -17,
  MORPH_LINE_READING_LENGTH = -18,
  MORPH_LINE_READING_CHARS = -19,
};

// Edit-session modes of Morph_OpenEditDictionary.
enum : int16_t {
  MORPH_EDIT_WRITE = 2,  // 1 and 6 open for writing as well
  MORPH_EDIT_READ = 3,
  MORPH_EDIT_MERGE_SOURCE = 5,
};

// Ordinal 46: 0 opened (or already open); -1 cannot be opened; -2 not a dictionary; -3 wrong
// version; -4 out of memory; -5 read error; -6 path not acceptable; -7 read-only; -8 in use.
// The session shares the library's one open file with the analysis (the same path only).
PEL_EXPORT int16_t Morph_OpenEditDictionary(int16_t mode, const char* path);
// Ordinal 26: mode 5 closes the merge source; 0, or -1 when nothing was open.
PEL_EXPORT int16_t Morph_CloseEditDictionary(int16_t mode);
// Ordinals 17, 21, 20, 16, 29, 30: counters, batch mode, forgetting the current block.
PEL_EXPORT int16_t Morph_ResetCounters();
PEL_EXPORT int16_t Morph_BeginBatch();
PEL_EXPORT int16_t Morph_EndBatch();
PEL_EXPORT int16_t Morph_EndRegistration();
PEL_EXPORT int16_t Morph_EndDeletion();
PEL_EXPORT int16_t Morph_Reserved30();
// Ordinals 23, 25, 24, 22: field checks, 0 when acceptable.
PEL_EXPORT int16_t Morph_CheckWord(UserWordRecord* record);
PEL_EXPORT int16_t Morph_CheckReading(UserWordRecord* record);
PEL_EXPORT int16_t Morph_CheckCandidates(UserWordRecord* record);
PEL_EXPORT int16_t Morph_CheckPartOfSpeech(int16_t batch, UserWordRecord* record);
// Ordinals 31, 32: the name of part of speech `number` + 1 into partOfSpeech.
PEL_EXPORT int16_t Morph_GetPartOfSpeechName(UserWordRecord* record);
PEL_EXPORT int16_t Morph_InitPartOfSpeechNames();
// Ordinals 14, 15, 27, 28, 18, 19: registration, deletion and replacement.
PEL_EXPORT int16_t Morph_RegisterWord(UserWordRecord* record);
PEL_EXPORT int16_t Morph_RegisterWordOnce(UserWordRecord* record);
PEL_EXPORT int16_t Morph_DeleteWord(UserWordRecord* record);
PEL_EXPORT int16_t Morph_DeleteWordOnce(UserWordRecord* record);
PEL_EXPORT int16_t Morph_ReplaceWord(UserWordRecord* oldRecord, UserWordRecord* newRecord);
PEL_EXPORT int16_t Morph_ReplaceWordOnce(UserWordRecord* oldRecord, UserWordRecord* newRecord);

// Browsing (ordinals 38, 37, 33-36, 40-44). The cursor lies between entries: a next call gives
// the entry after it, a previous call the entry before it; a fresh range starts at `from` for
// a next call and at `to` for a previous one. Results: 1 an entry, 2 moved to another block
// (call again), 0 the range is exhausted in that direction, -1 no dictionary or a read failure.
PEL_EXPORT int16_t Morph_BeginRange(const RangeRecord* range);
PEL_EXPORT int16_t Morph_EndRange();
PEL_EXPORT int16_t Morph_NextWord(UserWordRecord* record);
PEL_EXPORT int16_t Morph_NextWordNumbered(UserWordRecord* record);
PEL_EXPORT int16_t Morph_NextWordAlt(UserWordRecord* record);
PEL_EXPORT int16_t Morph_NextWordAltNumbered(UserWordRecord* record);
PEL_EXPORT int16_t Morph_NextWordSameKey(UserWordRecord* record);
PEL_EXPORT int16_t Morph_PreviousWord(UserWordRecord* record);
PEL_EXPORT int16_t Morph_PreviousWordNumbered(UserWordRecord* record);
PEL_EXPORT int16_t Morph_SeekRange(UserWordRecord* record);
PEL_EXPORT int16_t Morph_GetRangePosition(UserWordRecord* record);

// Word files (ordinals 56, 53, 54, 55), reject file (48, 49, 47), list file (51, 52, 39, 50).
PEL_EXPORT int16_t Morph_OpenWordFile(const char* path);
PEL_EXPORT int16_t Morph_CloseWordFile();
PEL_EXPORT int16_t Morph_ReadWord(UserWordRecord* record);
PEL_EXPORT int16_t Morph_RegisterFromWordFile(UserWordRecord* record);
PEL_EXPORT int16_t Morph_CreateRejectFile(int16_t append, const char* path, const char* dictionaryName,
                                          const char* sourceFileName, int16_t merge);
PEL_EXPORT int16_t Morph_WriteReject(int16_t code, UserWordRecord* record);
PEL_EXPORT int16_t Morph_CloseRejectFile();
PEL_EXPORT int16_t Morph_CreateListFile(int16_t append, const char* path, const char* dictionaryName);
PEL_EXPORT int16_t Morph_WriteListWord(UserWordRecord* record);
PEL_EXPORT int16_t Morph_ListNextWord(UserWordRecord* record);
PEL_EXPORT int16_t Morph_CloseListFile();

// Ordinal 45: merges the next block of the old dictionary opened with mode 5. 2 more remain,
// 0 all merged (number 100), -1 no session or source, -3 disk full, -4 no room, -9 read error.
PEL_EXPORT int16_t Morph_MergeStep(UserWordRecord* record);

}  // extern "C"

static_assert(sizeof(MorphemeEntry) == 16, "offset, length, code, reserved and a pointer slot");
static_assert(offsetof(MorphemeInfo, reading) == 14 && offsetof(MorphemeInfo, forms) == 65 &&
                  offsetof(MorphemeInfo, annotation) == 368 && offsetof(MorphemeInfo, subCodes) == 470 &&
                  offsetof(MorphemeInfo, candidates) == 512 && offsetof(MorphemeInfo, next) == 816,
              "the record's fields keep their order; pointer slots are pointer-sized");
