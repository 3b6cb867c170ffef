// Forms: one FORM with its radio groups and focus walk, and the data a submission sends (query
// string, body in three encodings, request headers); the controls are in htmformctrl.h.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pagepane/htmnode.h"
#include "gdi/gdi.h"
#include "pagepane/htmrequest.h"

class CHtmDocument;
class CHtmForm;
class CHtmFormControl;

enum : DWORD {
  HTM_KIND_LINE_EDIT = 0x8009,
  HTM_KIND_RADIO = 0x800A,
  HTM_KIND_CHECKBOX = 0x800B,
  HTM_KIND_TEXTAREA = 0x800D,
  HTM_KIND_SELECT = 0x800E,
  HTM_KIND_SUBMIT = 0x800F,
  HTM_KIND_RESET = 0x8010,
  HTM_KIND_FILE = 0x8011,
  HTM_KIND_BUTTON = 0x802C,
  HTM_KIND_ISINDEX_FIELD = 0x8033,
  HTM_KIND_HIDDEN = 0x8035,
};

// Encoding codes of a form.
enum { HTM_ENC_URLENCODED = 0, HTM_ENC_VORN = 40, HTM_ENC_TEXT = 50, HTM_ENC_MULTIPART = 60 };

// ---- shared writers
// The keep table of form data: letters, digits and "*-.@_" stay; a blank becomes "+".
PAGEPANE_API const bool* HtmFormEscapeTable();
// Child-window ids 1000..5000, then 1000 again; one counter for the module.
PAGEPANE_API int HtmNextControlId();
// Tests set the counter.
PAGEPANE_API void HtmSetNextControlId(int id);
// "--_form_data_Boundary_" + yymmddhhmmss + "." + eight hex digits; never twice the same in one
// process.
PAGEPANE_API std::string HtmMakeBoundary();
// 0: the text holds only 7-bit bytes and stays; 1: replaced by its base64 text; -1: 8-bit text
// the encoder could not encode (the caller fails the submission).
PAGEPANE_API int HtmBase64IfNeeded(std::string& text);
// A "." at the start of the text or after a line feed is doubled.
PAGEPANE_API std::string HtmDotStuff(const std::string& text);
// The text in the document's character set (0 Shift-JIS as it is, 1 JIS, 2 EUC); false when the
// conversion failed.
PAGEPANE_API bool HtmConvertCharset(const std::string& text, int charset, std::string& out);

// The radio buttons of one form that share a NAME, in document order.
class PAGEPANE_API CHtmRadioGroup {
 public:
  // Gives the button its index and group; a button checked by default is checked.
  void Add(CHtmFormControl* button);
  void SetChecked(CHtmFormControl* button, bool check);
  CHtmFormControl* GetChecked() const;
  CHtmFormControl* GetNeighbour(CHtmFormControl* button, bool forward) const;
  int Size() const { return static_cast<int>(m_buttons.size()); }
  std::vector<CHtmFormControl*> m_buttons;
};

// The node a form posts to its document's window thread: it carries the request as the
// submission built it.
class PAGEPANE_API CHtmFormRequestNode : public CHtmNode {
 public:
  // A kind of its own: the layer element has 0x8037.
  static constexpr DWORD kKind = 0x8060;
  CHtmFormRequestNode() { m_nKind = kKind; }
  BOOL IsKindOf(DWORD kind) override { return kind == kKind; }
  void SetRequest(const HtmLinkRequest& r);
  HtmLinkRequest TakeRequest();

 private:
  std::mutex m_lock;
  HtmLinkRequest m_request;
};

class PAGEPANE_API CHtmForm {
 public:
  CHtmForm();
  ~CHtmForm();
  CHtmForm(const CHtmForm&) = delete;
  CHtmForm& operator=(const CHtmForm&) = delete;

  bool SetAction(const char* url, const char* target, int post, int encoding, CHtmDocument* document);
  void SetOnSubmit(const char* text) { m_strOnSubmit = text ? text : ""; }
  void SetOnReset(const char* text) { m_strOnReset = text ? text : ""; }
  void SetName(const char* name) { m_strName = name ? name : ""; }
  CHtmForm* Append(CHtmForm* form);
  CHtmFormControl* AddElement(CHtmFormControl* control, HWND parent);
  CHtmFormControl* FlushPendingSelect();
  CHtmForm* Close();

  CHtmFormControl* GetElement(int index) const;
  int GetCount() const { return static_cast<int>(m_controls.size()); }
  int IndexOfElement(CHtmFormControl* control) const;
  int FindElement(CHtmFormControl* control) const;
  int GetRadioGroupSize(const char* name) const;
  CHtmRadioGroup* FindRadioGroup(const std::string& name) const;

  bool Submit(bool runHandler);
  bool Reset(bool runHandler);
  // The request data; false when a text could not be encoded (nothing is to be sent).
  // stuffMail false leaves a mail form's body without the mail transparency (the mail sender
  // adds it).
  bool EncodeParam(std::string& query, std::string& body, int charset, bool stuffMail = true);
  bool IsMailForm();
  void MoveFocus(CHtmFormControl* control, bool forward);
  void MoveRadioFocus(CHtmFormControl* button, bool forward);
  void CheckRadio(CHtmFormControl* button, bool check);
  int RunEvent(int code, const char* text);
  // The request the last submission built (tests read it).
  const HtmLinkRequest& LastRequest() const { return m_lastRequest; }
  // Run on the first form once the page is prepared for scripts: numbers the forms of the list
  // and makes them, their controls and options known (nothing when they are numbered already).
  void RegisterScriptObjects();
  // The control took the focus: the window thread makes it the view's current control.
  void PostControlRequest(CHtmFormControl* control);

  int m_nEncoding = HTM_ENC_URLENCODED;
  std::vector<CHtmFormControl*> m_controls;
  CHtmForm* m_pNext = nullptr;
  CHtmForm* m_pPrev = nullptr;
  std::string m_strBoundary;
  int m_nNumber = -1;
  std::map<std::string, std::unique_ptr<CHtmRadioGroup>> m_radioGroups;
  CHtmFormControl* m_pPendingSelect = nullptr;
  CHtmLink* m_pLink = nullptr;
  CHtmDocument* m_pDocument = nullptr;
  DWORD m_dwState = 0;  // 1 closed, 2 in onSubmit, 4 in onReset
  std::string m_strName, m_strOnSubmit, m_strOnReset;
  int m_nLineEdits = 0;
  std::vector<std::string> m_headers;  // name, value, ...
  CHtmFormRequestNode m_requestNode;
  HtmLinkRequest m_lastRequest;
};
