// Resources: string tables, dialog templates, menus, bitmaps, icons, cursors and raw data
// compiled by the project's tool "restable" from text resource files into tables linked into
// each library or program. A table registers itself with the module it is linked into, so
// FindResourceA with that module's handle (null: the program) finds it.
//
// String tables are kept as blocks of 16 strings (block id / 16 + 1, as RT_STRING resources),
// each string a 16-bit byte count, its CP932 bytes and a NUL. Dialog templates are the
// system's binary DLGTEMPLATE or DLGTEMPLATEEX form with UTF-16 texts. Every reader checks sizes against the
// resource's bounds.
#pragma once

#include <string>
#include <vector>

#include "user/types.h"

#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_ACCELERATOR MAKEINTRESOURCEA(9)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_TOOLBAR MAKEINTRESOURCEA(241)

struct PelResource {
  WORD type;             // RT_ number, or 0 with typeName
  const char* typeName;  // null for a numbered type
  WORD id;               // the number, or 0 with name
  const char* name;      // null for a numbered resource
  const BYTE* data;
  DWORD size;
};

struct PelResourceTable {
  const PelResource* entries;
  size_t count;
};

// Called by the compiled table's initialiser: the module is the one the table lies in.
extern "C" void PelRegisterResourceTable(const PelResourceTable* table);
// Called as the module unloads, so that a library loaded later at its address does not find it.
extern "C" void PelUnregisterResourceTable(const PelResourceTable* table);

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);
// Copies string `id` (CP932, at most size - 1 bytes, a double-byte character whole or not at
// all) and returns its length; 0 for a missing string. size 0: *(LPCSTR*)buffer gets a
// read-only pointer to the string itself (NUL-terminated) and the full length is returned.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
// WinHelp has no viewer here: it reports success and records the call, so callers can be
// checked for the topic they asked for.
BOOL WinHelpA(HWND hwnd, LPCSTR helpFile, UINT command, ULONG_PTR data);
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_CONTENTS 0x0003
#define HELP_CONTEXTPOPUP 0x0008
#define HELP_FINDER 0x000B
#define HELP_WM_HELP 0x000C
#define FindResource FindResourceA
#define LoadString LoadStringA
#define WinHelp WinHelpA

namespace pel::user {

struct WinHelpCall {
  HWND hwnd;
  std::string file;
  UINT command;
  ULONG_PTR data;
};
// The calls WinHelpA recorded (the last 64), oldest first; Clear empties the record.
std::vector<WinHelpCall> WinHelpCalls();
void ClearWinHelpCalls();

// The bytes of every resource of `type` a module holds (null: the program), in table order.
struct ResourceBytes {
  const BYTE* data;
  DWORD size;
};
std::vector<ResourceBytes> ResourcesOfType(HMODULE module, LPCSTR type);

// A string of one table, without looking through modules (null when absent).
LPCSTR TableString(const PelResourceTable* table, UINT id, int* length);

// A dialog template as read from its binary form. A name or class given by number has it in
// the `...Id` field and an empty text.
struct DialogItem {
  DWORD style = 0, exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  DWORD helpId = 0;  // extended form only
  std::u16string className;
  WORD classId = 0;  // 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x84 scroll bar, 0x85 combo box
  std::u16string title;
  WORD titleId = 0;
  std::vector<BYTE> extra;
};

struct DialogTemplate {
  DWORD style = 0, exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::u16string menu, className, title, fontName;
  WORD menuId = 0, classId = 0;
  WORD pointSize = 0;
  // The extended form (DLGTEMPLATEEX) carries a help id and a fuller font block.
  bool extended = false;
  WORD version = 0;
  DWORD helpId = 0;
  WORD weight = 0;
  BYTE italic = 0, charset = 0;
  std::vector<DialogItem> items;
};

// False for a template that is cut short or malformed.
bool ReadDialogTemplate(const void* data, size_t size, DialogTemplate* out);

// A menu template: popups hold their items.
struct MenuItem {
  WORD flags = 0;  // MF_ values without the end flag
  WORD id = 0;     // 0 for a popup or a separator
  std::u16string text;
  std::vector<MenuItem> items;
};
bool ReadMenuTemplate(const void* data, size_t size, std::vector<MenuItem>* out);

}  // namespace pel::user

typedef struct tagACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
} ACCEL, *LPACCEL;
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_CHECKED 0x0008
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
#define MF_END 0x0080
#define MF_HELP 0x4000

// An accelerator table from an RT_ACCELERATOR resource.
HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
// The entries (all of them into a null `entries`, the count returned).
int CopyAcceleratorTableA(HACCEL table, LPACCEL entries, int count);
// A table of the caller's entries, destroyed by DestroyAcceleratorTable.
HACCEL CreateAcceleratorTableA(LPACCEL entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
#define LoadAccelerators LoadAcceleratorsA

namespace pel::user {
bool ReadAcceleratorTable(const void* data, size_t size, std::vector<ACCEL>* out);

}  // namespace pel::user

#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_CENTER 0x0800L
