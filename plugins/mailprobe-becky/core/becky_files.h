// The mail client's files, read from bytes: the mail count of a .ctl, the offsets of an .idx,
// the lines of one mail of a .mbx, the address records of an .adr and the content types of
// attachment files. Every count and offset is checked against the bytes it came with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace becky {

// The first line beginning "Total=" gives the count; 0 without one.
int CtlTotal(std::string_view ctl);

// Exactly `count` lines, each opening with a decimal offset; nullopt when the file ends first
// or a line holds no offset.
std::optional<std::vector<uint64_t>> IdxOffsets(std::string_view idx, int count);

// The lines of the mail that starts at the beginning of `bytes`, each with its line end, a line
// of more than 511 bytes cut in pieces; the end line ".\r\n" is not listed. `header` is the
// number of header lines (those before the empty line), `complete` whether the end line came.
struct MailLines {
  std::vector<std::string_view> lines;
  size_t header = 0;
  bool complete = false;
};
MailLines SplitMail(std::string_view bytes);

// Whether a line starts with `prefix` without regard to case.
bool StartsNoCase(std::string_view line, std::string_view prefix);
// The text of a line after `prefix`, without its last two bytes (the CR LF).
std::string AfterPrefix(std::string_view line, size_t prefix);

// The header value of the first line starting with `prefix` (any case), or nullopt.
std::optional<std::string> HeaderValue(const MailLines& mail, std::string_view prefix);
// The values of the header lines starting exactly with "X-Becky-Attachment-File:", the blanks
// after the colon skipped.
std::vector<std::string> AttachmentValues(const MailLines& mail);
// Whether the header's Content-Type lines name a signed or enciphered type (application and a
// "pkcs" not preceded by a letter or digit), whose content is delivered empty.
bool IsSignedContent(const MailLines& mail);
// The text the rebuilt source starts from: the mail's lines without the attachment lines, a
// multipart Content-Type replaced by text/plain when there are attachments (a line ending in
// CR LF as the others: the mail library reads a lone LF in the header as the end of it).
std::string TextWithoutAttachments(const MailLines& mail, bool attachments);

// One record of an .adr file: six fields (the fields holding only "." emptied).
struct AdrRecord {
  std::string fields[6];
};
struct AdrFile {
  std::vector<AdrRecord> records;
  int entryCount = 0;  // the TAB count / 5, as the client counts entries
  std::string caption;
};
AdrFile ParseAdr(std::string_view bytes);

// The content type of a file extension (without the dot) from the built-in table, compared
// without case; nullopt when the table lacks it.
std::optional<std::string> TableContentType(std::string_view extension);

}  // namespace becky
