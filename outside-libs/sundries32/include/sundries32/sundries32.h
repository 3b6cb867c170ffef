// sundries32: the utility library that the suite imports by ordinal. Clients link it; the
// ordinals in the comments are its contract (the export table resolves them).
#pragma once

#include <cstdint>

#include "win32/types.h"

#define SUN_API extern "C" PEL_EXPORT

// Size of the key buffer: an 8-character key text followed by zero bytes before set-up, the
// prepared key form after it.
#define SUN_KEY_BYTES 32
// Size of each part that SunSplitPath writes, with its terminator.
#define SUN_PATH_PART 256
// Size of the path that SunJoinPath writes, with its terminator.
#define SUN_JOINED_PATH 261

// ---- Block cipher of stored values (8-byte blocks, ECB; decipher undoes encipher for the
// same key and the length never changes). The keys belong to the callers.

// 528: turns the key text in `key` into the key form in place: FNV-1a (64 bits) over the 32
// bytes, two SplitMix64 outputs from it as four little-endian key words, then the tag
// "SUNKEY01" and zero bytes. Setting up a buffer that already holds a key form leaves it
// unchanged. Nonzero on success. The cipher is XTEA (32 cycles) on little-endian words.
SUN_API int SunCipherKeySetup(BYTE* key);
// 529: enciphers `length` bytes in place, block by block of 8; a tail shorter than 8 bytes
// stays as it is (callers pad to a multiple of 8). A key that was not set up is set up on a
// copy first, so both give the same result. Nonzero on success.
SUN_API int SunEncipher(void* data, DWORD length, const BYTE* key);
// 530: the inverse of SunEncipher for the same key.
SUN_API int SunDecipher(void* data, DWORD length, const BYTE* key);

// ---- Paths (CP932, "\" or "/" separators; double-byte characters are never split)

// 475: splits a path into its drive ("D:") or share ("\\server\share") part, its folder part
// (up to and with the last separator) and its file part; each part gets at most
// SUN_PATH_PART bytes with its terminator. 0 when a part does not fit or an argument is null.
SUN_API int SunSplitPath(const char* path, char* drive, char* folder, char* file);
// 437: joins the parts again into `out` (SUN_JOINED_PATH bytes), adding a separator between a
// folder and a file when the folder does not end in one. 0 (and an empty `out`) when the
// result does not fit.
SUN_API int SunJoinPath(char* out, const char* drive, const char* folder, const char* file);

// Map types of SunMapShareDrive.
#define SUN_MAP_MAPPED 1
#define SUN_MAP_NONE 2
// 340: mode 1 gives the drive letter mapped to a UNC share, mode 2 the UNC share of a network
// drive letter. There are no network drives here: every call answers 0 with the type
// SUN_MAP_NONE, which the callers refuse.
SUN_API int SunMapShareDrive(int mode, const char* in, char* out, int* type);
// 393: the type of a drive ("D:", "D:\", a Linux folder) as GetDriveTypeA gives it; a UNC
// share is no drive here (DRIVE_NO_ROOT_DIR), so 4 (network) never comes.
SUN_API UINT SunDriveType(const char* drive);
// 373: the UNC form of a path on a network drive. No path lies on one here: 0, with `out`
// emptied.
SUN_API int SunNetPathToUnc(const char* path, DWORD size, char* out);

// ---- UTF-16 text

// 211: compares code unit by code unit; 0 when equal, else the sign of the first difference.
SUN_API int SunWideCompare(const WCHAR* a, const WCHAR* b);
// 235: the same without case (a-z fold onto A-Z).
SUN_API int SunWideCompareNoCase(const WCHAR* a, const WCHAR* b);
// 335: the character as case- and width-blind comparisons see it: the full-width forms of the
// ASCII marks, digits and letters (U+FF01-U+FF5E) become their ASCII characters and the
// ideographic space U+3000 a space; then a-z become A-Z. Everything else is unchanged (kana
// keep their width, other scripts their case).
SUN_API WCHAR SunFoldChar(WCHAR c);
// 2: copies at most `maxChars` characters of `text` (up to its terminator) into `out` (which
// takes `maxChars` + 1 units; always terminated) converting them by the mode bits of `flags`;
// returns the characters written. Unknown bits change nothing. The bits, applied in this order:
// - SUN_KANA_READING (8) gives the reading form: hiragana and half-width katakana (with their
//   sound marks composed, and the half-width marks) become full-width katakana.
// - SUN_FOLD_WIDTH (4), the text search's "width" option off: the full-width forms U+FF01..
//   U+FF5E become their ASCII characters, the ideographic space U+3000 a space, U+FFE0..U+FFE6
//   the signs ¢ £ ¬ ¯ ¦ ¥ ₩; half-width katakana and marks U+FF61..U+FF9F become their
//   full-width forms one for one (ｶﾞ stays two characters, カ and ゛, so that a text folds the
//   same whole or character by character).
// - SUN_FOLD_KANA (0x20), the "kana kind" option off: hiragana U+3041..U+3096 and ゝゞ become
//   katakana.
// - SUN_FOLD_CASE (1), the "case" option off: lower-case letters become capitals: a-z,
//   full-width ａ-ｚ, Greek α-ω (final ς to Σ) and Cyrillic а-я, ѐ-џ, the letters CP932 holds.
// The three foldings map one character to one: a text folded alone keeps its length.
#define SUN_FOLD_CASE 0x1
#define SUN_FOLD_WIDTH 0x4
#define SUN_KANA_READING 0x8
#define SUN_FOLD_KANA 0x20
SUN_API int SunConvertKana(WCHAR* out, const WCHAR* text, int maxChars, DWORD flags);
// 244: the length in code units (0 for null).
SUN_API int SunWideLength(const WCHAR* text);
// 31: converts `length` characters (-1: up to the terminator) to Shift-JIS into `out` of
// `outSize` bytes; returns the bytes written without a terminator (the caller adds it).
// Characters without a Shift-JIS form become "?"; only whole characters are written.
SUN_API int SunWideToSjis(const WCHAR* text, int length, char* out, int outSize, int reserved);

// 16: converts `length` bytes of Shift-JIS text (NULs included) into at most `outSize`
// UTF-16 units; returns the units written, 0 when an argument is null or not positive or the
// output is too small. Single-byte characters give one unit each; a byte that starts no
// character (0x80, 0xA0, 0xFD-0xFF, a lead byte without its trail byte) gives U+30FB.
SUN_API int SunSjisToWide(const char* text, int length, WCHAR* out, int outSize, int reserved);
// 17, 18: the ASCII lower-case test (a-z) and its capital (other characters unchanged).
SUN_API int SunIsLowerAscii(WCHAR c);
SUN_API WCHAR SunToUpperAscii(WCHAR c);
// 19, 20: the same for the full-width Latin letters (U+FF41-U+FF5A to U+FF21-U+FF3A).
SUN_API int SunIsLowerFullWidth(WCHAR c);
SUN_API WCHAR SunToUpperFullWidth(WCHAR c);

// 41: nonzero when the character's class is one of the mask's. The classes: 0x1 A-Z, 0x2 a-z,
// 0x4 0-9, 0x8 "_", 0x10 the other Latin letters (U+00C0-U+024F without the signs U+00D7 and
// U+00F7), 0x20 full-width letters and digits, 0x40 Greek and Cyrillic letters, 0x80 half-width
// katakana (U+FF66-U+FF9F), 0x100 the other ASCII marks, 0x200 blanks and controls, 0x400
// CJK and full-width marks, 0x10000 hiragana, 0x20000 katakana with the long-vowel mark,
// 0x40000 CJK ideographs with the iteration mark U+3005. The word class 0x700FF is letters,
// digits, "_", kana and ideographs: blanks and every mark end a word. A lone surrogate has
// no class.
#define SUN_CLASS_WORD 0x700FF
SUN_API int SunCharClass(WCHAR c, DWORD mask);
// 42: the script kind of a character, for choosing between a document's double-byte and
// single-byte faces: 1 kana, 2 ideographs, 3 the other double-byte characters of CP932
// (full-width forms, CJK marks, Greek, Cyrillic, box drawing...), 4 single-byte text (ASCII,
// the Latin letters and signs up to U+024F, half-width katakana), 0 controls, blanks and half
// surrogate pairs.
SUN_API int SunCharKind(WCHAR c);

// ---- Registry profile (keys below the maker's settings root HKLM "SOFTWARE\Pellucrane";
// a section is a subkey path below the given key, null for the key itself; an empty value name
// is the key's default value)

// 600: opens (creating when missing) `path` below the settings root into *out. Nonzero on
// success; *out is 0 on failure.
SUN_API int SunProfileOpen(const char* path, HKEY* out);
// 601: the same below an explicit root key.
SUN_API int SunProfileOpenRoot(HKEY root, const char* path, HKEY* out);
// 602: closes a key that SunProfileOpen or SunProfileOpenSubKey gave (null is ignored).
SUN_API void SunProfileClose(HKEY key);
// 603: the string value with its terminator into `buffer` of `size` bytes; returns the length
// with the terminator (with a null buffer the size needed). A missing value, one that is no
// string or one that does not fit answers 0 and leaves `fallback` (or "") in the buffer.
SUN_API int SunProfileGetString(HKEY key, const char* section, const char* name, char* buffer,
                                DWORD size, const char* fallback);
// 604: a binary value of exactly `size` bytes or fewer; the bytes read, 0 on failure.
SUN_API int SunProfileGetBinary(HKEY key, const char* section, const char* name, void* buffer,
                                DWORD size);
// 605: a 32-bit value into *out; nonzero when read, else *out = fallback and 0.
SUN_API int SunProfileGetInt(HKEY key, const char* section, const char* name, int* out,
                             int fallback);
// 606..608: writes, creating the section; nonzero on success.
SUN_API int SunProfileWriteString(HKEY key, const char* section, const char* name,
                                  const char* text);
SUN_API int SunProfileWriteBinary(HKEY key, const char* section, const char* name,
                                  const void* data, DWORD size);
SUN_API int SunProfileWriteInt(HKEY key, const char* section, const char* name, int value);
// 609: deletes the subkey `section` of `key` with everything below it; nonzero on success. A
// null or empty section is refused (it would name the key itself).
SUN_API int SunProfileDeleteSection(HKEY key, const char* section);
// 610: opens the subkey path below `key` (empty or null: a new handle to the key itself);
// 0 when it cannot be opened.
SUN_API HKEY SunProfileOpenSubKey(HKEY key, const char* path);
// 611: the name of the index-th subkey (from 0) into `buffer` of `size` bytes; nonzero while
// one exists at that index, 0 for a null handle.
SUN_API int SunProfileEnumSubKey(HKEY key, DWORD index, char* buffer, DWORD size);

// ---- Memory handles (32-bit, from a table of the library, never 0)

// 513: a new handle of a zeroed block of `bytes` bytes (at least 1); `flags` is kept for the
// callers' sake and changes nothing. 0 when no block can be had.
SUN_API DWORD SunHandleAlloc(DWORD flags, DWORD bytes);
// 492: releases the handle and its block; 0 and the null handle ask nothing, an unknown or
// already released handle is refused (0), nonzero otherwise.
SUN_API int SunHandleFree(DWORD handle);
// The block behind a live handle, null otherwise.
SUN_API void* SunHandleBlock(DWORD handle);

// ---- Gradients

// The gradation record the callers pass (little-endian, packed): a 20-byte header and `count`
// stop entries of 8 bytes. Types 0..4 are linear, radial, box, ellipse and rectangle; only
// linear and box turn by the angle.
#pragma pack(push, 1)
struct SunGradationStop {
  int16_t position;  // 0..100
  uint16_t reserved;
  uint32_t color;  // 0x00BBGGRR
};
struct SunGradationHeader {
  int16_t type;  // 0..4
  int16_t angle;  // degrees
  int32_t pointX, pointY;  // the centre point, percent of the width and height
  int16_t count;  // stop entries that follow, 1..101
  uint16_t reserved;
  uint32_t reserved2;
};
#pragma pack(pop)
static_assert(sizeof(SunGradationHeader) == 20 && sizeof(SunGradationStop) == 8);
#define SUN_GRADATION_MAX_STOPS 101
// Stops the paint library's gradient fill takes at most.
#define SUN_GRADIENT_MAX_STOPS 16

// The paint library's gradient record for a gradation: its kind (the gradation type + 1), an
// axis over the rectangle and 2..16 stops in ascending position, the list in global memory (GlobalFree of GlobalHandle of
// `stops` releases it).
struct SunGradientStop {
  int position;  // 0..100
  DWORD color;
};
struct SunGradient {
  int kind;   // 1..5
  int value;  // 32
  int startX, startY, endX, endY;  // the axis
  int width, height;  // the rectangle (0, 0, width, height)
  int count;
  SunGradientStop* stops;
};

// 5: the gradient of the gradation `record` over the rectangle (0, 0, width, height). The stops are sorted by position (entries of one position keep their order) and, past
// 16, thinned to the 16 that keep the colours closest. 0 (nothing allocated) for a null
// argument, an empty or oversized rectangle, a type outside 0..4 or a count outside 1..101.
SUN_API int SunGradation(int width, int height, const void* record, SunGradient* out);
// The same gradation rendered: a packed DIB of the rectangle's size (BITMAPINFOHEADER, no
// colour table, 24-bit bottom-up rows) in global memory that the caller frees; null on failure.
// Its pixels are the paint library's gradient fill of SunGradation's record.
SUN_API HGLOBAL SunGradationDib(int width, int height, const void* record);
