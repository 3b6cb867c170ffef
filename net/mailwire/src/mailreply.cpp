// Readers of POP3 and SMTP replies.
#include "mailwire/mailreply.h"

#include <cstdint>

namespace mailreply {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view v) {
  while (!v.empty() && IsSpace(v.front())) v.remove_prefix(1);
  while (!v.empty() && IsSpace(v.back())) v.remove_suffix(1);
  return v;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// A decimal number at the start (after blanks), as the C library's atoi would read it, but
// without overflow.
unsigned Decimal(std::string_view v) {
  size_t i = 0;
  while (i < v.size() && IsSpace(v[i])) ++i;
  uint64_t n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    n = n * 10 + static_cast<unsigned>(v[i] - '0');
    if (n > 0xFFFFFFFFu) n = 0xFFFFFFFFu;
  }
  return static_cast<unsigned>(n);
}

// The next run of non-blanks from `i` on, blanks before it skipped; `i` ends after it. Empty
// at the end of `text`.
std::string_view NextToken(std::string_view text, size_t& i) {
  while (i < text.size() && IsSpace(text[i])) ++i;
  size_t start = i;
  while (i < text.size() && !IsSpace(text[i])) ++i;
  return text.substr(start, i - start);
}

bool EndsWith(std::string_view v, std::string_view end) {
  return v.size() >= end.size() && v.substr(v.size() - end.size()) == end;
}

}  // namespace

bool Pop3LineComplete(std::string_view reply) { return reply.size() >= 2 && EndsWith(reply, "\r\n"); }

bool Pop3Accepted(std::string_view reply, std::string* rest) {
  size_t space = reply.find(' ');
  std::string_view first = Trim(reply.substr(0, space));
  std::string_view after = space == std::string_view::npos ? std::string_view() : Trim(reply.substr(space + 1));
  if (EqualNoCase(first, "+OK")) return true;
  if (EqualNoCase(first, "-ERR")) {
    if (rest) *rest = std::string(after);
    return false;
  }
  return true;
}

MultiLine Pop3MultiLineState(std::string_view accumulated) {
  MultiLine m;
  size_t lf = accumulated.find('\n');
  if (lf == std::string_view::npos) return m;
  m.haveStatus = true;
  m.status = std::string(accumulated.substr(0, lf));
  std::string_view body = accumulated.substr(lf + 1);
  m.complete = (body.size() > 4 && EndsWith(body, "\r\n.\r\n")) || body == ".\r\n";
  return m;
}

std::string Pop3ListBody(std::string_view body) {
  if (body == ".\r\n") return std::string();
  if (body.size() >= 3) body.remove_suffix(3);
  while (!body.empty() && IsSpace(body.front())) body.remove_prefix(1);
  return std::string(body);
}

std::string Pop3RetrBody(std::string_view body) {
  if (body == ".\r\n") return "\r\n";
  if (body.size() > 6 && EndsWith(body, "\r\n\r\n.\r\n"))
    body.remove_suffix(5);
  else if (body.size() > 2)
    body.remove_suffix(3);
  std::string out(body);
  if (!EndsWith(out, "\r\n")) out += "\r\n";
  return out;
}

void Pop3ParseStat(std::string_view reply, unsigned& count, unsigned& size) {
  count = size = 0;
  size_t first = reply.find(' '), last = reply.rfind(' ');
  if (first == std::string_view::npos) return;
  count = Decimal(reply.substr(first + 1));
  size = Decimal(reply.substr(last + 1));
}

void Pop3ParseList(std::string_view body, std::vector<unsigned>& numbers, std::vector<unsigned>& sizes) {
  numbers.clear();
  sizes.clear();
  bool number = true;
  size_t i = 0;
  while (i < body.size()) {
    std::string_view token = NextToken(body, i);
    if (token.empty()) break;
    unsigned v = Decimal(token);
    if (number)
      numbers.push_back(v);
    else
      sizes.push_back(v);
    number = !number;
  }
  // A number without its size counts for nothing.
  if (numbers.size() > sizes.size()) numbers.resize(sizes.size());
}

void Pop3ParseUidl(std::string_view body, std::vector<unsigned>& numbers, std::vector<std::string>& ids) {
  numbers.clear();
  ids.clear();
  size_t i = 0;
  while (i < body.size()) {
    std::string_view token = NextToken(body, i);
    if (token.empty()) break;
    unsigned number = Decimal(token);
    while (i < body.size() && (body[i] == ' ' || body[i] == '\t')) ++i;
    size_t start = i;
    while (i < body.size() && body[i] != '\r' && body[i] != '\n') ++i;
    std::string id(Trim(body.substr(start, i - start)));
    for (char& c : id)
      if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) c = '_';
    numbers.push_back(number);
    ids.push_back(id);
  }
}

bool SmtpReplyComplete(std::string_view reply) {
  if (reply.size() < 3 || !EndsWith(reply, "\r\n")) return false;
  std::string_view lines = reply.substr(0, reply.size() - 2);
  size_t lf = lines.rfind('\n');
  std::string_view last = lf == std::string_view::npos ? lines : lines.substr(lf + 1);
  return !(last.size() >= 4 && last[3] == '-');
}

int SmtpLineCode(std::string_view line) {
  int code = 0;
  for (size_t i = 0; i < 3 && i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
    code = code * 10 + (line[i] - '0');
  return code;
}

int SmtpFirstRefused(std::string_view reply, bool (*accepted)(int code), std::string* line) {
  size_t at = 0;
  while (at < reply.size()) {
    size_t lf = reply.find('\n', at);
    std::string_view l = Trim(reply.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at));
    at = lf == std::string_view::npos ? reply.size() : lf + 1;
    if (l.empty()) continue;
    int code = SmtpLineCode(l);
    if (!accepted(code)) {
      if (line) *line = std::string(l);
      return code ? code : -1;
    }
  }
  return 0;
}

std::string DotStuff(std::string_view text, bool all) {
  std::string out;
  out.reserve(text.size() + 16);
  bool afterCrLf = true;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    // A built text's dots were doubled where its lines end with CR LF; a line after a bare LF
    // or CR went by unseen.
    if (!line.empty() && line[0] == '.' && (all || line == "." || !afterCrLf)) out += '.';
    out += line;
    if (end == text.size()) break;
    afterCrLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    out += "\r\n";
    at = end + (afterCrLf ? 2 : 1);
  }
  return out;
}

}  // namespace mailreply
