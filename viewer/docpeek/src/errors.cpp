// Error raising and the four report paths of the control.
#include "errors.h"

#include <new>

#include "ctrl.h"
#include "docpresent/docpresent.h"
#include "framekit/olectl.h"
#include "win32/codepage.h"

namespace docpeek {

namespace {

// One reportable error. Its position in `kRows` is its number, which RaiseError also adds to the
// help context and the inner code.
struct Row {
  const char* message;
  HRESULT scode;
};
// The kError constants index this table, so the order of the rows must match them.
const Row kRows[] = {
    {"成功しました", S_OK},
    {"リソースがありません", HRESULT(0x80010101L)},
    {"メモリーがありません", E_OUTOFMEMORY},
};
constexpr int kControlErrorClass = 5;
constexpr int32_t kRowValue = 800;
constexpr char kHelpFile[] = "DOCPEEK.HLP";

}  // namespace

// Cuts a message to 127 bytes without splitting a double-byte character. After 126 single bytes a
// double-byte one would reach 128, so the text ends at 126. A lead byte at the very end counts as
// one byte.
std::string ReportText(std::string_view message) {
  constexpr size_t kMost = 127;
  size_t n = 0;
  while (n < message.size()) {
    size_t step = IsDBCSLeadByte(BYTE(message[n])) && n + 1 < message.size() ? 2 : 1;
    if (n + step > kMost) break;
    n += step;
  }
  return std::string(message.substr(0, n));
}

void CDocpeekError::RaiseError(int row) {
  // A number outside the table is reported as the memory error instead of reading past the rows.
  if (row < 0 || row >= int(std::size(kRows))) row = kErrorMemory;
  if (row == kErrorResources) control_->MarkDead();
  docpresent::HelpInfo help = docpresent::MakeHelpInfo(kHelpFile, DWORD(row + 0x30000), 0x60000);
  docpresent::RaiseError(kControlErrorClass, kRows[row].message, kRows[row].scode, kRowValue,
                         docpresent::kInnerBase + row, help);
}

// Must be called from inside a catch handler: the bare `throw` raises the current exception again
// to sort it by type, and without one the program ends. The first matching handler wins, so
// std::bad_alloc has to stand before std::exception.
void CDocpeekError::ReportCurrent() noexcept {
  Report r{};
  try {
    throw;
  } catch (const docpresent::Error& e) {
    // The help file is passed on only with a nonzero context.
    r = {e.code(), e.message(), e.scode(), e.help().context ? e.help().file : std::string(), e.help().context};
  } catch (const framekit::OleException& e) {
    r = {docpresent::InnerCodeOf(e.scode()), ReportText(e.message()), e.scode(), {}, 0};
  } catch (const pel::com::DispatchException& e) {
    std::string text = pel::cp932::FromUtf16(e.description()).value_or(std::string());
    r = {docpresent::InnerCodeOf(e.scode()), ReportText(text), e.scode(), {}, 0};
  } catch (const std::bad_alloc&) {
    r = {kErrorMemory, kRows[kErrorMemory].message, E_OUTOFMEMORY, {}, 0};
  } catch (const framekit::Exception& e) {
    if (e.kind() == framekit::Exception::kMemory)
      r = {kErrorMemory, kRows[kErrorMemory].message, E_OUTOFMEMORY, {}, 0};
    else
      r = {docpresent::InnerCodeOf(E_FAIL), {}, E_FAIL, {}, 0};
  } catch (const framekit::ResourceException& e) {
    control_->MarkDead();
    r = {docpresent::kInnerBase + kErrorResources, kRows[kErrorResources].message, kRows[kErrorResources].scode,
         kHelpFile, DWORD(kErrorResources + 0x30000)};
  } catch (const std::exception& e) {
    r = {docpresent::InnerCodeOf(E_FAIL), ReportText(e.what()), E_FAIL, {}, 0};
  } catch (...) {
    r = {docpresent::InnerCodeOf(E_FAIL), {}, E_FAIL, {}, 0};
  }
  Fire(r);
}

void CDocpeekError::Fire(const Report& report) noexcept {
  try {
    BSTR description = docpresent::AllocStringFromSjis(report.description);
    // The event gets a pointer to this string, so an empty one replaces null.
    if (!description) description = docpresent::AllocString(u"");
    BSTR source = docpresent::AllocString(u"Docpeek");
    BSTR helpFile = docpresent::AllocStringFromSjis(report.helpFile);
    VARIANT_BOOL cancelDisplay = VARIANT_TRUE;
    VARIANT args[7];
    args[0].vt = VT_I4;
    args[0].lVal = report.innerCode;
    args[1].vt = VT_BYREF | VT_BSTR;
    args[1].pbstrVal = &description;
    args[2].vt = VT_I4;
    args[2].lVal = report.scode;
    args[3].vt = VT_BSTR;
    args[3].bstrVal = source;
    args[4].vt = VT_BSTR;
    args[4].bstrVal = helpFile;
    args[5].vt = VT_I4;
    args[5].lVal = LONG(report.helpContext);
    args[6].vt = VT_BYREF | VT_BOOL;
    args[6].pboolVal = &cancelDisplay;
    control_->FireEvent(kInnerErrorId, args, 7);
    // Freed after the event, so this is the string the handler left there, which may be a
    // replacement for the one allocated above.
    docpresent::FreeString(description);
    docpresent::FreeString(source);
    docpresent::FreeString(helpFile);
  } catch (...) {
    // A failing handler of the host does not stop the control.
  }
  // Reached after a handler's exception too, so the error state is reset either way.
  docpresent::ResetErrorState();
}

}  // namespace docpeek
