// One mail of a .mbx, its .idx offsets and .ctl count, as the analyzer reads them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "becky_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  becky::MailLines mail = becky::SplitMail(bytes);
  becky::HeaderValue(mail, "Subject:");
  becky::AttachmentValues(mail);
  becky::IsSignedContent(mail);
  becky::TextWithoutAttachments(mail, true);
  int total = becky::CtlTotal(bytes);
  becky::IdxOffsets(bytes, total % 4096);
  return 0;
}
