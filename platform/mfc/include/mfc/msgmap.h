// Message maps and command targets of the class library (the window layer adds the
// ON_WM_ and control entries in mfc/afxwin.h).
//
// Handlers are named bare, as the 4.2 library did: ON_COMMAND(IDOK, OnOK) calls
// ThisClass::OnOK, virtual or not, from a table built once per class.
#pragma once

#include "mfc/object.h"
#include "user/messages.h"
#include "user/types.h"

struct tagNMHDR;
class CCmdTarget;
class CCmdUI;

// The message being handled, as a map entry's handler sees it.
struct AfxCall {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  void* extra;  // CCmdUI* for command updates, AFX_NOTIFY* for notifications
  LRESULT result;
};

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND and WM_NOTIFY entries use nCode and the id range
  UINT nCode;
  UINT nID;
  UINT nLastID;
  const UINT* pRegistered;  // ON_REGISTERED_MESSAGE: the variable holding the number
  BOOL (*pfn)(CCmdTarget* target, AfxCall& call);
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

struct AFX_NOTIFY {
  LRESULT* pResult;
  tagNMHDR* pNMHDR;
};

struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
};

#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
#define afx_msg

#define DECLARE_MESSAGE_MAP()                     \
 protected:                                       \
  static const AFX_MSGMAP* GetThisMessageMap();   \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                   \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                              \
    typedef theClass ThisClass;                                                  \
    typedef baseClass TheBaseClass;                                              \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                        \
  {0, 0, 0, 0, nullptr, nullptr}                                                 \
  }                                                                              \
  ;                                                                              \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                            \
  }

// One entry: `...` is the body that calls the handler through p_ (the object) and c_ (the call).
#define PEL_MSG_ENTRY(msg, code, id, last, ...)                                         \
  {(UINT)(msg), (UINT)(code), (UINT)(id), (UINT)(last), nullptr,                      \
   [](CCmdTarget* t_, AfxCall& c_) -> BOOL {                                          \
     ThisClass* p_ = static_cast<ThisClass*>(t_);                                     \
     (void)p_;                                                                        \
     (void)c_;                                                                        \
     __VA_ARGS__;                                                                     \
     return TRUE;                                                                     \
   }},

#define ON_COMMAND(id, fn) PEL_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, id, p_->fn())
#define ON_COMMAND_RANGE(first, last, fn) \
  PEL_MSG_ENTRY(WM_COMMAND, CN_COMMAND, first, last, p_->fn(LOWORD(c_.wParam)))
#define ON_UPDATE_COMMAND_UI(id, fn) \
  PEL_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, p_->fn(static_cast<CCmdUI*>(c_.extra)))
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, fn) \
  PEL_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, first, last, p_->fn(static_cast<CCmdUI*>(c_.extra)))

#define ON_MESSAGE(msg, fn) PEL_MSG_ENTRY(msg, 0, 0, 0, c_.result = p_->fn(c_.wParam, c_.lParam))
#define ON_REGISTERED_MESSAGE(var, fn)                               \
  {0, 0, 0, 0, &(var), [](CCmdTarget* t_, AfxCall& c_) -> BOOL {      \
     c_.result = static_cast<ThisClass*>(t_)->fn(c_.wParam, c_.lParam); \
     return TRUE;                                                    \
   }},
#define ON_THREAD_MESSAGE(msg, fn) PEL_MSG_ENTRY(msg, 0, 0, 0, p_->fn(c_.wParam, c_.lParam))

class PEL_EXPORT CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  // Finds and runs the handler of a command (nCode CN_COMMAND or a control's code), of its
  // update (CN_UPDATE_COMMAND_UI, pExtra the CCmdUI) or of a notification (nCode
  // MAKELONG(code, WM_NOTIFY), pExtra an AFX_NOTIFY). With handlerInfo it only says whether
  // there is one.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo);
  void BeginWaitCursor() {}
  void EndWaitCursor() {}
  void RestoreWaitCursor() {}

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // The first entry of the map chain for a message (and code and id for commands), or null.
  const AFX_MSGMAP_ENTRY* FindEntry(UINT message, UINT code, UINT id) const;
};

