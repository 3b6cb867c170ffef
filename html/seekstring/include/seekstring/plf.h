// seekstring's flat search API over Shift-JIS documents: kind 1 searches with the
// regular-expression engine, kind 2 matches fuzzily through wordsplit (loaded by name; the
// name is the REG_SZ "WordsplitLibrary" under HKCU "Software\Pellucrane\Seekstring", default
// "wordsplit.DLL"). Offsets are byte offsets into the document as given.
#pragma once

#include <string>
#include <vector>

#include "mfc/object.h"
#include "seekstring/regexp.h"
#include "seekstring/rule.h"
#include "user/types.h"
#include "win32/owned.h"
#include "wordsplit/qoba.h"

#define PLF_KIND_REGEXP 1
#define PLF_KIND_FUZZY 2

// The conversion of a text to UTF-16 failed (the regular-expression object's last error).
#define PLF_ERR_CONVERSION 13

class SEEKSTRING_API CPlkFindObj : public CObject {
  DECLARE_DYNAMIC(CPlkFindObj)

 public:
  CPlkFindObj();
  ~CPlkFindObj() override;

  virtual BOOL Initialize() { return TRUE; }
  virtual BOOL SetMode(int mode, int flag);
  virtual BOOL SetDirection(int direction);
  virtual BOOL SetFindString(const char* text);
  virtual BOOL SetDocument(const char* text, int length);
  virtual BOOL SetStartPos(int byteOffset);
  virtual BOOL FindFirst();
  virtual BOOL FindNext();
  virtual BOOL GetFoundPos(int* start, int* end);
  virtual int SetReplaceString(const char* text);
  virtual int GetReplacedString(char* buffer, int size);

  uint32_t mode() const { return mode_; }

 protected:
  // Converts the document; false when it has no UTF-16 form.
  bool ConvertDocument(const char* text, int length);
  // The unit index the walk reaches at a byte offset; -1 at or after the end.
  int UnitOfByte(int byteOffset) const;
  int ByteOfUnit(int unit) const;

  uint32_t mode_ = 0;
  int direction_ = 0;
  std::u16string pattern_;
  std::u16string document_;
  bool haveDocument_ = false;
  // Where each unit's bytes begin, kept small for long documents: a bit a unit (set when it took
  // two bytes) and the byte offset of every 64th unit.
  std::vector<uint64_t> twoBytes_;
  std::vector<int> blockByte_;
  int units_ = 0;
  int bytes_ = 0;
};

class SEEKSTRING_API CPlkReguler : public CPlkFindObj {
  DECLARE_DYNAMIC(CPlkReguler)

 public:
  BOOL SetMode(int mode, int flag) override;
  BOOL SetFindString(const char* text) override;
  BOOL SetDocument(const char* text, int length) override;
  BOOL SetStartPos(int byteOffset) override;
  BOOL FindFirst() override;
  BOOL FindNext() override;
  BOOL GetFoundPos(int* start, int* end) override;
  int SetReplaceString(const char* text) override;
  int GetReplacedString(char* buffer, int size) override;

  int LastError() const { return error_; }
  int LastStatus() const { return status_; }

 private:
  void ApplyMode();

  CRegExp regexp_;
  int start_ = -1;  // -1: the subject's own start (0 forward, the end backward)
  int error_ = 0;
  int status_ = REGEXP_NOT_FOUND;
  bool changedMode_ = false;
  std::u16string replacement_;
};

class SEEKSTRING_API CPlkQoba : public CPlkFindObj {
  DECLARE_DYNAMIC(CPlkQoba)

 public:
  CPlkQoba();
  ~CPlkQoba() override;
  BOOL Initialize() override;
  BOOL SetMode(int mode, int flag) override;
  BOOL SetFindString(const char* text) override;
  BOOL SetDocument(const char* text, int length) override;
  BOOL SetStartPos(int byteOffset) override;
  BOOL FindFirst() override;
  BOOL FindNext() override;
  BOOL GetFoundPos(int* start, int* end) override;
  int SetReplaceString(const char* text) override;
  int GetReplacedString(char* buffer, int size) override;

 private:
  BOOL ApplyRules();
  void CloseMatcher();

  pel::win32::UniqueLibrary library_;
  QobaGetVersionProc getVersion_ = nullptr;
  QobaOpenProc open_ = nullptr;
  QobaSetRuleProc setRule_ = nullptr;
  QobaGetErrorInfoProc errorInfo_ = nullptr;
  QobaGetExclusiveExpRuleProc exclusive_ = nullptr;
  QobaPaternMatchingProc matching_ = nullptr;
  QobaGetMatchingResultProc result_ = nullptr;
  QobaReOpenProc reopen_ = nullptr;
  QobaCloseProc close_ = nullptr;
  int32_t version_ = 0;
  int32_t handle_ = 0;
  bool pending_ = false;
  int matchStart_ = 0, matchEnd_ = 0;
  bool found_ = false;
};

extern "C" {
SEEKSTRING_API DWORD PLFVersion();
SEEKSTRING_API CPlkFindObj* PLFOpen(int kind);
SEEKSTRING_API BOOL PLFSetMode(CPlkFindObj* obj, int mode, int flag);
SEEKSTRING_API BOOL PLFSetDirection(CPlkFindObj* obj, int direction);
SEEKSTRING_API BOOL PLFSetFindString(CPlkFindObj* obj, const char* text);
SEEKSTRING_API BOOL PLFSetDocument(CPlkFindObj* obj, const char* text, int length);
SEEKSTRING_API BOOL PLFSetStartPos(CPlkFindObj* obj, int byteOffset);
SEEKSTRING_API BOOL PLFFindFirst(CPlkFindObj* obj);
SEEKSTRING_API BOOL PLFFindNext(CPlkFindObj* obj);
SEEKSTRING_API BOOL PLFGetFoundPos(CPlkFindObj* obj, int* start, int* end);
SEEKSTRING_API void PLFClose(CPlkFindObj* obj);
SEEKSTRING_API int PLFSetReplaceString(CPlkFindObj* obj, const char* text);
SEEKSTRING_API int PLFGetReplacedString(CPlkFindObj* obj, char* buffer, int size);
SEEKSTRING_API BOOL PLFSetupQobaRule(HWND parent, DWORD* rule, int* caseSensitive, PLFHelpProc help,
                                     LPARAM helpData);
}

namespace seekstring {
// The rule word as dialog 129 shows it: the ticked controls of a rule word (-1: the default),
// and the rule word the ticked controls give.
SEEKSTRING_API std::vector<int> TickedControls(DWORD rule);
SEEKSTRING_API DWORD RuleOfControls(const std::vector<int>& ticked);
}  // namespace seekstring
