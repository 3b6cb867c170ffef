// filterdesk: hands out a text filter (IFilter) for a document file, through its own emulator
// over vessel and the sub-engines, or through the filter the system registers for the file's
// extension. Clients load it by name ("filterdesk.dll") and resolve these exports; the
// ordinals are its contract.
#pragma once

#include "com/com.h"
#include "storageapi/storage.h"

DEFINE_GUID(CLSID_IFEmulator, 0x5DD3D310, 0xAB30, 0x11D0, 0x88, 0xF0, 0x00, 0xC0, 0x4F, 0xC3, 0x3D, 0x8E);
DEFINE_GUID(CLSID_PLFileFilter, 0xE8617E52, 0xD3EE, 0x11D0, 0x88, 0xFF, 0x00, 0xC0, 0x4F, 0xC3, 0x3D, 0x8E);
inline constexpr char kIFEmulatorProgId[] = "PL.IFEmulator.1";

// 1: E_NOTIMPL always.
typedef HRESULT (*BindFilterStreamProc)();
// 2: LoadIFilter without an outer object, releasing the filter it obtains; its result code.
typedef HRESULT (*CheckFilterProc)(LPCOLESTR path);
// 7: the source size total of a database folder; S_OK, or E_FAIL when it cannot be read.
typedef HRESULT (*GetSizeOfSourceFileProc)(LPCOLESTR folder, LONG* high, LONG* low);
// 8: *filter is null first and holds a filter with one reference on success. Results: S_OK;
// E_NOINTERFACE; FILTERDESK_E_NO_TEXT (the emulator could not load the file and no system
// filter took it); FILTERDESK_E_TOO_LARGE; FILTERDESK_E_CANNOT_LOAD; E_OUTOFMEMORY (no
// filter: also when an outer object was given and the system has none for the extension);
// FILTERDESK_E_ENCRYPTED (an encrypted document the emulator's converter refuses, when no
// system filter took it).
typedef HRESULT (*LoadIFilterProc)(LPCOLESTR path, IUnknown* outer, IFilter** filter);
