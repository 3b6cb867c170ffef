// The readers of what POP3 and SMTP servers and the state file's other writers send: each
// takes bytes as they came and never reads past them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mailreply {

// One POP3 status line is complete: at least 2 bytes and ending with CR LF.
bool Pop3LineComplete(std::string_view reply);
// "+OK" (any case) or any other first word is success; "-ERR" is failure, its text in `rest`.
bool Pop3Accepted(std::string_view reply, std::string* rest);

// A multi-line answer as it accumulates: the status line once a line feed came, and whether
// the body has its end line. An end line right after the status line is an empty body.
struct MultiLine {
  bool haveStatus = false;
  std::string status;  // without its line feed
  bool complete = false;
};
MultiLine Pop3MultiLineState(std::string_view accumulated);
// The body of a complete answer (after the status line's line feed), end line removed, for
// LIST, TOP and UIDL: leading white space trimmed.
std::string Pop3ListBody(std::string_view body);
// RETR's rule: a last empty line goes with the end line; the result ends with CR LF.
std::string Pop3RetrBody(std::string_view body);

// STAT's numbers: after the first and after the last blank.
void Pop3ParseStat(std::string_view reply, unsigned& count, unsigned& size);
// LIST's body: number and size tokens in turn.
void Pop3ParseList(std::string_view body, std::vector<unsigned>& numbers, std::vector<unsigned>& sizes);
// UIDL's body: one number and id a line; bytes outside 0x21..0x7E in an id become "_".
void Pop3ParseUidl(std::string_view body, std::vector<unsigned>& numbers, std::vector<std::string>& ids);

// An SMTP reply is complete: at least 3 bytes, ending with CR LF, and its last line is no
// continuation ("xyz-").
bool SmtpReplyComplete(std::string_view reply);
// Each line's code in turn (lines end at LF, trimmed, empty ones skipped); the first code
// that `accepted` refuses is returned with its line, else 0.
int SmtpFirstRefused(std::string_view reply, bool (*accepted)(int code), std::string* line);
// The code of a trimmed reply line: its first three characters read as a decimal number.
int SmtpLineCode(std::string_view line);

// A text as it travels inside DATA: every line ended with CR LF (RFC 5321 has no bare LF or CR)
// and the line-start dots doubled: every one (`all`), or in a built text (whose encoder doubled
// those after CR LF) those of lone "." lines and of lines that followed a bare LF or CR.
std::string DotStuff(std::string_view text, bool all);

}  // namespace mailreply
