// A module that carries a type library description and nothing else.
#include "com/typelib.h"
#include "win32/exports.h"

namespace {

DEFINE_GUID(kLib, 0x1F0A5E10, 0x2B3C, 0x4D5E, 0x8F, 0x90, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6);
DEFINE_GUID(kIface, 0x1F0A5E11, 0x2B3C, 0x4D5E, 0x8F, 0x90, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6);

const pel::com::TypeLibParam kAddParams[] = {{u"First", VT_I4}, {u"Second", VT_I4}};
const pel::com::TypeLibParam kReadParams[] = {{u"Text", VT_BYREF | VT_BSTR}};
const pel::com::TypeLibMember kMembers[] = {
    {u"Name", 0, INVOKE_PROPERTYGET, VT_BSTR, nullptr, 0},
    {u"Add", 16, INVOKE_FUNC, VT_I4, kAddParams, 2},
    {u"Read", 17, INVOKE_FUNC, VT_BOOL, kReadParams, 1},
};
const pel::com::TypeLibInterface kInterfaces[] = {{kIface, u"DCalc", u"A calculator", kMembers, 3}};
const pel::com::TypeLibDescription kLibrary = {kLib, 1, 0, 0, u"CALCLIB", u"Calculator library", kInterfaces, 1};

}  // namespace

extern "C" PEL_EXPORT const pel::com::TypeLibDescription* PelTypeLibrary() { return &kLibrary; }

PEL_EXPORT_TABLE({"PelTypeLibrary", 1, PEL_EXPORT_FN(PelTypeLibrary)})
