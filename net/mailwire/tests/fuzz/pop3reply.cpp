// The POP3 reply readers on any bytes: status lines, multi-line bodies, STAT, LIST and UIDL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "mailwire/mailreply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string rest;
  mailreply::Pop3LineComplete(in);
  mailreply::Pop3Accepted(in, &rest);
  if (rest.size() > size) abort();
  mailreply::MultiLine m = mailreply::Pop3MultiLineState(in);
  if (m.status.size() > size) abort();
  std::string body = mailreply::Pop3ListBody(in);
  if (body.size() > size) abort();
  std::string retr = mailreply::Pop3RetrBody(in);
  if (retr.size() > size + 2 || retr.size() < 2 || retr.compare(retr.size() - 2, 2, "\r\n") != 0) abort();
  unsigned count = 0, total = 0;
  mailreply::Pop3ParseStat(in, count, total);
  std::vector<unsigned> numbers, sizes;
  mailreply::Pop3ParseList(in, numbers, sizes);
  if (numbers.size() != sizes.size()) abort();
  std::vector<std::string> ids;
  mailreply::Pop3ParseUidl(in, numbers, ids);
  if (numbers.size() != ids.size()) abort();
  for (const std::string& id : ids)
    for (char c : id)
      if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) abort();
  return 0;
}
