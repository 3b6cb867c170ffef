// The page stream through which the control feeds the parser pages it makes itself.
#pragma once

#include "pagepane/api.h"

class CGenByteStream;
class CHtmDocument;
class CHtmParser;

// A page the control produces itself (a script's result, a written file) fed to the parser.
class PAGEPANE_API CHtmPageStream {
 public:
  explicit CHtmPageStream(CHtmDocument* document) : m_pDocument(document) {}
  ~CHtmPageStream();
  CHtmPageStream(const CHtmPageStream&) = delete;
  CHtmPageStream& operator=(const CHtmPageStream&) = delete;

  int Open(const char* contentType);
  int Write(const char* data, int length);
  int WriteFile(const char* path);
  int SetEOF();
  int Close(int mode);
  bool HasEnded() const { return m_bEnded != 0; }

  CHtmParser* m_pParser = nullptr;
  CGenByteStream* m_pStream = nullptr;
  CHtmDocument* m_pDocument;
  int m_bEnded = 0;
};
