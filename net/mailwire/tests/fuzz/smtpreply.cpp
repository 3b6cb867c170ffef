// The SMTP reply readers and the DATA stuffing on any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mailwire/mailreply.h"
#include "mailwire/smtp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  mailreply::SmtpReplyComplete(in);
  std::string line;
  int code = mailreply::SmtpFirstRefused(
      in, [](int c) { return CSmtp::Accepted(c); }, &line);
  if (code != 0 && (CSmtp::Accepted(code) || line.size() > size)) abort();
  for (bool all : {true, false}) {
    std::string stuffed = mailreply::DotStuff(in, all);
    if (stuffed.size() < size || stuffed.size() > size * 2) abort();
    // No line of the stuffed text is the end line.
    if (stuffed == "." || stuffed.find("\n.\r\n") != std::string::npos || stuffed.rfind(".\r\n", 0) == 0) abort();
  }
  return 0;
}
