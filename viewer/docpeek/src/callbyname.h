// Calls of outside automation objects by member name (document sets, search sessions, term
// collections) and their companions.
#pragma once

#include <optional>
#include <string>

#include "com/oleauto.h"

namespace docpeek {

// One positional argument of `argumentType` (VT_NULL: none; VT_I4, VT_R8, VT_BSTR, VT_DISPATCH
// or VT_BOOL) read from `argumentValue` (an int32_t, double, BSTR, IDispatch* or 32-bit BOOL;
// a missing BSTR is a null string). False when the object does not know the member (its line
// goes to the event log, source "docpeek") or the call fails.
bool CallByName(IDispatch* object, const char* member, VARTYPE argumentType, const void* argumentValue,
                WORD invokeFlags, VARIANT* result);
// Copies a result into a plain value by its type (VT_R8: 8 bytes; VT_I4, VT_BSTR, VT_DISPATCH:
// the value's own size; VT_BOOL: sign-extended to 32 bits; VT_EMPTY: nothing). False for any
// other type.
bool VariantValue(const VARIANT& value, void* out);
// The object's "ProgID" property, or none.
std::optional<std::u16string> GetProgIdOf(IDispatch* object);
// A method call without arguments whose result is ignored: an object that does not have the
// member is passed over; any other failure throws framekit::OleException.
void CallMemberTolerant(IDispatch* object, const char* member);

}  // namespace docpeek
