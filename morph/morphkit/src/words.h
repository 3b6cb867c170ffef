// The words of the editing interface: parts of speech, the character rules of words, readings
// and candidates, and the entries that registration writes into word records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morphkit {

inline constexpr size_t kFieldLimit = 100;   // word, reading as given, candidate
inline constexpr size_t kReadingLimit = 50;  // reading after its conversion to half-width
inline constexpr size_t kPosNameLimit = 8;
inline constexpr int kPosCount = 41;
inline constexpr int kPosKahen = 34;  // "カ変動詞": six entries, one per form

// Name of part-of-speech index 1-41.
const char* PosName(int index);
// Index of a current name, 0 when none.
int PosIndex(std::string_view name);
// The code written for index 1-41 (the first form's for "カ変動詞").
uint16_t PosCode(int index);
// Index of a grammatical code (low 9 bits), 0 when registration writes no such code.
int PosIndexOfCode(uint16_t code);

// The message of a result code, or null.
const char* ResultMessage(int code);

// Character rules of words and candidates.
bool WordCharsOk(std::string_view word);
bool CandidateCharsOk(std::string_view candidate);
// A reading converted to half-width: 0, -1 (too long before or after) or -2 (a character
// without a half-width form, or a byte a reading may not hold).
int ConvertReading(std::string_view reading, std::string* half);
// The half-width form of a whole word, or nullopt when a character has none.
std::optional<std::string> WordHalfWidth(std::string_view word);

// One entry of a word record, as registration writes and reads it.
struct WordEntry {
  uint16_t code = 0;  // code and flags as the analyser reads them
  std::string reading;  // half-width; the word's form when stored as the marker
  std::vector<std::string> candidates;
  bool registered() const;
  uint16_t grammar() const { return code & 0x01FF; }
};
// The entry bytes (length, code bytes, scrambled attributes) of a registered entry.
std::vector<uint8_t> BuildEntry(std::string_view key, uint16_t code, std::string_view reading,
                                const std::vector<std::string>& candidates);
// The entries of a record; false when they are damaged.
bool ParseEntries(std::string_view key, const std::vector<uint8_t>& entries, std::vector<WordEntry>* out);
// The raw bytes of each entry of a record, each with its length prefix.
bool SplitEntries(const std::vector<uint8_t>& entries, std::vector<std::vector<uint8_t>>* out);

// The forms of a "カ変動詞" word: key, reading and code of each.
struct KahenForm {
  std::string key, reading;
  uint16_t code;
};
bool KahenForms(std::string_view word, std::string_view reading, bool batch, std::vector<KahenForm>* out);
// Whether a "カ変動詞" reading ends in one of its forms.
bool KahenReadingOk(std::string_view reading, bool batch);

// Copies CP932 text into a caller's buffer of `room` bytes without splitting a character.
void CopyOut(char* dst, size_t room, std::string_view text);
// A caller's field, at most `limit` + 1 bytes of it (so that an over-long field stays over-long).
std::string Field(const char* p, size_t limit = kFieldLimit);

}  // namespace morphkit
