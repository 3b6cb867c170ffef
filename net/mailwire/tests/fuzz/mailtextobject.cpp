// A received message on any bytes through the mail text object and its getters: nothing
// crashes, the raw buffer is the input, a copy answers like the original, and the decoded
// buffer is written once and kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mailwire/mailtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CString text{std::string_view(reinterpret_cast<const char*>(data), size)};
  CMailText m;
  if (!m.ParseMailText(text)) return 0;
  if (m.GetBufferE().str() != text.str()) abort();
  CStringArray a, b, c;
  CStringPtrArray d, e;
  m.GetSubjectD();
  m.GetToCountD();
  m.GetCcD();
  m.GetReD();
  m.GetSendTimeD();
  CString body, type;
  m.GetDisplayTextD(&body, &type);
  m.GetDisplayTextE(&body, &type);
  m.GetMainFileD(&a, &b, &c, &d, &e, nullptr);
  m.GetAttachFileD(&a, &b, &c, &d, &e, nullptr);
  int attachments = m.GetAttachCount();
  int parts = m.GetPartCount("text/plain");
  CString decoded = m.GetBufferD();
  if (m.GetBufferD().str() != decoded.str()) abort();
  for (POSITION p = m.GetMainHeadPosition(); p;)
    m.GetMainNext(p, &body, nullptr, nullptr, nullptr, &type, &a, nullptr, nullptr, nullptr, &d);
  CMailText copy(m);
  if (copy.GetPartCount("text/plain") != parts || copy.GetAttachCount() != attachments) abort();
  copy.ChangeMainToAttach();
  copy.GetAttach(&a, &b, &c, nullptr, &d);
  return 0;
}
