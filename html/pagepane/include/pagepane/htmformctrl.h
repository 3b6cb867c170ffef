// The form controls (buttons, line edits, image inputs, check boxes and radio buttons, hidden
// fields, text areas, selects and file inputs), their fonts and the view's side of their windows.
#pragma once

#include <functional>
#include <string>

#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "pagepane/htmform.h"
#include "pagepane/htmobject.h"  // the image input's kind

struct PAGEPANE_API HtmControlFont {
  bool IsSame(int pointSize, const char* face) const;
  void Set(HFONT font, int pointSize, const char* face, HWND parent);
  pel::gdi::UniqueFont font;
  TEXTMETRICA metrics{};
  std::string face;
  bool hasFace = false;
  int pointSize = 0;
};

// A point font of the face (tenths of a point); the stock fixed font without one; null on failure.
PAGEPANE_API HFONT HtmCreateControlFont(int pointSize, const char* face, HWND window);

class PAGEPANE_API CHtmFormControl : public CHtmElement {
 public:
  explicit CHtmFormControl(DWORD kind);
  ~CHtmFormControl() override;

  BOOL IsKindOf(DWORD kind) override {
    return kind == m_nKind || kind == HTM_GROUP_CONTROL || kind == HTM_GROUP_INLINE;
  }
  int PrepareControl(int parent, int id) override;
  int CreateControl(HWND parent) override;
  void HideControl() override;
  void ShowControl() override;
  int GetBoxSize(LONG* pair) override;

  int Realize(HWND parent, int pointSize, const char* face);
  int SetFont(int pointSize, const char* face, HWND parent);

  virtual void MoveControl(POINT point, BOOL repaint);
  virtual void RecalcSize() {}
  virtual bool AppendUrlEncoded(std::string& query);
  // False when a text could not be encoded: the submission fails.
  virtual bool AppendFormPart(std::string& body, int charset);
  virtual int RestoreValue(const std::string& name, const std::string& value);
  virtual void UpdateValue() = 0;
  virtual void SetValue(const char* value) { m_strValue = value ? value : ""; }
  virtual void SetDefaultValue(const char* text) { m_strDefault = text ? text : ""; }
  virtual void Reset() {}
  virtual void RadioHook() {}
  virtual void SetName(const char* text) { m_strName = text ? text : ""; }
  virtual void SetScriptValue(const char* text) { SetValue(text); }
  virtual std::string GetScriptValue() { return m_strValue; }
  virtual std::string GetDefaultValue() { return m_strDefault; }
  virtual const char* GetTypeName() = 0;
  virtual void Click() {}
  virtual void FireFocus();
  virtual void FireBlur();
  virtual void FireChange();
  virtual int SetOnClick(const char* text) { m_strOnClick = text ? text : ""; return 1; }
  virtual int SetOnFocus(const char* text) { m_strOnFocus = text ? text : ""; return 1; }
  virtual int SetOnBlur(const char* text) { m_strOnBlur = text ? text : ""; return 1; }
  virtual int SetOnChange(const char* text) { m_strOnChange = text ? text : ""; return 1; }
  // Whether the tag handler keeps the control.
  virtual int Accepts() { return 1; }

  // The shared writers of a body part.
  bool WriteFormPart(std::string& body, int charset, const std::string& name, const std::string& value);
  bool ScriptingOn();
  void FireClick();
  void RunGuarded(const std::string& text, DWORD bit, int code);
  int RunControlEvent(int code, const std::string& text);
  HWND Window() const { return m_hWnd; }

  std::string m_strName, m_strDefault, m_strValue;
  int m_nWidth = 0, m_nHeight = 0;
  int m_nSize = -1, m_nRows = 0, m_nMaxLength = 0, m_nChecked = 0;
  CHtmForm* m_pForm = nullptr;
  HWND m_hWnd = nullptr;
  int m_nControlId = 0;
  HtmControlFont m_font;
  DWORD m_dwFlags = 0;
  std::string m_strOnFocus, m_strOnClick, m_strOnChange, m_strOnBlur;
  int m_nType = 0;
  // Radio buttons: the group and the index in it.
  CHtmRadioGroup* m_pGroup = nullptr;
  int m_nGroupIndex = -1;
  // Ran for an event (code, handler text); tests listen here. Unset: the document's script host.
  static std::function<int(CHtmFormControl*, int, const std::string&)>& EventHook();

 protected:
  void ControlSize(int chars, bool button);
};

class PAGEPANE_API CHtmButtonElement : public CHtmFormControl {
 public:
  explicit CHtmButtonElement(DWORD kind = HTM_KIND_BUTTON) : CHtmFormControl(kind) {}
  int CreateControl(HWND parent) override;
  void RecalcSize() override;
  void UpdateValue() override {}
  void SetValue(const char*) override {}
  int RestoreValue(const std::string& name, const std::string&) override { return name == m_strName; }
  void SetScriptValue(const char* text) override;
  std::string GetScriptValue() override { return m_strDefault; }
  const char* GetTypeName() override { return "button"; }
  int SetOnChange(const char*) override { return 0; }
  void Click() override { FireClick(); }
  virtual const char* DefaultLabel() { return "OK"; }
  std::string Label() { return m_strDefault.empty() ? DefaultLabel() : m_strDefault; }
  // A printed page shows a push button by its label.
  const char* GetPrintText() override {
    m_strPrint = Label();
    return m_strPrint.c_str();
  }

 private:
  std::string m_strPrint;
};

class PAGEPANE_API CHtmResetElement : public CHtmButtonElement {
 public:
  CHtmResetElement() : CHtmButtonElement(HTM_KIND_RESET) {}
  const char* GetTypeName() override { return "reset"; }
  const char* DefaultLabel() override { return "中止"; }
  void Click() override;
};

class PAGEPANE_API CHtmSubmitElement : public CHtmButtonElement {
 public:
  CHtmSubmitElement() : CHtmButtonElement(HTM_KIND_SUBMIT) {}
  const char* GetTypeName() override { return "submit"; }
  const char* DefaultLabel() override { return "実行"; }
  void Click() override;
  void UpdateValue() override;
  bool AppendUrlEncoded(std::string& query) override;
  bool AppendFormPart(std::string& body, int charset) override;
  int m_bPressed = 0;
};

class PAGEPANE_API CHtmLineEditElement : public CHtmFormControl {
 public:
  explicit CHtmLineEditElement(DWORD kind = HTM_KIND_LINE_EDIT) : CHtmFormControl(kind) { m_nType = 1; }
  int CreateControl(HWND parent) override;
  void RecalcSize() override;
  const char* GetPrintText() override;
  bool AppendFormPart(std::string& body, int charset) override;
  int RestoreValue(const std::string& name, const std::string& value) override;
  void UpdateValue() override;
  void SetValue(const char* value) override;
  void Reset() override;
  void SetScriptValue(const char* text) override;
  std::string GetScriptValue() override;
  const char* GetTypeName() override { return m_nType ? "text" : "password"; }
  int SetOnClick(const char*) override { return 0; }
  // Enter in the field: the change event, then the form submits when it has no other one-line
  // edit. True when it submitted.
  bool OnEnter();
  // The edit window's text (the current value without a window).
  std::string WindowText();
  // The window text when the window took the focus: a change event runs only when it differs.
  std::string m_strFocusText;

 private:
  std::string m_strPrint;
};

// The text field of ISINDEX: a line edit everywhere.
class PAGEPANE_API CHtmIsIndexField : public CHtmLineEditElement {
 public:
  CHtmIsIndexField() : CHtmLineEditElement(HTM_KIND_ISINDEX_FIELD) {}
  BOOL IsKindOf(DWORD kind) override {
    return kind == HTM_KIND_ISINDEX_FIELD || kind == HTM_KIND_LINE_EDIT || kind == HTM_GROUP_CONTROL ||
           kind == HTM_GROUP_INLINE;
  }
};

class CHtmImageElement;

class PAGEPANE_API CHtmImageInputElement : public CHtmFormControl {
 public:
  CHtmImageInputElement();
  ~CHtmImageInputElement() override;
  int CreateControl(HWND) override { return 0; }
  int PrepareControl(int parent, int id) override;
  int ClickAt(CHtmNode* node, POINT point) override;
  int GetBoxSize(LONG* pair) override;
  void UpdateValue() override;
  bool AppendUrlEncoded(std::string& query) override;
  bool AppendFormPart(std::string& body, int charset) override;
  int RestoreValue(const std::string& name, const std::string&) override { return name == m_strName; }
  const char* GetTypeName() override { return "image"; }
  int SetOnClick(const char*) override { return 0; }
  int SetOnFocus(const char*) override { return 0; }
  int SetOnBlur(const char*) override { return 0; }
  int SetOnChange(const char*) override { return 0; }

  // The picture of SRC at WIDTH and HEIGHT, loaded as the page's images are; the picture
  // leads to the form (a press on it is a click of the button).
  void BindImage(CHtmDocument* document, CHtmForm* form, const char* width, const char* height);
  CHtmImageElement* m_pImage;
  std::string m_strSource;  // SRC, cleaned
  int m_nAlign = 0;
  int m_nX = 0, m_nY = 0;
  int m_nClicked = 0;
  std::string m_strSavedName;
};

// The record the choice controls, text area and select build on: options, rows, wrap and the
// default check.
class PAGEPANE_API CHtmPlainControl : public CHtmFormControl {
 public:
  CHtmPlainControl(DWORD kind, const char* type) : CHtmFormControl(kind), m_pszType(type) {}
  void UpdateValue() override;
  bool AppendUrlEncoded(std::string& query) override;
  bool AppendFormPart(std::string& body, int charset) override;
  int RestoreValue(const std::string& name, const std::string& value) override;
  void Reset() override;
  const char* GetTypeName() override { return m_pszType; }
  // Whether the control sends a pair at all (a check box or radio button only when on).
  virtual bool Contributes();
  // SELECT options and the text area's rows and wrap.
  struct Option {
    std::string text, value;
    bool hasValue = false, selected = false, defaultSelected = false;
  };
  std::vector<Option> m_options;
  int m_bMultiple = 0, m_nCols = 0, m_nWrap = 0, m_nDefaultChecked = 0;

 private:
  const char* m_pszType;
};

// A check box; the radio button builds on it. The checked field is the state, with or without
// a window; the window only shows it.
class PAGEPANE_API CHtmCheckBoxElement : public CHtmPlainControl {
 public:
  CHtmCheckBoxElement();
  int PrepareControl(int parent, int id) override;
  int CreateControl(HWND parent) override;
  void UpdateValue() override;
  void SetValue(const char*) override {}
  const char* GetPrintText() override;
  int RestoreValue(const std::string& name, const std::string& value) override;
  void Reset() override;
  void Click() override;
  virtual void SetChecked(bool check);
  bool GetChecked() const { return m_nChecked != 0; }
  void SetDefaultChecked(bool flag) { m_nDefaultChecked = flag ? 1 : 0; }
  bool GetDefaultChecked() const { return m_nDefaultChecked != 0; }
  // The window's keys and mouse (the own-drawn window hands them here).
  virtual void OnKey(UINT key);
  void Repaint();
  bool m_bPressed = false;

 protected:
  CHtmCheckBoxElement(DWORD kind, const char* type) : CHtmPlainControl(kind, type) {}
};

class PAGEPANE_API CHtmRadioElement : public CHtmCheckBoxElement {
 public:
  CHtmRadioElement() : CHtmCheckBoxElement(HTM_KIND_RADIO, "radio") {}
  BOOL IsKindOf(DWORD kind) override {
    return kind == HTM_KIND_RADIO || kind == HTM_KIND_CHECKBOX || kind == HTM_GROUP_CONTROL || kind == HTM_GROUP_INLINE;
  }
  int RestoreValue(const std::string& name, const std::string& value) override;
  void SetScriptValue(const char* text) override { SetDefaultValue(text); }
  std::string GetScriptValue() override { return m_strDefault; }
  void Reset() override;
  void Click() override;
  void FireChange() override {}
  int SetOnChange(const char*) override { return 0; }
  // A radio button is never unchecked by itself: only a set flag selects it in its group.
  void SetChecked(bool check) override;
  // Arrows move the focus in the group only; Space selects.
  void OnKey(UINT key) override;
  // Selects the button in its group (alone when it has none).
  void Select();
};

// Takes no room and has no window; script cannot change what it sends.
class PAGEPANE_API CHtmHiddenElement : public CHtmPlainControl {
 public:
  CHtmHiddenElement() : CHtmPlainControl(HTM_KIND_HIDDEN, "hidden") {}
  int PrepareControl(int, int id) override { m_nControlId = id; m_nWidth = m_nHeight = 0; return 0; }
  int CreateControl(HWND) override { return 1; }
  void UpdateValue() override { m_strValue = m_strDefault; }
  void SetValue(const char*) override {}
  bool AppendUrlEncoded(std::string& query) override;
  bool AppendFormPart(std::string& body, int charset) override;
  int RestoreValue(const std::string& name, const std::string&) override { return name == m_strName; }
};

class PAGEPANE_API CHtmTextAreaElement : public CHtmPlainControl {
 public:
  CHtmTextAreaElement() : CHtmPlainControl(HTM_KIND_TEXTAREA, "textarea") {}
  int CreateControl(HWND parent) override;
  void RecalcSize() override;
  const char* GetPrintText() override;
  void UpdateValue() override;
  void SetValue(const char* value) override;
  bool AppendUrlEncoded(std::string& query) override;
  bool AppendFormPart(std::string& body, int charset) override;
  int RestoreValue(const std::string& name, const std::string& value) override;
  void Reset() override;
  std::string GetScriptValue() override;
  // The window style the wrap mode asks for.
  DWORD Style() const;
  // The window text when the window took the focus: a change event runs only when it differs.
  std::string m_strFocusText;

 private:
  void AreaSize();
  std::string m_strPrint;
};

// SELECT: a drop-down combo box, or a list box with MULTIPLE or SIZE above 1.
class PAGEPANE_API CHtmSelectElement : public CHtmPlainControl {
 public:
  CHtmSelectElement() : CHtmPlainControl(HTM_KIND_SELECT, "select-one") {}
  bool IsList() const { return m_bMultiple || m_nSize > 1; }
  int CreateControl(HWND parent) override;
  void RecalcSize() override;
  int GetBoxSize(LONG* pair) override;
  void UpdateValue() override;
  void SetValue(const char*) override {}
  const char* GetPrintText() override;
  bool AppendUrlEncoded(std::string& query) override;
  bool AppendFormPart(std::string& body, int charset) override;
  int RestoreValue(const std::string& name, const std::string& value) override;
  void Reset() override;
  const char* GetTypeName() override;
  void AddOption(const std::string& text, const std::string* value, bool selected);
  // The current selection: the window's when there is one, else the options' flags.
  bool IsSelected(int index);
  // The combo box's choice (the last flagged option before any window, option 0 without one).
  int Choice();
  int m_nVisibleRows = 1, m_nClosedHeight = 0;

 private:
  void Measure(bool list);
  std::string m_strPrint;
};

// INPUT TYPE=file: a push button that opens the file picker. Only a file the user picked there
// is ever read, and only for a multipart mail form (which the user confirms before it goes);
// the page's VALUE, and whatever script sets, is a path text and nothing more.
class PAGEPANE_API CHtmFileElement : public CHtmButtonElement {
 public:
  CHtmFileElement() : CHtmButtonElement(HTM_KIND_FILE) {}
  BOOL IsKindOf(DWORD kind) override {
    return kind == HTM_KIND_FILE || kind == HTM_KIND_BUTTON || kind == HTM_GROUP_CONTROL || kind == HTM_GROUP_INLINE;
  }
  const char* GetTypeName() override { return "file"; }
  const char* DefaultLabel() override { return "ファイル"; }
  // Opens the picker; a chosen file becomes the control's file and its label.
  void Click() override;
  void UpdateValue() override;
  bool AppendUrlEncoded(std::string&) override { return true; }
  bool AppendFormPart(std::string& body, int charset) override;
  void Reset() override {}
  void FireFocus() override {}
  void FireBlur() override {}
  void FireChange() override {}
  // The user's choice, as the picker gives it (the picked file is the only one read).
  void SetPicked(const std::string& path);
  const std::string& Picked() const { return m_strPicked; }
  // The path the control names: the picked file, else the page's text.
  const std::string& Path() const { return m_strPicked.empty() ? m_strDefault : m_strPicked; }
  // The path's last name, without quotes or control bytes (the part's filename).
  std::string FileName() const;
  const std::string& ContentType() const { return m_strContentType; }
  // The current value is the base64 text of the picked file's content.
  bool HoldsContent() const { return m_bContent; }

 private:
  std::string m_strPicked, m_strContentType;
  bool m_bContent = false;
};

// The largest file a form mails.
constexpr unsigned long kHtmFileInputLimit = 0x50000;

// What the form controls show and ask (tests answer here). Unset: a message box, the layer's
// file picker.
struct PAGEPANE_API HtmFormStandIns {
  static std::function<void(const char* text, const char* caption, UINT type)>& Message();
};

// 1 when the file is a shortcut that names an address or a path (a ".url" profile, a ".lnk"
// shell link, a ".desktop" entry of Type=Link, or a symbolic link); `url` is emptied first.
PAGEPANE_API int HtmResolveShortcut(HWND window, const char* path, std::string& url);

// ---- the view's side of the control windows
// Gives a form control its window in the view of its document the first time the layout places
// it (its size comes with its font); false when the node is no such control or has no view.
PAGEPANE_API bool HtmRealizeFormControl(CHtmNode* node);
// Moves every control window of the document to where its block stands in the view, and shows
// it while its block meets the client area (hides it otherwise).
class CHtmPainter;
PAGEPANE_API void HtmPlaceFormWindows(CHtmDocument& document, CHtmPainter& painter, HWND view);
// A control window's notification to the view: a push button's click, a combo or list box's
// selection change. True when the window is a form control's.
PAGEPANE_API bool HtmReflectControlCommand(HWND child, UINT code);
// The image button whose picture the node is (a press on it is the button's click); null
// for any other node.
PAGEPANE_API CHtmFormControl* HtmImageInputOf(CHtmNode* node);
// Routes a control window's keys and focus to its element (Tab walks the form, Enter in a line
// edit, the focus events).
void HtmHookControlWindow(HWND window, CHtmFormControl* control);
