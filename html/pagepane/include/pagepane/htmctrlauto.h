// The control's automation interface: the "PL.HtmlBrowserCtrl.1" object a host drives by
// name or DISPID (its 16 properties and 14 methods), the 12 events it fires to the host's
// sinks, and its type library.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "com/typelib.h"
#include "pagepane/htmframe.h"

DEFINE_GUID(LIBID_RURURIZARELib, 0x5B1E2A40, 0x6C3D, 0x11D2, 0xA4, 0xF1, 0x00, 0x60, 0x8C, 0x7E, 0x1B, 0x25);
DEFINE_GUID(DIID__DRURUrizare, 0x5B1E2A41, 0x6C3D, 0x11D2, 0xA4, 0xF1, 0x00, 0x60, 0x8C, 0x7E, 0x1B, 0x25);
DEFINE_GUID(DIID__DRURUrizareEvents, 0x5B1E2A42, 0x6C3D, 0x11D2, 0xA4, 0xF1, 0x00, 0x60, 0x8C, 0x7E, 0x1B, 0x25);
DEFINE_GUID(CLSID_RURUrizare, 0x5B1E2A43, 0x6C3D, 0x11D2, 0xA4, 0xF1, 0x00, 0x60, 0x8C, 0x7E, 0x1B, 0x25);
// The property pages, in the order the control lists them: general, font, colour, extension.
DEFINE_GUID(CLSID_RURUrizarePropPage, 0x5B1E2A44, 0x6C3D, 0x11D2, 0xA4, 0xF1, 0x00, 0x60, 0x8C, 0x7E, 0x1B, 0x25);
DEFINE_GUID(CLSID_RURUrizarePpgFont, 0x5B1E2A46, 0x6C3D, 0x11D2, 0xA4, 0xF1, 0x00, 0x60, 0x8C, 0x7E, 0x1B, 0x25);
DEFINE_GUID(CLSID_RURUrizarePpgColor, 0x5B1E2A45, 0x6C3D, 0x11D2, 0xA4, 0xF1, 0x00, 0x60, 0x8C, 0x7E, 0x1B, 0x25);
DEFINE_GUID(CLSID_RURUrizarePpgExt, 0x5B1E2A47, 0x6C3D, 0x11D2, 0xA4, 0xF1, 0x00, 0x60, 0x8C, 0x7E, 0x1B, 0x25);

PAGEPANE_API const pel::com::TypeLibDescription& HtmControlTypeLibrary();

// Event DISPIDs of _DRURUrizareEvents.
enum HtmControlEvent : DISPID {
  kHtmEvDrawRefuse = 1,
  kHtmEvDrawFinish = 2,
  kHtmEvProcessStatus = 3,
  kHtmEvDrawStatus = 4,
  kHtmEvViewChanged = 5,
  kHtmEvResize = 6,
  kHtmEvMouseOnAnchor = 7,
  kHtmEvDrawRequest = 8,
  kHtmEvCanExecContainerCmd = 9,
  kHtmEvExecContainerCmd = 10,
  kHtmEvClick = -600,
  kHtmEvKeyDown = -602,
};

struct IDropTarget;

class PAGEPANE_API CHtmControlAuto : public pel::com::DispatchObject<CHtmControlAuto>, public IHtmControlEvents {
 public:
  CHtmControlAuto();
  ~CHtmControlAuto() override;

  static std::span<const pel::com::DispatchEntry> DispatchEntries();
  // The control's windows under the host's window.
  bool Create(HWND parent, const RECT& rect);
  // The host's event sink (an IDispatch of _DRURUrizareEvents); a cookie for Unadvise.
  DWORD Advise(IDispatch* sink);
  void Unadvise(DWORD cookie);
  CRURUrizareCtrl& Control() { return *m_pControl; }

  // ---- properties
  std::string GetWindowName() { return m_strWindowName; }
  void SetWindowName(std::string v);
  std::string GetURL();
  void SetURL(std::string v);
  std::string GetMIMEType();
  void SetMIMEType(std::string v);
  std::string GetTitle();
  void SetTitle(std::string v);
  int32_t GetDataSize();
  void SetDataSize(int32_t v);
  int32_t GetOrgDataSize() { return m_nOrgDataSize; }
  void SetOrgDataSize(int32_t v) { m_nOrgDataSize = v; }
  int32_t GetCodeType() { return m_nCodeType; }
  void SetCodeType(int32_t v) { m_nCodeType = v; }
  int32_t GetLoadedDate() { return m_nLoadedDate; }
  void SetLoadedDate(int32_t v) { m_nLoadedDate = v; }
  int32_t GetLastModifiedDate() { return m_nLastModifiedDate; }
  void SetLastModifiedDate(int32_t v) { m_nLastModifiedDate = v; }
  std::string GetResponse() { return m_strResponse; }
  void SetResponse(std::string v) { m_strResponse = std::move(v); }
  std::string GetCacheName();
  void SetCacheName(std::string v);
  int32_t GetUseCache() { return m_nUseCache; }
  void SetUseCache(int32_t v) { m_nUseCache = v; }
  std::string GetModifiedURL();
  void SetModifiedURL(std::string v);
  int32_t GetModifiedFrameID() { return m_pControl->m_nModifiedFrameID; }
  void SetModifiedFrameID(int32_t v) { m_pControl->m_nModifiedFrameID = v; }
  bool GetEnableShortCutMenu() { return m_bEnableShortCutMenu; }
  void SetEnableShortCutMenu(bool v);
  std::string GetModifiedParam() { return m_pControl->m_strModifiedParam; }
  void SetModifiedParam(std::string v) { m_pControl->m_strModifiedParam = std::move(v); }

  // ---- methods
  HRESULT Params(pel::com::DispatchCall& call);
  void StopDrawData();
  bool ExistTargetWindow(std::string target);
  bool GetHistoryData(int32_t* x, int32_t* y, BSTR* history, int32_t* frameSet);
  HRESULT DrawData(pel::com::DispatchCall& call);
  void LoadImage();
  int32_t ExecBrowserCmd(int32_t command, int32_t arg1, int32_t arg2);
  bool CanExecBrowserCmd(int32_t command, int32_t arg1, int32_t arg2);
  void NotifyVisitedURL(std::string url);
  bool CleanupView();
  void AbortDrawData();
  void JavaScriptInit(std::string param);
  bool ShowNewsHeader(bool show);
  void AboutBox();

  // ---- IHtmControlEvents: the control's events to the sinks
  void ExecContainerCmd(LONG command, LONG arg1, LONG arg2, LONG* answer) override;
  void CanExecContainerCmd(LONG command, LONG arg1, LONG arg2, LONG* answer) override;
  void ViewChanged() override;
  void DrawFinish(LONG code) override;
  void ProcessStatus(LONG requests, LONG requestsAtData, LONG expected, LONG received, LONG elapsed,
                     LONG percent) override;
  void DrawRefuse(INT_PTR access) override;
  void Click() override;
  void KeyDown(SHORT* key, SHORT shift) override;
  // The event's byte array holds the body alone: an array's size is the product of its
  // dimensions, so header strings cannot ride in extra dimensions of it.
  void DrawRequest(const char* url, LONG method, const std::string& post, const std::vector<std::string>& headers,
                   const char* target, LONG targetId) override;

 protected:
  bool AnswersIid(REFIID riid) override;

 private:
  void Fire(DISPID id, VARIANT* args, UINT count);
  int32_t CountImages();
  CHtmFrameWnd* ActiveFrame();
  // Command 100: the page text of the frame showing the URL, as a handle of a new block.
  int32_t PageTextBlock(LONG urlHandle);
  // Command 1012: the root view takes dropped files and data, or no longer.
  void AcceptDrops(bool on);

  std::vector<std::pair<DWORD, IDispatch*>> m_sinks;
  DWORD m_nextCookie = 1;
  std::unique_ptr<CRURUrizareCtrl> m_pControl;
  std::string m_strWindowName, m_strResponse;
  int32_t m_nOrgDataSize = 0, m_nCodeType = 0, m_nLoadedDate = 0, m_nLastModifiedDate = 0, m_nUseCache = 0;
  bool m_bEnableShortCutMenu = true;
  int32_t m_nImageLoads = 0;
  LONG m_nSecurityLevel = 0;
  LONG m_hFrameRecords = 0;  // the history list's handle, given to the host
  DWORD m_nThread = GetCurrentThreadId();
  std::string m_strActiveURL;
  LONG m_hActiveURL = 0;
  std::map<LONG, std::unique_ptr<char[]>> m_textBlocks;  // command 100's blocks by handle
  IDropTarget* m_pRevokedTarget = nullptr;               // the root view's, while revoked
};

// A property page as the module's class factory makes it: its caption (the page's tab text).
// The settings themselves are edited in the control's property frame.
class PAGEPANE_API CHtmPropertyPageObject : public pel::com::DispatchObject<CHtmPropertyPageObject> {
 public:
  explicit CHtmPropertyPageObject(UINT captionId);
  static std::span<const pel::com::DispatchEntry> DispatchEntries();
  std::string GetCaption() { return m_strCaption; }

 private:
  std::string m_strCaption;
};

