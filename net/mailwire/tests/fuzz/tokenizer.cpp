// The address tokenizer on any bytes: offsets grow and stay inside the value, the last token
// is the end, and the address and split operations end without running past the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mailwire/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CString value{std::string_view(reinterpret_cast<const char*>(data), size)};
  const int length = static_cast<int>(std::strlen(static_cast<LPCSTR>(value)));
  CMailTokenizer t;
  t.Tokenize(value);
  int last = -1;
  CMailToken* token = nullptr;
  for (POSITION p = t.GetHeadPosition(); p;) {
    token = t.GetNext(p);
    if (token->m_nOffset < last || token->m_nOffset > length) abort();
    if (token->m_nOffset + token->m_strText.GetLength() > length) abort();
    last = token->m_nOffset;
  }
  if (!token || token->m_nKind != 9) abort();
  CStringArray addresses;
  if (t.GetAddresses(value, addresses) != addresses.GetSize()) abort();
  CString list = value, first;
  for (int guard = 0; guard < 1000 && !list.IsEmpty(); ++guard) {
    int before = list.GetLength();
    if (!t.SplitFirstAddress(list, first)) break;
    if (list.GetLength() >= before) break;
  }
  return 0;
}
