// Navigation history of a viewer window and the frame records with which the HTML control
// describes a page's frame layout. Texts are heap strings (the run-time heap); an object frees
// only what it owns.
#pragma once

#include "mfc/afx.h"
#include "win32/types.h"

#ifndef TRAILBOOK_API
#define TRAILBOOK_API PEL_EXPORT
#endif

// Declares heap-owning value classes that remember where a viewer window has been, so a page can
// be requested again and its frame layout described. A list holds entries as untyped pointers and
// marks one by index as current. An entry is a request extended with document fields, and it can
// point to a list of frame records. A frame record can point to a further list, so layouts form a
// tree; the two frame classes refer to each other, hence this forward declaration. Requests can
// also be flattened into a byte buffer and read back from one.
class CMarkRecord;

class TRAILBOOK_API CMarkRecordList {
 public:
  CMarkRecordList();
  ~CMarkRecordList();
  // Copying goes through assignment to an object that already exists. A member-by-member copy
  // would leave two objects holding the same text and record pointers.
  CMarkRecordList(const CMarkRecordList&) = delete;
  // Copies the numbers but the third, the text and a deep copy of every record; owns them then.
  CMarkRecordList& operator=(const CMarkRecordList& other);

  int GetCount() const { return static_cast<int>(m_records.GetSize()); }
  // Casts the untyped array slot back, so nothing but CMarkRecord pointers may be put into
  // m_records. The index is not checked here: keep it from 0 to GetCount() - 1.
  CMarkRecord* GetAt(int i) const { return static_cast<CMarkRecord*>(m_records[i]); }

  LONG m_nValue[5];
  char* m_pszText;
  CPtrArray m_records;
  // Says whether the text and the records are this object's to free. Set it together with the
  // pointers, or memory is freed twice or not at all.
  BOOL m_bOwns;
};

class TRAILBOOK_API CMarkRecord {
 public:
  CMarkRecord();
  ~CMarkRecord();
  CMarkRecord(const CMarkRecord&) = delete;
  CMarkRecord& operator=(const CMarkRecord& other);

  LONG m_nHead[7];
  char* m_pszText[3];
  LONG m_nTail[5];
  char* m_pszText4;
  // A nested layout; through it, work on one record can recurse into a whole subtree.
  CMarkRecordList* m_pFrames;
  BOOL m_bOwns;
};

class TRAILBOOK_API CHistRequest {
 public:
  CHistRequest();
  // Virtual, so that a CHistEntry deleted through a CHistRequest pointer also runs its own
  // destructor.
  virtual ~CHistRequest();
  CHistRequest(const CHistRequest&) = delete;
  CHistRequest& operator=(const CHistRequest& other);

  void SetBody(const void* bytes, LONG length);
  void Clear();
  void SetPairs(const char* const* texts, LONG n);
  DWORD GetPackedSize() const;
  // Receives no buffer length and so cannot check the room: the caller provides at least
  // GetPackedSize() bytes, asked for after the last change to the request.
  BYTE* Pack(BYTE* buffer) const;
  // Reads a packed request of at most `size` bytes (it comes from another window's shared
  // block): the address after it, or null, with the request cleared, when the fields do not fit.
  const BYTE* Unpack(const BYTE* buffer, DWORD size);
  static BOOL IsEqual(const CHistRequest& a, const CHistRequest& b);

  char* m_pszURL;
  DWORD m_dwFlags;
  // Counted by m_nBody rather than ended by a zero byte, so the two must change together.
  BYTE* m_pBody;
  LONG m_nBody;
  char** m_ppPairs;
  LONG m_nPairs;
  char* m_pszText1;
  DWORD m_nNumber1;
  DWORD m_nNumber2;
  char* m_pszText2;
};

class TRAILBOOK_API CHistEntry : public CHistRequest {
 public:
  CHistEntry();
  ~CHistEntry() override;

  DWORD m_dwDocFlags;
  char* m_pszKey;
  DWORD m_nKey;
  char* m_pszTitle;
  char* m_pszEntryText[3];
  DWORD m_nExtra1;
  DWORD m_nExtra2;
  char* m_pszExtra;
  CMarkRecordList* m_pFrames;
};

class TRAILBOOK_API CHistList {
 public:
  // Entries kept; an insertion past it drops the oldest.
  enum : int { kMaxEntries = 1000 };
  enum : DWORD { kAlwaysNew = 0x1000, kDroppedRequestFlags = 0x7470 };

  CHistList();
  ~CHistList();
  CHistList(const CHistList&) = delete;
  CHistList& operator=(const CHistList&) = delete;

  int GetCount() const { return static_cast<int>(m_entries.GetSize()); }
  int GetCurrentIndex() const { return m_nCurrent; }
  // Stores the index without comparing it with the count; a negative value means that no entry is
  // current.
  void SetCurrentIndex(int i) { m_nCurrent = i; }
  CHistEntry* GetEntry(int i) const;
  const char* GetURL(int i) const;
  DWORD GetDocFlags(int i) const;
  const char* GetKeyText(int i) const;
  DWORD GetKeyNumber(int i) const;
  const char* GetTitle(int i) const;
  const char* GetText1(int i) const;
  const char* GetText2(int i) const;
  const char* GetText3(int i) const;
  BOOL GetRequest(int i, const char** url, DWORD* flags, const BYTE** body, LONG* length, char*** pairs,
                  LONG* count) const;
  // Tests for a negative index itself, while the other current-entry getters pass m_nCurrent on
  // unchanged. With m_nCurrent at -1 this gives null, but GetCurrentURL calls GetURL(-1), so the
  // indexed getters have to cope with a negative index.
  CHistEntry* GetCurrentEntry() const { return m_nCurrent < 0 ? nullptr : GetEntry(m_nCurrent); }
  const char* GetCurrentURL() const { return GetURL(m_nCurrent); }
  DWORD GetCurrentDocFlags() const { return GetDocFlags(m_nCurrent); }
  const char* GetCurrentKeyText() const { return GetKeyText(m_nCurrent); }
  DWORD GetCurrentKeyNumber() const { return GetKeyNumber(m_nCurrent); }
  const char* GetCurrentTitle() const { return GetTitle(m_nCurrent); }
  const char* GetCurrentText1() const { return GetText1(m_nCurrent); }
  const char* GetCurrentText2() const { return GetText2(m_nCurrent); }
  const char* GetCurrentText3() const { return GetText3(m_nCurrent); }
  BOOL GetCurrentRequest(const char** url, DWORD* flags, const BYTE** body, LONG* length, char*** pairs,
                         LONG* count) const {
    return GetRequest(m_nCurrent, url, flags, body, length, pairs, count);
  }
  BOOL GetExtra(int i, DWORD* n1, DWORD* n2, const char** text, CMarkRecordList** frames) const;
  BOOL GetCurrentExtra(DWORD* n1, DWORD* n2, const char** text, CMarkRecordList** frames) const {
    return GetExtra(m_nCurrent, n1, n2, text, frames);
  }
  BOOL SetCurrentExtra(DWORD n1, DWORD n2, const char* text, const CMarkRecordList* frames);

  // Unlike InsertNew and Update, takes a position and a visit text. Several neighbouring
  // parameters are plain strings, so swapped arguments still compile.
  int Add(int index, const char* url, DWORD flags, const void* body, LONG length, const char* const* pairs,
          LONG count, DWORD docFlags, const char* key, const char* visit, DWORD keyNumber, const char* title,
          const char* text1, const char* text2, const char* text3);
  int InsertNew(const char* url, DWORD flags, const void* body, LONG length, const char* const* pairs, LONG count,
                DWORD docFlags, const char* key, DWORD keyNumber, const char* title, const char* text1,
                const char* text2, const char* text3);
  int Update(int i, const char* url, DWORD flags, const void* body, LONG length, const char* const* pairs,
             LONG count, DWORD docFlags, const char* key, DWORD keyNumber, const char* title, const char* text1,
             const char* text2, const char* text3);
  void DropNewest(int n);

 private:
  CPtrArray m_entries;
  int m_nCurrent;
  // Kept once for the whole list, not per entry.
  char* m_pszVisit;
};
