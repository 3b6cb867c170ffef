// Dialog initialisation data and the creation of a dialog's controls from it.
#include "com/dlginit.h"

#include "user/dialogs.h"
#include "user/resources.h"

namespace pel::com {

namespace {
// Both readers go byte by byte, low byte first, because records follow one another without padding
// and may start at odd addresses. Read32 widens each byte before shifting so that a high top byte
// does not overflow an int.
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
}  // namespace

// A record is a control id, a message and a 32-bit length, followed by the data; a zero id ends
// the list. One record with 3 data bytes takes 8 + 3 + 2 = 13 bytes. The records point into the
// block, which must outlive them. If the end mark is missing or a record is cut short, no records
// are returned.
HRESULT ParseDlgInit(std::span<const uint8_t> block, std::vector<DlgInitRecord>* out) {
  if (!out) return E_POINTER;
  out->clear();
  size_t pos = 0;
  for (;;) {
    if (block.size() - pos < 2) break;
    WORD control = Read16(block.data() + pos);
    if (control == 0) return S_OK;
    if (block.size() - pos < 8) break;
    WORD message = Read16(block.data() + pos + 2);
    uint32_t length = Read32(block.data() + pos + 4);
    pos += 8;
    // The position never passes the end of the block, so comparing against what is left avoids the
    // overflow that pos + length could have.
    if (length > block.size() - pos) break;
    out->push_back({control, message, block.subspan(pos, length)});
    pos += length;
  }
  out->clear();
  return E_INVALIDARG;
}

HRESULT LoadDlgInit(HMODULE module, WORD dialogId, std::vector<DlgInitRecord>* out) {
  if (!out) return E_POINTER;
  out->clear();
  HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(dialogId), RT_DLGINIT);
  // S_FALSE is a success code: a dialog without this resource has an empty list, and
  // CreateDialogControls carries on with it.
  if (!res) return S_FALSE;
  auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, res)));
  DWORD size = SizeofResource(module, res);
  if (!data) return E_FAIL;
  return ParseDlgInit(std::span<const uint8_t>(data, size), out);
}

// Records with other messages are passed over even when the id matches, and the first fitting one
// wins. The pointer refers into the caller's records; null means the control has none.
const DlgInitRecord* FindControlRecord(std::span<const DlgInitRecord> records, WORD control) {
  for (const DlgInitRecord& r : records)
    if (r.control == control &&
        (r.message == WM_OCC_LOADFROMSTREAM || r.message == WM_OCC_LOADFROMSTORAGE || r.message == WM_OCC_INITNEW))
      return &r;
  return nullptr;
}

HRESULT CreateFromRecord(ControlSite& site, REFCLSID clsid, HWND host, const RECT& pos, const DlgInitRecord* record) {
  if (!record || record->message == WM_OCC_INITNEW) return site.Create(clsid, host, pos);
  if (record->message != WM_OCC_LOADFROMSTREAM && record->message != WM_OCC_LOADFROMSTORAGE) return E_INVALIDARG;
  // An empty stream would read as "no properties"; a record that says it has some must carry them.
  if (record->data.empty()) return E_INVALIDARG;
  return site.Create(clsid, host, pos, record->data, record->message == WM_OCC_LOADFROMSTORAGE);
}

HRESULT CreateDialogControls(HWND dialog, HMODULE module, WORD dialogId,
                             std::vector<std::unique_ptr<ControlSite>>* sites) {
  if (!sites || !dialog) return E_POINTER;
  sites->clear();
  HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(dialogId), RT_DIALOG);
  const auto* data = res ? static_cast<const uint8_t*>(LockResource(LoadResource(module, res))) : nullptr;
  if (!data) return E_INVALIDARG;
  std::vector<DlgInitRecord> records;
  HRESULT hr = LoadDlgInit(module, dialogId, &records);
  if (FAILED(hr)) return hr;
  return CreateTemplateControls(dialog, std::span<const uint8_t>(data, SizeofResource(module, res)), records, sites);
}

HRESULT CreateTemplateControls(HWND dialog, std::span<const uint8_t> tmpl, std::span<const DlgInitRecord> records,
                               std::vector<std::unique_ptr<ControlSite>>* sites) {
  if (!sites || !dialog) return E_POINTER;
  sites->clear();
  pel::user::DialogTemplate t;
  if (tmpl.empty() || !pel::user::ReadDialogTemplate(tmpl.data(), tmpl.size(), &t)) return E_INVALIDARG;
  for (const pel::user::DialogItem& item : t.items) {
    // Only items whose class is a string beginning with a brace, that is a class id, are handled
    // here.
    if (item.classId || item.className.empty() || item.className[0] != u'{') continue;
    CLSID clsid;
    HRESULT hr = CLSIDFromString(reinterpret_cast<LPCOLESTR>(item.className.c_str()), &clsid);
    if (SUCCEEDED(hr)) {
      // The far edges are summed in dialog units and then the whole rectangle is converted to
      // pixels, as CreateWindow-style positions need.
      RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
      MapDialogRect(dialog, &r);
      auto site = std::make_unique<ControlSite>();
      hr = CreateFromRecord(*site, clsid, dialog, r, FindControlRecord(records, item.id));
      if (SUCCEEDED(hr)) {
        // The control's window gets the template's id so that it can be found as a dialog item.
        if (HWND w = site->ControlWindow()) SetWindowLongPtrA(w, GWLP_ID, item.id);
        sites->push_back(std::move(site));
      }
    }
    if (FAILED(hr)) {
      // It is all or nothing: one control that fails, or a class id that cannot be parsed,
      // discards the sites already made.
      sites->clear();
      return hr;
    }
  }
  return S_OK;
}

}  // namespace pel::com
