// The text entry control over the edit engine.
#include "qvkit/qvedittext.h"

#include <cstring>

#include "ivralib/ivralib.h"
#include "sundries32/sundries32.h"
#include "user/clipboard.h"
#include "user/dialogs.h"
#include "user/imm.h"
#include "user/menus.h"
#include "user/user.h"

namespace {

int WideLen(const WCHAR* s) {
  int n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

// Gives the caller an owned buffer to free with delete[]. Null input yields an empty string, so
// the result can always be read and measured without a null check.
WCHAR* WideDup(const WCHAR* s) {
  const int n = WideLen(s);
  auto* out = new WCHAR[n + 1];
  if (n) std::memcpy(out, s, n * sizeof(WCHAR));
  out[n] = 0;
  return out;
}

// Takes ownership of `with`, and passing null empties the slot. The argument is evaluated before
// the old buffer is freed, so a copy made from the slot itself is still good.
void Replace(WCHAR*& slot, WCHAR* with) {
  delete[] slot;
  slot = with;
}

// Property strings travel in the system code page.
WCHAR* FromSjis(const CString& text) {
  const char* s = static_cast<LPCSTR>(text);
  const int bytes = static_cast<int>(std::strlen(s));
  // A Shift-JIS character takes one or two bytes and becomes a single wide unit, so one unit per
  // byte plus the terminator is enough room.
  auto* out = new WCHAR[bytes + 1];
  const int n = bytes ? SunSjisToWide(s, bytes, out, bytes + 1, 0) : 0;
  out[n] = 0;
  return out;
}

CString ToSjis(const WCHAR* text) {
  const int n = WideLen(text);
  if (!n) return CString();
  // Two bytes for each wide unit is the most Shift-JIS needs, and the extra byte leaves room for a
  // terminator: 3 units get 7 bytes.
  std::string buffer(static_cast<size_t>(n) * 2 + 1, '\0');
  const int bytes = SunWideToSjis(text, n, buffer.data(), static_cast<int>(buffer.size()), 0);
  // A conversion that reports zero or a negative count ends up as an empty string, so callers get
  // no separate error.
  buffer.resize(bytes > 0 ? bytes : 0);
  return CString(buffer.c_str());
}

// A persisted string block: a 32-bit byte count and that many bytes of UTF-16 ending in a zero
// character. Count 0 leaves the property alone (`*out` untouched). A count that runs past the
// data, is odd or whose text lacks its terminator is refused.
HRESULT ReadBlock(CQvPropReader& in, WCHAR** out) {
  uint32_t count = 0;
  if (!in.U32(&count)) return E_FAIL;
  if (count == 0) return S_OK;
  if (count > in.left() || count % 2) return E_FAIL;
  // The count is even and not zero here, so there is at least one unit and `chars - 1` is a valid
  // index. A count of 6 means two characters and the zero.
  const size_t chars = count / 2;
  auto* text = new WCHAR[chars];
  if (!in.Bytes(text, count) || text[chars - 1] != 0) {
    delete[] text;
    return E_FAIL;
  }
  // The old string is freed only once the new one has passed its checks, so a refused block leaves
  // `*out` as it was.
  Replace(*out, text);
  return S_OK;
}

}  // namespace

PLEditText10::PLEditText10() : engine_(new CQvEditEngine(this)) { Core().eventMask = 0xFF; Core().SetPersistsVersion(true); }

PLEditText10::~PLEditText10() {
  // The engine goes before the permit and forbid strings, whose pointers it was handed.
  delete engine_;
  delete[] pendingText_;
  delete[] pendingReading_;
  delete[] permit_;
  delete[] forbid_;
}

// ------------------------------------------------------------------------------- setters

void PLEditText10::SetMultiLine(int flag) {
  // The engine's non-zero answer is what triggers a repaint. Before a window exists the setting is
  // still stored in the engine and there is nothing to invalidate.
  if (engine_->SetMultiLine(flag) && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}
void PLEditText10::SetMaxLength(int n) { engine_->SetLimitText(n); }
void PLEditText10::SetScrollBars(int style) { engine_->SetScrollBars(style); }
void PLEditText10::SetBorderStyle(int style) {
  if (engine_->SetBorderStyle(style) && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}
void PLEditText10::SetReadOnly(int flag) {
  if (engine_->SetReadOnly(flag) && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}
void PLEditText10::SetSelectionEnabled(int flag) {
  // Kept here as well as in the engine because CommandMask passes it on when the menu's available
  // commands are worked out.
  selectionEnabled_ = flag != 0;
  engine_->SetSelectionEnabled(flag);
}
void PLEditText10::SetEnabledKana(int flag) {
  // The same flag is used twice: here it decides whether a finished IME composition sends its
  // reading, and in the engine it switches the character notification.
  enabledKana_ = flag;
  engine_->SetCharNotify(flag);
}
void PLEditText10::SetSel(int start, int end) { engine_->SetSel(start, end); }

// Pending text wins over the engine's, since the engine does not receive it until the first
// WM_PAINT. The result is never null and the caller frees it with delete[].
WCHAR* PLEditText10::GetTextCopy() const {
  if (pendingText_) return WideDup(pendingText_);
  if (m_hWnd) {
    WCHAR* text = engine_->GetText();
    if (text) return text;
  }
  return WideDup(nullptr);
}

// Null is treated as an empty string. Without a window the text is copied into `pendingText_` and
// waits there for WM_PAINT, so the caller keeps ownership of its buffer either way.
void PLEditText10::SetTextOrPending(const WCHAR* text) {
  static const WCHAR kEmpty[] = {0};
  if (!text) text = kEmpty;
  if (m_hWnd)
    engine_->SetText(text, 1);
  else
    Replace(pendingText_, WideDup(text));
}

// ------------------------------------------------------------------------------- events

void PLEditText10::FireChange() { FireEvent(QV_EDITEVENT_CHANGE); }

void PLEditText10::FireSelectionChange(int state) {
  // The type list is zero-terminated and has to match the argument array entry for entry.
  static const BYTE kTypes[] = {VT_I4, 0};
  const QvEventArg arg = QvEventArg::Number(state);
  FireEvent(QV_EDITEVENT_SELECTIONCHANGE, kTypes, {&arg, 1});
}

void PLEditText10::SendReading(const WCHAR* reading) {
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  if (!parent) return;
  // The notification lives on the stack and `reading` is only borrowed. That works because
  // SendMessage returns after the parent has handled it; a parent that wants the text later must
  // copy it.
  QvEditReadingNotify n{m_hWnd, static_cast<UINT_PTR>(::GetDlgCtrlID(m_hWnd)), QV_EDITN_READING, reading};
  ::SendMessageA(parent, WM_NOTIFY, n.idFrom, reinterpret_cast<LPARAM>(&n));
}

// ------------------------------------------------------------------------------- commands

UINT PLEditText10::CommandMask() const { return QvEditCommandMask(engine_, selectionEnabled_ != 0); }

int PLEditText10::AfterCommand(int result) {
  // Result 1 is the engine's sign that the text changed. Scroll ranges and the modified flag are
  // brought up to date before the event, so a handler that queries the control sees the new state.
  if (result == 1) {
    engine_->UpdateScrollRanges();
    engine_->SetModify(1);
    FireChange();
  }
  return result;
}

bool PLEditText10::RunCommand(UINT id) {
  const int result = QvRunEditCommand(engine_, id);
  if (result == 1) FireChange();
  // A negative result is reported as false. Zero still counts as a command that ran, but fires no
  // event.
  return result >= 0;
}

// ------------------------------------------------------------------------------- dispatch

HRESULT PLEditText10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  switch (id) {
    case 1: out->value = engine_->IsMultiLine(); return S_OK;
    case 2: out->value = engine_->GetLimitText(); return S_OK;
    case 3: out->value = engine_->GetScrollBarStyle(); return S_OK;
    case 4: out->text = ToSjis(permit_); return S_OK;
    case 5: out->text = ToSjis(forbid_); return S_OK;
    case 6: {
      // The engine hands over an owned buffer. ToSjis reads null as empty and delete[] accepts
      // null, so an absent selection needs no branch of its own.
      WCHAR* sel = engine_->GetSelText();
      out->text = ToSjis(sel);
      delete[] sel;
      return S_OK;
    }
    case 8: out->value = enabledMenu_; return S_OK;
    case 9: {
      WCHAR* text = GetTextCopy();
      out->text = ToSjis(text);
      delete[] text;
      return S_OK;
    }
    case 10: out->value = enabledMousePointer_; return S_OK;
    case 11: out->value = enabledKana_; return S_OK;
    case 12: out->value = engine_->GetBorderStyle(); return S_OK;
    default: return CQvCtrlWnd::CtrlGetProperty(id, vt, out);
  }
}

HRESULT PLEditText10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  switch (id) {
    case 1: SetMultiLine(in.value); return S_OK;
    case 2: SetMaxLength(in.value); return S_OK;
    // Only the low 16 bits count, read as signed: 0x10001 arrives as 1 and 0xFFFF as -1. The
    // border style in case 12 is narrowed the same way.
    case 3: SetScrollBars(static_cast<int16_t>(in.value)); return S_OK;
    case 4:
      // The control owns the converted string and gives the engine the pointer, so the member has
      // to be replaced first and then passed on.
      Replace(permit_, FromSjis(in.text));
      engine_->SetPermitString(permit_);
      return S_OK;
    case 5:
      Replace(forbid_, FromSjis(in.text));
      engine_->SetForbidString(forbid_);
      return S_OK;
    case 6: return DISP_E_MEMBERNOTFOUND;  // read only
    case 8: SetEnabledMenu(in.value); return S_OK;
    case 9: {
      WCHAR* text = FromSjis(in.text);
      SetTextOrPending(text);
      delete[] text;
      return S_OK;
    }
    case 10: SetEnabledMousePointer(in.value); return S_OK;
    case 11: SetEnabledKana(in.value); return S_OK;
    case 12: SetBorderStyle(static_cast<int16_t>(in.value)); return S_OK;
    default: return CQvCtrlWnd::CtrlSetProperty(id, vt, in);
  }
}

HRESULT PLEditText10::CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                                 const QvPropValue* args) {
  // The flags must be exactly DISPATCH_METHOD. A call that combines it with another flag goes to
  // the base class, as do ids outside 13 to 31.
  if (flags != DISPATCH_METHOD || id < 13 || id > 31)
    return CQvCtrlWnd::CtrlInvoke(id, flags, retType, ret, argTypes, args);
  // A missing argument array reads as zeros. The array's length is not known here, so a caller
  // that passes one must supply every entry the method reads.
  auto arg = [&](int i) { return args ? args[i].value : 0; };
  auto put = [&](int v) {
    if (ret) ret->value = v;
  };
  // Frees the engine's buffer even when the caller wants no result, so cases can pass ownership in
  // without checking `ret`.
  auto putText = [&](WCHAR* text) {
    if (ret) ret->text = ToSjis(text);
    delete[] text;
  };
  switch (id) {
    case 13: engine_->SetCaret(arg(0), arg(1)); break;
    case 14: put(engine_->GetFirstVisibleLine()); break;
    case 15: put(engine_->GetLineCount()); break;
    case 16: put(engine_->LineFromChar(arg(0))); break;
    case 17: put(engine_->CharsThroughLine(arg(0))); break;
    case 18: put(engine_->LineLength(arg(0))); break;
    case 19: engine_->SetSel(arg(0), arg(1)); break;
    case 20:
      // A read-only control or a call without arguments inserts nothing and still returns S_OK. A
      // successful insert sets the modified flag, but this case does not fire Change itself.
      if (!engine_->IsReadOnly() && args) {
        WCHAR* text = FromSjis(args[0].text);
        if (engine_->InsertString(text, 1) == 1) engine_->SetModify(1);
        delete[] text;
      }
      break;
    case 21: put(engine_->GetCharAttr(arg(0), arg(1))); break;
    case 22: put(engine_->GetCaretLine()); break;
    case 23: put(engine_->GetCaretColumn()); break;
    case 24: {
      // Valid lines run from 0 to the line count minus one. Any other index gives null, which
      // putText turns into an empty string.
      WCHAR* line = arg(0) >= 0 && arg(0) < engine_->GetLineCount() ? engine_->GetLine(arg(0)) : nullptr;
      putText(line);
      break;
    }
    case 25: AfterCommand(engine_->DeleteSelection()); break;
    case 26: engine_->EmptyUndoBuffer(); break;
    case 27: engine_->SetCharAttr(arg(0), arg(1), arg(2) ? 1 : 0); break;
    case 28:
      // Both answers through the caller's addresses; a missing one is skipped.
      if (args && args[0].ref) *args[0].ref = engine_->GetCaretLine();
      if (args && args[1].ref) *args[1].ref = engine_->GetCaretColumn();
      break;
    case 29: AfterCommand(engine_->Cut()); break;
    case 30:
      // The copy has to come first, because it needs the selection that the next call cancels.
      engine_->CopyToClipboard();
      engine_->CancelSelection();
      break;
    case 31:
      if (m_hWnd) AfterCommand(engine_->Paste());
      break;
    default: break;
  }
  return S_OK;
}

LRESULT PLEditText10::CtrlOnMnemonic(MSG*) {
  engine_->SelectAll();
  return 0;
}

// Reads a record whose layout is the order of the reads below, after the base class has taken its
// own part. Changing that order, or a width, makes existing records unreadable.
HRESULT PLEditText10::CtrlDoPropExchange(CQvPropReader& in) {
  HRESULT hr = CQvCtrlWnd::CtrlDoPropExchange(in);
  if (FAILED(hr)) return hr;
  uint8_t ambient, kana, menu, pointer, multi;
  uint16_t border, bars;
  uint32_t maxLength;
  if (!in.U8(&ambient) || !in.U8(&kana) || !in.U8(&menu) || !in.U8(&pointer) || !in.U8(&multi) ||
      !in.U16(&border) || !in.U16(&bars) || !in.U32(&maxLength))
    return E_FAIL;
  WCHAR* text = nullptr;
  if (FAILED(ReadBlock(in, &text))) return E_FAIL;
  if (FAILED(ReadBlock(in, &permit_)) || FAILED(ReadBlock(in, &forbid_))) {
    // `text` is still owned by this function here. It passes to `pendingText_` only after all
    // three blocks have been read.
    delete[] text;
    return E_FAIL;
  }
  // Bytes after the last block are another writer's; they are left alone.
  ambient_ = ambient != 0;
  enabledMenu_ = menu != 0;
  enabledMousePointer_ = pointer != 0;
  SetEnabledKana(kana != 0);
  // With no window to ask, the control counts as enabled; WM_ENABLE corrects the engine later.
  engine_->SetEnabled(m_hWnd ? ::IsWindowEnabled(m_hWnd) : 1);
  engine_->SetMultiLine(multi != 0);
  engine_->SetLimitText(static_cast<int>(maxLength));
  // The record stores these styles unsigned, and the cast restores negative values: 0xFFFF becomes
  // -1.
  engine_->SetBorderStyle(static_cast<int16_t>(border));
  engine_->SetScrollBars(static_cast<int16_t>(bars));
  // Ownership moves to the member, and the text enters the engine at the next WM_PAINT. A block
  // with count 0 left `text` null, and then any earlier pending text stays.
  if (text) Replace(pendingText_, text);
  if (permit_) engine_->SetPermitString(permit_);
  if (forbid_) engine_->SetForbidString(forbid_);
  return S_OK;
}

// ------------------------------------------------------------------------------- messages

HFONT PLEditText10::ParentFont() const {
  // Null means there is no parent, or that the parent answered WM_GETFONT with null because it
  // uses the system font.
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  return parent ? reinterpret_cast<HFONT>(::SendMessageA(parent, WM_GETFONT, 0, 0)) : nullptr;
}

void PLEditText10::PreSubclassWindow() {
  RECT client{0, 0, 0, 0};
  ::GetClientRect(m_hWnd, &client);
  // The engine needs the client size before it can lay out text, and a window that already exists
  // may not send a WM_SIZE soon.
  engine_->SetViewSize(client.right, client.bottom);
  if (HFONT font = ParentFont()) engine_->OnSetFont(font);
  // The base class keeps the window's own font, while the engine was given the parent's just
  // above.
  Core().fontHandle = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  CQvCtrlWnd::PreSubclassWindow();
}

BOOL PLEditText10::PreTranslateMessage(MSG* msg) {
  // Set again for every message, then cleared below for Up and Down in a single-line control.
  // WM_GETDLGCODE reads it when the dialog code asks, so those two keys can move the focus between
  // controls.
  wantArrows_ = 1;
  if (msg->message == WM_KEYDOWN) {
    if (msg->wParam == VK_RETURN && engine_->IsMultiLine()) {
      // Enter is fed to the engine directly as character 13. The two events follow only if the
      // engine reports a change, but the key is swallowed in either case.
      if (engine_->OnChar(13, static_cast<UINT>(msg->lParam)) == 1) {
        // Bit mask for the event: Shift is 1, Ctrl is 2 and Alt is 4, so Ctrl with Shift gives 3.
        // The high bit of GetKeyState means the key is down.
        int shift = 0;
        if (GetKeyState(VK_SHIFT) & 0x8000) shift |= 1;
        if (GetKeyState(VK_CONTROL) & 0x8000) shift |= 2;
        if (GetKeyState(VK_MENU) & 0x8000) shift |= 4;
        static const BYTE kTypes[] = {VT_I2 | 0x40, VT_I2, 0};
        // Passed by reference, so it must outlive the FireEvent call. A value written back by a
        // handler is not used.
        int16_t key = VK_RETURN;
        const QvEventArg args[] = {QvEventArg::Ref(&key), QvEventArg::Number(shift)};
        FireEvent(-602, kTypes, args);
        FireChange();
      }
      return TRUE;  // Enter never reaches the dialog's default button
    }
    if ((msg->wParam == VK_UP || msg->wParam == VK_DOWN) && !engine_->IsMultiLine()) wantArrows_ = 0;
  }
  return CQvCtrlWnd::PreTranslateMessage(msg);
}

LRESULT PLEditText10::OnMouseWheel(WPARAM wParam) {
  // Scrolling is done with simulated arrow and page keys, and only in a read-only control. A
  // writable one reports the message as handled and does not move.
  if (!engine_->IsReadOnly()) return 1;
  UINT lines = 3;
  if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
  // Only the sign of the wheel movement matters: -120 in the high word scrolls down, and a larger
  // turn in one message does not scroll further.
  const bool down = static_cast<short>(HIWORD(wParam)) < 0;
  // Windows uses the all-ones value for "one page at a time". It must be caught before the loop,
  // which would otherwise run about four billion times.
  if (lines == static_cast<UINT>(-1)) {
    engine_->OnKeyDown(down ? VK_NEXT : VK_PRIOR, 1);
    return 1;
  }
  for (UINT i = 0; i < lines; ++i) engine_->OnKeyDown(down ? VK_DOWN : VK_UP, 1);
  return 1;
}

void PLEditText10::ShowContextMenu(LPARAM lParam) {
  // Screen coordinates are signed 16-bit values. On a monitor left of the primary one, 0xFFF6 has
  // to be read as -10 and not as 65526.
  POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  // -1 is what Windows sends when the menu was opened from the keyboard. There is no mouse
  // position then, so the menu opens at the centre of the window.
  if (lParam == -1) {
    RECT r;
    ::GetWindowRect(m_hWnd, &r);
    at = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  QvTrackEditMenu(m_hWnd, at, CommandMask());
}

LRESULT PLEditText10::OnGetText(WPARAM size, char* buffer) {
  if (size == 0 || !buffer) return 0;
  WCHAR* text = GetTextCopy();
  const CString sjis = ToSjis(text);
  delete[] text;
  const char* s = static_cast<LPCSTR>(sjis);
  size_t n = std::strlen(s);
  // `size` counts the terminator: a buffer of 10 receives at most 9 bytes and a zero. The returned
  // count leaves the zero out.
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, s, n);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

LRESULT PLEditText10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Seen before the message map.
  switch (msg) {
    case WM_INPUTLANGCHANGE:
      engine_->OnInputLangChange(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
      return 0;
    // Only hides the caret; the message then carries on to the second switch and the base class.
    case WM_IME_STARTCOMPOSITION: engine_->HideCaret(); break;
    case QV_EDIT_NOTIFY_CHAR:
      SendReading(reinterpret_cast<const WCHAR*>(lParam));
      // A reading held back by WM_IME_COMPOSITION follows the one carried by this message, and is
      // cleared so that it goes out once.
      if (pendingReading_) {
        SendReading(pendingReading_);
        Replace(pendingReading_, nullptr);
      }
      return 0;
    case QV_EDIT_NOTIFY_SELECTION: FireSelectionChange(static_cast<int>(lParam)); return 0;
    case WM_CONTEXTMENU:
      // When the menu is switched off or the control is read-only, the message goes on to the base
      // class.
      if (enabledMenu_ && !engine_->IsReadOnly()) {
        ShowContextMenu(lParam);
        return 0;
      }
      break;
    default: break;
  }
  // Captures by reference, so a case that changes `lParam` before calling it passes on the changed
  // value.
  auto base = [&] { return CQvCtrlWnd::WindowProc(msg, wParam, lParam); };
  switch (msg) {
    case WM_CREATE: {
      const LRESULT r = base();
      // -1 means creation failed, and the engine is then left alone.
      if (r != -1) engine_->OnSetFont(ParentFont());
      return r;
    }
    case WM_SIZE: {
      const LRESULT r = base();
      RECT client;
      ::GetClientRect(m_hWnd, &client);
      engine_->SetViewSize(client.right, client.bottom);
      return r;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      // Text set before the window existed enters the engine here, just before drawing. Clearing
      // the slot makes GetTextCopy read from the engine from now on.
      if (pendingText_) {
        engine_->SetText(pendingText_, 0);
        Replace(pendingText_, nullptr);
      }
      RECT client;
      ::GetClientRect(m_hWnd, &client);
      engine_->Draw(dc, client);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_SETFOCUS: {
      const LRESULT r = base();
      // The parent's font is fetched again at each focus change, so a font the parent has switched
      // to meanwhile is picked up.
      engine_->SetFont(ParentFont());
      engine_->OnSetFocus();
      if (selectAllOnFocus_) engine_->SelectAll();
      return r;
    }
    case WM_KILLFOCUS: {
      const LRESULT r = base();
      engine_->OnKillFocus();
      return r;
    }
    case WM_KEYDOWN:
      if (engine_->OnKeyDown(static_cast<UINT>(wParam), static_cast<UINT>(lParam)) == 1) FireChange();
      return base();
    case WM_CHAR:
      if (engine_->OnChar(static_cast<UINT>(wParam), static_cast<UINT>(lParam)) == 1) FireChange();
      return base();
    case WM_IME_CHAR: {
      // The engine inserts the character and the base class is not called, since default handling
      // turns WM_IME_CHAR into WM_CHAR and the text would arrive twice.
      const int r = engine_->InsertChar(static_cast<WCHAR>(wParam));
      if (r == 1) FireChange();
      return r;
    }
    case WM_IME_COMPOSITION: {
      HIMC context = ImmGetContext(m_hWnd);
      if (context && (lParam & GCS_RESULTSTR)) {
        auto* record = new IVRCOMPOSITION{};
        if (IvrGetCompositionRecord(context, lParam, record)) {
          if (enabledKana_) {
            // The IME's own reading is used when this message carries one and it is not empty;
            // otherwise the reading is derived from the result text.
            const WCHAR* source =
                (lParam & GCS_RESULTREADSTR) && record->readingChars ? record->reading : record->result;
            WCHAR reading[130];
            SunConvertKana(reading, source, 129, SUN_KANA_READING);
            // When the insertion is about to replace the whole text, the reading waits for
            // QV_EDIT_NOTIFY_CHAR. Otherwise it goes to the parent now, ahead of the insertion.
            if (engine_->IsAllSelected() && !engine_->IsEmpty())
              Replace(pendingReading_, WideDup(reading));
            else
              SendReading(reading);
          }
          if (engine_->InsertText(record->result) == 1) FireChange();
        }
        delete record;
        // Removes the four GCS_RESULT bits, because the result was dealt with above and default
        // handling would send it again as characters. 0x1E08 becomes 0x0008, so the composition in
        // progress is still passed on.
        lParam &= ~static_cast<LPARAM>(0x1E00);
      }
      if (context) ImmReleaseContext(m_hWnd, context);
      return CQvCtrlWnd::WindowProc(msg, wParam, lParam);
    }
    case WM_LBUTTONDOWN: {
      // Must precede SetFocus, which delivers WM_SETFOCUS before it returns: a click is meant to
      // place the caret, not select everything. WM_LBUTTONUP turns select-on-focus back on for the
      // keyboard.
      selectAllOnFocus_ = 0;
      if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
      tracking_ = 1;
      engine_->OnLButtonDown(static_cast<UINT>(wParam), POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return base();
    }
    case WM_MOUSEMOVE:
      // A move extends the selection only if the press began in this window and it still has the
      // focus.
      if (::GetFocus() == m_hWnd && tracking_)
        engine_->OnMouseMove(static_cast<UINT>(wParam), POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return base();
    case WM_LBUTTONUP:
      tracking_ = 0;
      selectAllOnFocus_ = 1;
      return base();
    case WM_LBUTTONDBLCLK:
      engine_->OnLButtonDblClk(static_cast<UINT>(wParam), POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return base();
    case WM_RBUTTONDOWN:
      if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
      return base();
    case WM_SETCURSOR:
      if (enabledMousePointer_ && reinterpret_cast<HWND>(wParam) == m_hWnd && LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
        return 1;
      }
      return base();
    case WM_GETDLGCODE: return wantArrows_ ? (DLGC_WANTCHARS | DLGC_WANTARROWS) : DLGC_WANTCHARS;
    case WM_HSCROLL: engine_->OnHScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam))); return base();
    case WM_VSCROLL: engine_->OnVScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam))); return base();
    case WM_MOUSEWHEEL: return OnMouseWheel(wParam);
    case WM_GETMINMAXINFO: {
      const LONG units = GetDialogBaseUnits();
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (info) {
        // The low word is the average character width and the high word the height. With units of
        // 8 by 16 the smallest window is 44 by 20.
        info->ptMinTrackSize.x = 5 * LOWORD(units) + 4;
        info->ptMinTrackSize.y = HIWORD(units) + 4;
      }
      return base();
    }
    case WM_ENABLE: {
      const LRESULT r = base();
      engine_->SetEnabled(static_cast<int>(wParam));
      return r;
    }
    case WM_GETTEXT: return OnGetText(wParam, reinterpret_cast<char*>(lParam));
    case WM_GETTEXTLENGTH: {
      WCHAR* text = GetTextCopy();
      // Measured on the same converted bytes that WM_GETTEXT copies, so a buffer of this length
      // plus one holds the whole text.
      const CString sjis = ToSjis(text);
      delete[] text;
      return static_cast<LRESULT>(std::strlen(static_cast<LPCSTR>(sjis)));
    }
    case WM_COMMAND:
      // A zero high word with no window handle is the form menu commands take; notifications from
      // child controls carry a handle in `lParam`.
      if (HIWORD(wParam) == 0 && lParam == 0) RunCommand(LOWORD(wParam));
      return base();
    default: return base();
  }
}
