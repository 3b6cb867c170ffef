#include <cstring>

#include "mfc/object.h"
#include "pagekit/genbuffer.h"
#include "win32/memory.h"
#include "win32/system.h"

namespace {

constexpr LONG kMinReserve = 0x28000;
constexpr DWORD kWriterWaitMs = 5000;

LONG Clamp(long long v) { return v > 0x7FFF0000LL ? 0x7FFF0000 : static_cast<LONG>(v); }

bool IsBlank(BYTE c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

BYTE Lower(BYTE c) { return (c >= 'A' && c <= 'Z') ? static_cast<BYTE>(c + 32) : c; }

// The lock held for the span of one operation; waits release it themselves.
class Held {
 public:
  explicit Held(CCriticalSection& lock) : lock_(lock) { lock_.Lock(); }
  ~Held() { lock_.Unlock(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  CCriticalSection& lock_;
};

}  // namespace

CGenByteStream::CGenByteStream(LONG reserve, LONG maxCommit)
    : m_evData(FALSE, FALSE),
      m_evSpace(TRUE, FALSE),
      m_pBase(nullptr),
      m_nRead(0),
      m_nWrite(0),
      m_nCommitted(0),
      m_nCommitEnd(0),
      m_nRetained(0),
      m_nMark(0),
      m_nLimit(0),
      m_bEOF(FALSE),
      m_bNowait(FALSE),
      m_nReserve(0),
      m_bExhausted(FALSE) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  long long g = info.dwAllocationGranularity ? info.dwAllocationGranularity : 65536;
  if (maxCommit >= M_nDefaultMaxCommit) {
    long long limit = maxCommit + (g - maxCommit % g);
    m_nLimit = Clamp(limit);
    m_nReserve = reserve >= limit ? Clamp(reserve + (g - reserve % g)) : Clamp(limit + M_nGrowth);
  } else {
    m_nLimit = M_nDefaultMaxCommit;
    m_nReserve = reserve == 0 ? static_cast<LONG>(M_nDefaultReserve) : reserve < kMinReserve ? kMinReserve : reserve;
  }
  m_pBase = static_cast<BYTE*>(VirtualAlloc(nullptr, m_nReserve, MEM_RESERVE, PAGE_READWRITE));
  if (!m_pBase) AfxThrowMemoryException();
}

CGenByteStream::~CGenByteStream() {
  if (m_pBase) VirtualFree(m_pBase, 0, MEM_RELEASE);
}

// ---- producer

int CGenByteStream::SetData(BYTE* data, int n) {
  m_lock.Lock();
  if (n == 0) {
    m_lock.Unlock();
    return 1;
  }
  if (n < 0 || !data) {
    m_lock.Unlock();
    return 0;
  }
  // A closed stream answers at once, not after a wait for a reader that is gone.
  if (!m_bEOF && !m_bNowait && m_nWrite - m_nRead >= m_nLimit) {
    m_lock.Unlock();
    WaitForSingleObject(m_evSpace, kWriterWaitMs);  // goes on whether or not room was made
    m_lock.Lock();
  }
  if (m_bEOF) {
    m_lock.Unlock();
    return 0;
  }
  if (n > m_nReserve - m_nWrite) {
    m_bExhausted = TRUE;
    m_lock.Unlock();
    return 0;
  }
  while (m_nCommitEnd <= m_nWrite + n) {
    if (m_nCommitEnd > m_nReserve - M_nGrowth ||
        !VirtualAlloc(m_pBase + m_nCommitEnd, M_nGrowth, MEM_COMMIT, PAGE_READWRITE)) {
      m_bExhausted = TRUE;
      m_lock.Unlock();
      return 0;
    }
    m_nCommitEnd += M_nGrowth;
    m_nCommitted += M_nGrowth;
  }
  std::memcpy(m_pBase + m_nWrite, data, static_cast<size_t>(n));
  m_nWrite += n;
  if (!m_bNowait && m_nWrite - m_nRead >= m_nLimit) m_evSpace.ResetEvent();
  m_evData.SetEvent();
  m_lock.Unlock();
  return 1;
}

void CGenByteStream::SetEOF() {
  Held h(m_lock);
  m_bEOF = TRUE;
  m_evData.SetEvent();
  m_evSpace.SetEvent();
}

void CGenByteStream::ResetEOF() {
  Held h(m_lock);
  m_bEOF = FALSE;
  m_evData.ResetEvent();
  m_evSpace.SetEvent();
}

void CGenByteStream::SetNowait(int nowait) {
  Held h(m_lock);
  m_bNowait = nowait ? TRUE : FALSE;
}

int CGenByteStream::IsBufferFull() {
  Held h(m_lock);
  return m_nWrite - m_nRead >= m_nLimit ? 1 : 0;
}

void CGenByteStream::Refresh() {
  Held h(m_lock);
  m_nRead = m_nWrite = m_nCommitted = m_nCommitEnd = m_nRetained = m_nMark = 0;
  m_bEOF = FALSE;
  m_bExhausted = FALSE;
  m_evData.ResetEvent();
  m_evSpace.SetEvent();
}

int CGenByteStream::IsExhausted() {
  Held h(m_lock);
  return m_bExhausted ? 1 : 0;
}

int CGenByteStream::IsEOF() {
  Held h(m_lock);
  return m_bEOF ? 1 : 0;
}

// ---- consumer

// Under the lock: true once n bytes are unread, false when the data ends first.
bool CGenByteStream::waitForBytes(LONG n) {
  for (;;) {
    if (m_nWrite - m_nRead >= n) return true;
    if (m_bEOF) return false;
    m_evSpace.SetEvent();
    m_evData.ResetEvent();
    m_lock.Unlock();
    WaitForSingleObject(m_evData, INFINITE);
    m_lock.Lock();
  }
}

int CGenByteStream::GetByte(BYTE& b) {
  Held h(m_lock);
  if (!waitForBytes(1)) {
    b = 0;
    return 0;
  }
  b = m_pBase[m_nRead++];
  return 1;
}

UINT CGenByteStream::GetChar() {
  Held h(m_lock);
  if (!waitForBytes(1)) return 0xFFFFFFFF;
  return m_pBase[m_nRead++];
}

int CGenByteStream::CompareStringA(const char* s, int n) {
  Held h(m_lock);
  if (n <= 0) return 0;
  if (!waitForBytes(n)) return -1;
  if (!s) return 1;
  const BYTE* p = m_pBase + m_nRead;
  for (int i = 0; i < n; ++i) {
    BYTE c = static_cast<BYTE>(s[i]);
    if (Lower(p[i]) != Lower(c)) return 1;
    if (c == 0) return 0;  // s ended, and the stream held its zero byte too
  }
  return 0;
}

int CGenByteStream::CompareByte(BYTE*, int) { return 0; }

int CGenByteStream::SkipByte(int n) {
  Held h(m_lock);
  if (n <= 0) return 1;
  if (!waitForBytes(n)) return 0;
  m_nRead += n;
  return 1;
}

int CGenByteStream::SkipUntil(BYTE d) {
  Held h(m_lock);
  for (;;) {
    if (!waitForBytes(1)) return 0;
    const BYTE* p = m_pBase;
    while (m_nRead < m_nWrite) {
      if (p[m_nRead] == d) return 1;
      ++m_nRead;
    }
  }
}

namespace {
enum ScanMode { kPlainDelimiter, kQuoteAware, kLineEnds };
}

// The one scanner of the three delimited reads; its state lives across the waits.
int CGenByteStream::scanUntil(BYTE d, BYTE*& start, int& len, int mode, int minLen) {
  Held h(m_lock);
  start = m_pBase + m_nRead;
  len = 0;
  bool inQuotes = false;
  BYTE lastSignificant = 0;  // within this run, before the current byte
  bool lineEnd = false;
  for (;;) {
    if (!waitForBytes(1)) {
      ++len;
      return 0;
    }
    if (mode == kPlainDelimiter) {
      // No quotes or line ends to follow: the delimiter is looked for alone (a page's text
      // runs to its next tag).
      const BYTE* from = m_pBase + m_nRead;
      const LONG have = m_nWrite - m_nRead;
      const void* hit = std::memchr(from, d, size_t(have));
      const LONG n = hit ? LONG(static_cast<const BYTE*>(hit) - from) + 1 : have;
      m_nRead += n;
      len += n;
      if (hit) goto done;
      continue;
    }
    while (m_nRead < m_nWrite) {
      BYTE c = m_pBase[m_nRead];
      if (mode == kLineEnds && lineEnd && c != '\r' && c != '\n' && c != d) goto done;
      ++m_nRead;
      ++len;
      if (c == d && !inQuotes) goto done;
      if (mode == kQuoteAware && c == '"') {
        inQuotes = inQuotes ? false : lastSignificant == '=';
      } else if (mode == kLineEnds && (c == '\r' || c == '\n') && len - 1 >= minLen) {
        lineEnd = true;
      }
      if (!IsBlank(c)) lastSignificant = c;
    }
  }
done:
  if (m_nWrite - m_nRead < M_nGrowth) m_evSpace.SetEvent();
  return 1;
}

int CGenByteStream::GetUntil(BYTE d, BYTE*& start, int& len) { return scanUntil(d, start, len, kPlainDelimiter, 0); }

int CGenByteStream::GetUntil(BYTE d, BYTE*& start, int& len, int quoteAware) {
  return scanUntil(d, start, len, quoteAware ? kQuoteAware : kPlainDelimiter, 0);
}

int CGenByteStream::GetUntilPlain(BYTE d, BYTE*& start, int& len, int minLen) {
  return scanUntil(d, start, len, kLineEnds, minLen);
}

int CGenByteStream::UngetByte(int n) {
  Held h(m_lock);
  long long to = static_cast<long long>(m_nRead) - n;
  if (to < m_nRetained) to = m_nRetained;
  if (to > m_nWrite) to = m_nWrite;
  m_nRead = static_cast<LONG>(to);
  return 1;
}

int CGenByteStream::UngetUntil(BYTE b) {
  Held h(m_lock);
  for (LONG i = m_nRead - 1; i >= m_nRetained; --i) {
    if (m_pBase[i] == b) {
      m_nRead = i;
      return 1;
    }
  }
  m_nRead = m_nRetained;
  return 0;
}

void CGenByteStream::SetMark() {
  Held h(m_lock);
  m_nMark = m_nRead;
}

void CGenByteStream::GoBackMark() {
  Held h(m_lock);
  m_nRead = m_nMark < m_nRetained ? m_nRetained : m_nMark > m_nWrite ? m_nWrite : m_nMark;
}

void CGenByteStream::BackToStart() {
  Held h(m_lock);
  m_nRead = m_nRetained;
}

void CGenByteStream::Discard() {
  Held h(m_lock);
  while (m_nRead - m_nRetained > M_nGrowth) {
    VirtualFree(m_pBase + m_nRetained, M_nGrowth, MEM_DECOMMIT);
    m_nRetained += M_nGrowth;
    m_nCommitted -= M_nGrowth;
  }
}

LONG CGenByteStream::GetNumReadBytes() {
  Held h(m_lock);
  return m_nRead;
}
