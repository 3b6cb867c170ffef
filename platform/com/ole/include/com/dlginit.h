// A dialog template's initialisation data (the DLGINIT resource of the dialog's id, type 240):
// records of a control id, a message and its data, ended by a zero control id. The OLE
// control messages carry a control's persisted properties.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "com/control.h"

#define RT_DLGINIT MAKEINTRESOURCEA(240)
#define WM_OCC_LOADFROMSTREAM 0x0376
#define WM_OCC_LOADFROMSTORAGE 0x0377
#define WM_OCC_INITNEW 0x0378

namespace pel::com {

struct DlgInitRecord {
  WORD control;
  WORD message;
  std::span<const uint8_t> data;  // within the block
};

// The records of a block. A record whose header or data runs past the block, or a block
// without its end mark, is refused (E_INVALIDARG) without reading beyond it.
PEL_COM_API HRESULT ParseDlgInit(std::span<const uint8_t> block, std::vector<DlgInitRecord>* out);
// The block of dialog `dialogId` in the module's resources; S_FALSE (and no records) when the
// dialog has none.
PEL_COM_API HRESULT LoadDlgInit(HMODULE module, WORD dialogId, std::vector<DlgInitRecord>* out);
// The OLE control record of one control, or null.
PEL_COM_API const DlgInitRecord* FindControlRecord(std::span<const DlgInitRecord> records, WORD control);
// Creates a dialog's control in the site from its record (null: a new control, InitNew).
PEL_COM_API HRESULT CreateFromRecord(ControlSite& site, REFCLSID clsid, HWND host, const RECT& pos,
                                     const DlgInitRecord* record);

// The OLE controls of a dialog made from template `dialogId` of the module (the dialog manager
// leaves items whose class is a braced CLSID to this): each at its item's place in the dialog,
// with its record's properties. A failure destroys the ones made and names the cause.
PEL_COM_API HRESULT CreateDialogControls(HWND dialog, HMODULE module, WORD dialogId,
                                         std::vector<std::unique_ptr<ControlSite>>* sites);
// The same for a template and records in hand (a template a framework rewrote before creation).
PEL_COM_API HRESULT CreateTemplateControls(HWND dialog, std::span<const uint8_t> tmpl,
                                           std::span<const DlgInitRecord> records,
                                           std::vector<std::unique_ptr<ControlSite>>* sites);

}  // namespace pel::com
