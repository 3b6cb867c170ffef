// Random mailto: addresses and header pairs through the address parsing and the mail text:
// whatever a page writes, no header name, value or address carries a control byte, and every
// header line the text holds ends where it should.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "accessdesk/accstring.h"
#include "pagepane/htmrequest.h"

namespace {

bool Clean(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first line is the address, the others alternate header names and values, "\0" ends
  // the headers and the rest is the form data.
  const std::string in(reinterpret_cast<const char*>(data), size);
  const size_t body = in.find('\0');
  const std::string head = in.substr(0, body);
  HtmLinkRequest r;
  r.method = 1;
  r.flags = kHtmRequestForm;
  r.post = body == std::string::npos ? "" : in.substr(body + 1);
  size_t at = head.find('\n');
  r.url = head.substr(0, at);
  while (at != std::string::npos) {
    const size_t next = head.find('\n', at + 1);
    r.headers.push_back(head.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }

  std::string url = r.url, headers;
  CAccStringArray recipients;
  ParseMailtoURL(url, recipients, headers);
  for (int i = 0; i < recipients.GetSize(); ++i)
    if (!recipients.GetAt(i) || !*recipients.GetAt(i) || !Clean(recipients.GetAt(i))) std::abort();
  std::vector<std::string> to, pairs;
  std::string subject;
  HtmMailtoParts(r.url.c_str(), to, pairs, &subject);
  if (pairs.size() % 2 || !Clean(subject) || static_cast<int>(to.size()) != recipients.GetSize()) std::abort();
  for (const std::string& p : pairs)
    if (!Clean(p)) std::abort();

  // Header lines: every line of the head ends in CR LF and holds no other CR or LF. The head
  // ends at its first empty line: a text without header lines starts with it, and its form
  // data may hold blank lines of its own.
  const std::string text = HtmMailText(r);
  const bool bare = text.compare(0, 2, "\r\n") == 0;
  const size_t end = bare ? 0 : text.find("\r\n\r\n");
  if (end == std::string::npos) std::abort();
  const std::string lines = bare ? "" : text.substr(0, end + 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == '\r' && (i + 1 >= lines.size() || lines[i + 1] != '\n')) std::abort();
    if (lines[i] == '\n' && (i == 0 || lines[i - 1] != '\r')) std::abort();
  }
  if (!HtmMailResultText(static_cast<int>(size % 13) - 1, nullptr)) std::abort();
  return 0;
}
