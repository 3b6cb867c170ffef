// The class library's OLE exception: a failed OLE call with its status code.
#pragma once

#include "com/types.h"
#include "mfc/object.h"

class COleException : public CException {
 public:
  explicit COleException(SCODE sc) : CException(TRUE), m_sc(sc) {}
  SCODE m_sc;
};

[[noreturn]] inline void AfxThrowOleException(SCODE sc) { throw new COleException(sc); }
