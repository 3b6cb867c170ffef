// The files of the mail client, read from bytes: the folder map, mailbox summaries, message
// lines and headers, bodies and attachment lines, and the nickname books. Every count, offset
// and length is checked against the bytes it came with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eudora {

// Lines as the client's line reader cuts them: CR ends a line (an LF right after it is taken
// too), Ctrl-Z ends one, and a line that fills the 4,096-byte buffer ends there.
struct Line {
  size_t start = 0;  // offset of its first byte
  size_t next = 0;   // offset after what it consumed
  std::string_view text;
};
std::vector<Line> ReadLines(std::string_view bytes, size_t begin, size_t end);

// One entry of descmap.pce: the display name and the file name, a mailbox or a folder.
struct MapEntry {
  std::string name, file;
  bool folder = false;
};
// Lines that hold two commas and a file name ending in ".mbx" or ".fol" (from its first '.',
// without case); others are skipped, as are file names that are not plain names.
std::vector<MapEntry> ParseDescmap(std::string_view bytes);

// The (offset, length) of each message from a .toc; nullopt for a file shorter than its header
// or than its count says.
std::optional<std::vector<std::pair<uint32_t, uint32_t>>> ParseToc(std::string_view toc);

// The value after the first ':' of the first line, headers and body alike, whose text before
// it is `name` without case; nullopt when there is none.
std::optional<std::string> FindHeader(std::string_view message, std::string_view name);
// The same field with its continuation lines (those that begin with a blank or a tab), joined
// by CR LF as they stood.
std::optional<std::string> FindFoldedHeader(std::string_view message, std::string_view name);

// A content-type value cut at its first ';' with leading blanks skipped, and whether it is one
// of the signature and encryption types whose content is not delivered.
std::string ReduceType(std::string_view value);
bool IsSignatureType(std::string_view type);
bool IsSignatureExtension(std::string_view extension);

// The body as delivered: from the empty line after the header to the message's end, the
// client's trailing attachment lines cut, ending at the first NUL byte.
std::string BodyOf(std::string_view message);

// The attachment lines of a message in their order: a restored detached file by its path, or
// an embedded one by its name.
struct AttachmentLine {
  bool embedded = false;
  std::string target;
};
std::vector<AttachmentLine> AttachmentLines(std::string_view message);

struct NicknameEntry {
  std::vector<std::string> addresses;
  std::string nickname, notes, name, postal, phone, fax;
};
// The entries of a nickname book (.toc and .txt); nullopt when a record is cut short or names
// text beyond the end of the .txt.
std::optional<std::vector<NicknameEntry>> ParseNicknames(std::string_view toc, std::string_view txt);
// The note of an entry: <key:value> tokens of name, address, phone and fax fill their fields.
void ParseNotes(std::string_view note, NicknameEntry* entry);

// A Shift-JIS text cut to at most `limit` bytes without splitting a character.
std::string CutText(std::string_view text, size_t limit);

}  // namespace eudora
