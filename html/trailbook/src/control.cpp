// Finding and checking the HTML display control before a host embeds it.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "com/control.h"
#include "com/typelib.h"
#include "user/user.h"

#include "com/errors.h"
#include "com/runtime.h"
#include "trailbook/internal.h"
#include "trailbook/trailbook.h"
#include "win32/codepage.h"

// Prepares a host for the HTML display control in two stages: first a ProgID is turned into a
// class identifier, then the type information of the created object is compared with fixed tables
// of expected members and events. The second stage walks the interfaces of the control's class,
// looks each expected name up, and records its dispatch identifier only when the declared types
// agree. A slot left at -1 therefore means absent or declared differently. Failures are shown to
// the user as message boxes, those of the second stage only when a window is active.
HRESULT GetControlClsid(LPCSTR progId, GUID* clsid) {
  const auto wide = pel::cp932::ToUtf16(progId ? progId : "");
  // A text that cannot be converted never reaches COM; it fails as E_INVALIDARG and gets the same
  // message as an unregistered control.
  HRESULT hr = wide ? CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(wide->c_str()), clsid) : E_INVALIDARG;
  if (FAILED(hr)) {
    // Kept apart because setting the program up again, which the other message advises, would not
    // cure a memory shortage.
    if (hr == E_OUTOFMEMORY)
      trailbook::ShowMessage("空きメモリ不足のため、実行できません。");
    else
      trailbook::ShowMessage("OCXが正常に登録されていません。\nLookwellをセットアップし直してください。");
  }
  return hr;
}

// ---- the display control's members and events, checked by name, type and parameters

namespace {

// Short names keep the tables below readable. P matches any pointer, since only the outer type
// code is compared and not the type pointed to.
enum : VARTYPE { B = VT_BSTR, I = VT_I4, V = VT_VARIANT, P = VT_PTR, T = VT_BOOL, N = VT_VOID };

struct Expected {
  const char* name;
  VARTYPE result;  // the property's type for properties
  // The list refers to an array that lives as long as the table element it initialises, so use
  // entries in place rather than keeping copies of them.
  std::initializer_list<VARTYPE> params;
};

// The position is the contract: entry k fills memberIds[k]. Properties come first, in slots 0 to
// 15, and methods follow from DrawData in slot 16. Reordering would hand callers the wrong
// identifiers.
const Expected kMembers[27] = {
    {"WindowName", B, {}},   {"URL", B, {}},          {"ModifiedURL", B, {}}, {"ModifiedParam", B, {}},
    {"ModifiedFrameID", I, {}}, {"MIMEType", B, {}},  {"Title", B, {}},       {"DataSize", I, {}},
    {"OrgDataSize", I, {}},  {"CodeType", I, {}},     {"LoadedDate", I, {}},  {"LastModifiedDate", I, {}},
    {"Response", B, {}},     {"UseCache", I, {}},     {"CacheName", B, {}},   {"SecurityLevel", I, {}},
    {"DrawData", T, {B, I, V, B, I, I, B, I, I, B, I}},
    {"Params", N, {P, I}},
    {"GetHistoryData", T, {P, P, P, P}},
    {"StopDrawData", N, {}},
    {"ExistTargetWindow", T, {B}},
    {"NotifyVisitedURL", N, {B}},
    {"LoadImage", N, {}},
    {"ExecBrowserCmd", I, {I, I, I}},
    {"CanExecBrowserCmd", T, {I, I, I}},
    {"CleanupView", T, {}},
    {"JavaScriptInit", N, {B}},
};
// Must equal the number of leading property entries in kMembers; a new property changes this
// number and the limit of 27 in MapControlDispIds.
const int kPropertyCount = 16;

// Entry k fills eventIds[k], so DrawRequest is slot 0 and CanExecContainerCmd slot 8.
const Expected kEvents[9] = {
    {"DrawRequest", N, {B, I, V, B, I}}, {"DrawRefuse", N, {I}},    {"DrawFinish", N, {I}},
    {"ProcessStatus", N, {I, I, I, I, I, I}}, {"ViewChanged", N, {}}, {"Resize", N, {I, I}},
    {"MouseOnAnchor", N, {B}}, {"ExecContainerCmd", N, {I, I, I, P}},
    {"CanExecContainerCmd", N, {I, I, I, P}},
};

// VOID and "no result" are the same answer.
bool SameType(VARTYPE a, VARTYPE b) {
  auto norm = [](VARTYPE t) { return t == VT_EMPTY ? static_cast<VARTYPE>(VT_VOID) : t; };
  return norm(a) == norm(b);
}

// The format takes the name first and the number second; a format without a %d simply leaves the
// number unused.
void Complain(const char* format, const char* name, int number = 0) {
  // Shown only where the process has a window to own the box.
  if (!GetActiveWindow()) return;
  char text[256];
  std::snprintf(text, sizeof text, format, name, number);
  trailbook::ShowMessage(text);
}

// The declaration with that identifier passes the check of its kind.
bool CheckDeclaration(ITypeInfo* info, const Expected& e, MEMBERID id, bool property, bool event) {
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr)) || !attr) return false;
  // The counts are copied out because the attribute block may not be read after its release.
  const UINT vars = attr->cVars, funcs = attr->cFuncs;
  info->ReleaseTypeAttr(attr);
  // A type library can describe a property as a variable or as a get function. Variables are
  // searched first; if none has the identifier, the search goes on through the functions.
  if (property) {
    for (UINT j = 0; j < vars; ++j) {
      VARDESC* vd = nullptr;
      if (FAILED(info->GetVarDesc(j, &vd)) || !vd) continue;
      const bool match = vd->memid == id;
      const bool same = SameType(vd->elemdescVar.tdesc.vt, e.result);
      info->ReleaseVarDesc(vd);
      if (!match) continue;
      if (!same) Complain("%sプロパティのタイプが違います。", e.name);
      return same;
    }
  }
  const char* kind = event ? "イベント" : "メソッド";
  for (UINT j = 0; j < funcs; ++j) {
    FUNCDESC* fd = nullptr;
    if (FAILED(info->GetFuncDesc(j, &fd)) || !fd) continue;
    if (fd->memid != id) {
      info->ReleaseFuncDesc(fd);
      continue;
    }
    bool ok = true;
    char format[128];
    if (property) {
      // A property described as its get function: its result is the property's type.
      ok = SameType(fd->elemdescFunc.tdesc.vt, e.result);
      if (!ok) Complain("%sプロパティのタイプが違います。", e.name);
    } else if (!SameType(fd->elemdescFunc.tdesc.vt, e.result)) {
      // Formatting happens twice. The doubled percent sign survives this pass as %s, so the kind
      // of member is filled in here and its name later in Complain.
      std::snprintf(format, sizeof format, "%%s%sの返値のタイプが違います。", kind);
      Complain(format, e.name);
      ok = false;
    } else if (static_cast<size_t>(fd->cParams) != e.params.size()) {
      std::snprintf(format, sizeof format, "%%s%sの引数の数が違います。", kind);
      Complain(format, e.name);
      ok = false;
    } else {
      int p = 0;
      for (VARTYPE want : e.params) {
        if (!SameType(fd->lprgelemdescParam[p].tdesc.vt, want)) {
          std::snprintf(format, sizeof format, "%%s%sの%%d番目の引数のタイプが違います。", kind);
          // The array index starts at 0 and the message counts from 1: a mismatch at p = 2 is
          // reported as the third parameter. The break after it limits the report to the first
          // mismatch.
          Complain(format, e.name, p + 1);
          ok = false;
          break;
        }
        ++p;
      }
    }
    info->ReleaseFuncDesc(fd);
    return ok;
  }
  // The name had an identifier but no declaration here carries it; the slot stays -1 without a
  // message.
  return false;
}

// A name the interface does not know is passed over silently, whereas a wrong declaration is
// reported by CheckDeclaration. Both leave the slot as the caller filled it.
void MapNames(ITypeInfo* info, const Expected* table, int count, LONG* ids, bool events) {
  for (int k = 0; k < count; ++k) {
    const auto wide = pel::cp932::ToUtf16(table[k].name);
    if (!wide) continue;
    LPOLESTR name = reinterpret_cast<LPOLESTR>(const_cast<char16_t*>(wide->c_str()));
    MEMBERID id = -1;
    if (FAILED(info->GetIDsOfNames(&name, 1, &id))) continue;
    if (CheckDeclaration(info, table[k], id, !events && k < kPropertyCount, events)) ids[k] = id;
  }
}

}  // namespace

BOOL MapControlDispIds(IUnknown* control, LONG* memberIds, int memberCount, LONG* eventIds, int eventCount) {
  // Filled before any check, so that the early returns below also leave -1 in the slots.
  for (int i = 0; memberIds && i < memberCount; ++i) memberIds[i] = -1;
  for (int i = 0; eventIds && i < eventCount; ++i) eventIds[i] = -1;
  if (!control) return FALSE;
  pel::com::ComPtr<IProvideClassInfo> provider;
  if (FAILED(control->QueryInterface(IID_IProvideClassInfo, provider.OutVoid())) || !provider) return FALSE;
  pel::com::ComPtr<ITypeInfo> cls;
  if (FAILED(provider->GetClassInfo(cls.Out())) || !cls) return FALSE;
  TYPEATTR* attr = nullptr;
  if (FAILED(cls->GetTypeAttr(&attr)) || !attr) return FALSE;
  const UINT implTypes = attr->cImplTypes;
  cls->ReleaseTypeAttr(attr);
  // Limits the work to the table sizes. With memberCount = 30, slots 27 to 29 keep their -1; a
  // null array gives a count of zero and is never written.
  const int members = memberIds ? std::min(memberCount, 27) : 0;
  const int events = eventIds ? std::min(eventCount, 9) : 0;
  BOOL found = FALSE;
  for (UINT i = 0; i < implTypes; ++i) {
    INT flags = 0;
    HREFTYPE ref = 0;
    if (FAILED(cls->GetImplTypeFlags(i, &flags))) continue;
    // The low three bits are the default, source and restricted flags. 1 is the default incoming
    // interface, 3 the default event interface; restricted or non-default ones are skipped.
    const int kind = flags & 7;
    if (kind != 1 && kind != 3) continue;
    pel::com::ComPtr<ITypeInfo> iface;
    if (FAILED(cls->GetRefTypeOfImplType(i, &ref)) || FAILED(cls->GetRefTypeInfo(ref, iface.Out())) || !iface)
      continue;
    // Reports that an interface was reached, not that its names matched; callers still have to
    // look for -1 in the arrays.
    found = TRUE;
    if (kind == 1)
      MapNames(iface.Get(), kMembers, members, memberIds, false);
    else
      MapNames(iface.Get(), kEvents, events, eventIds, true);
  }
  return found;
}
