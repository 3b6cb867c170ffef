// PDF detection and the converter route through leaftext.
#include "pdfroute.h"

#include <cstring>

#include "leaftext_abi.h"
#include "win32/owned.h"
#include "wordroute.h"
#include "win32/codepage.h"

namespace vessel {
namespace {

// Clears the whole field first, so units after the name are zero, and copies at most one unit less
// than the field holds. A longer name is cut and the terminator stays.
void SetName(ConvFileKind& k, std::u16string_view name) {
  std::memset(k.name, 0, sizeof k.name);
  std::memcpy(k.name, name.data(), std::min(name.size(), std::size(k.name) - 1) * sizeof(char16_t));
}

// The scan stops at the end of the field, so a name that fills it without a terminator is still
// compared correctly.
bool NameIs(const ConvFileKind& k, std::u16string_view name) {
  size_t n = 0;
  while (n < std::size(k.name) && k.name[n]) ++n;
  return std::u16string_view(k.name, n) == name;
}

// A VFK value with the record's fields.
ConvFileKind* NewKind(const ConvFileKind& record) {
  // Returns null when the value cannot be created. The caller owns the result; in ConvertPdf the
  // Conversion destructor frees it.
  void* v = nullptr;
  if (VesselCreateValue(1, VESSEL_VFK, 0, &v) < 0) return nullptr;
  std::memcpy(v, &record, sizeof record);
  return static_cast<ConvFileKind*>(v);
}

// Text that does not convert becomes an empty string, which DocumentInfoEntries treats as no
// value.
std::u16string Wide(std::string_view sjis) { return pel::cp932::ToUtf16(sjis).value_or(u""); }

// A file time as the reader's date text "2001/02/03-04:05:07" in local time.
std::u16string DateText(const FILETIME& utc) {
  FILETIME local{};
  SYSTEMTIME t{};
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t)) return u"";
  char text[64];
  std::snprintf(text, sizeof text, "%04u/%02u/%02u-%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return Wide(text);
}

// Everything a conversion opens, released in any case.
struct Conversion {
  // Runs on every return of ConvertPdf. The streams go before the file handle, and the file is
  // deleted by path only after its handle is closed. The shared pointers in ConvertPdf are
  // declared after the Conversion, so they have already let go of the file object by then.
  ~Conversion() {
    if (source != VESSEL_NONE) VesselCloseStream(source);
    if (destination != VESSEL_NONE) VesselCloseStream(destination);
    if (temp != VESSEL_NONE) VesselCloseFile(temp);
    if (!tempPath.empty()) DeleteFileA(tempPath.c_str());
    VesselFreeValue(pdf);
    VesselFreeValue(text);
  }
  pel::win32::UniqueLibrary module;  // first: it goes last, after what its code opened
  VesselHandle source = VESSEL_NONE, destination = VESSEL_NONE, temp = VESSEL_NONE;
  std::string tempPath;
  ConvFileKind *pdf = nullptr, *text = nullptr;
};

}  // namespace

std::optional<ConvFileKind> PdfRecord(const FileObject& file) {
  std::string head = file.Prefix(8);
  // The eighth byte is the minor version: "%PDF-1.2" gives minor 2, while "%PDF-1.4" or a file
  // shorter than eight bytes gives nothing.
  if (head.size() < 8 || head.compare(0, 7, "%PDF-1.") != 0 || head[7] < '0' || head[7] > '2') return std::nullopt;
  ConvFileKind k{};
  k.kind = CONV_KIND_TEXT;
  k.cls = CONV_CLASS_TEXT;
  SetName(k, u"PDF");
  k.major = 1;
  k.minor = uint16_t(head[7] - '0');
  return k;
}

// The low four bits of kind are ignored. The name must match as well, because the record from
// PdfTextForm is built on the same text kind.
bool IsPdf(const ConvFileKind& format) { return (format.kind & 0xF0) == CONV_KIND_TEXT && NameIs(format, u"PDF"); }

const char* RouteEngineOf(const ConvFileKind& format) {
  if (IsPdf(format)) return "filtertext.dll";
  if (IsWord(format)) return "scrivseek.dll";
  return EngineOf(format);
}

ConvFileKind PdfTextForm() {
  ConvFileKind k{};
  k.kind = CONV_KIND_TEXT | CONV_KIND_TEXT_BIT;
  k.cls = CONV_CLASS_TEXT;
  SetName(k, u"Text");
  k.major = 1;
  // For the text form, minor carries the encoding number and not a version. It agrees with the
  // encoding ConvertPdf sets on its result.
  k.minor = uint16_t(Encoding::kShiftJis);
  return k;
}

// `into` is changed only after the last step that can fail, so a failure code leaves it as it was.
int32_t ConvertPdf(const std::shared_ptr<FileObject>& file, StreamObject& into) {
  Conversion c;
  c.module.reset(LoadLibraryA("leaftext.dll"));
  if (!c.module) return VESSEL_E_NOENGINE;
  auto check = reinterpret_cast<LeaftextCheckProc>(GetProcAddress(c.module.get(), "LEAFTEXT_Plfc_CheckFileKind"));
  auto convert = reinterpret_cast<LeaftextConvertProc>(GetProcAddress(c.module.get(), "LEAFTEXT_Plfc_Convert"));
  if (!check || !convert) return VESSEL_E_NOENGINE;
  // The header is read again here, so a file outside PDF 1.0 to 1.2 is refused before the
  // converter is called.
  std::optional<ConvFileKind> record = PdfRecord(*file);
  if (!record) return VESSEL_E_NOFORMAT;
  ConvFileKind target{};
  target.kind = CONV_KIND_TEXT;
  SetName(target, u"Text");
  c.pdf = NewKind(*record);
  c.text = NewKind(target);
  if (!c.pdf || !c.text) return VESSEL_E_MEMORY;
  auto source = std::make_shared<StreamObject>();
  source->file = file;
  // The converter works on handles, so both stream objects are entered in the handle table; the
  // Conversion closes them.
  c.source = Handles::Get().Add(source);
  if (int32_t r = check(c.source, c.pdf, nullptr, nullptr); r < 0) return r;
  if (int32_t r = VesselCreateTempFile(u"pdft???.tmp", 0, &c.temp); r < 0) return r;
  std::shared_ptr<FileObject> temp = Handles::Get().Find<FileObject>(c.temp);
  if (!temp) return VESSEL_E_HANDLE;
  // The path is kept apart from the object because it is needed after the file handle has been
  // closed.
  c.tempPath = temp->path;
  auto destination = std::make_shared<StreamObject>();
  destination->file = temp;
  c.destination = Handles::Get().Add(destination);
  if (int32_t r = convert(c.source, c.destination, c.pdf, c.text, 0); r < 0) return r;
  // The converter wrote through the handle; the same object is read here. With no holder storage,
  // properties set on it landed in its in-memory map, so they outlive the temporary file.
  std::optional<std::string> text = destination->RawContent();
  if (!text) return destination->RawSize() > kMaxInMemory ? VESSEL_E_TOOLARGE : STG_E_READFAULT;
  into.converted = std::move(*text);
  into.properties = destination->properties;
  into.isText = true;
  into.encoding = Encoding::kShiftJis;
  into.position = 0;
  return 0;
}

std::vector<std::pair<std::u16string, std::u16string>> DocumentInfoEntries(const std::string& block) {
  std::vector<std::pair<std::u16string, std::u16string>> entries;
  // Offsets are 64-bit, so adding 4 to a 32-bit offset taken from the block cannot wrap past the
  // check.
  auto get = [&](uint64_t at, uint32_t* v) {
    if (at + 4 > block.size()) return false;
    std::memcpy(v, block.data() + at, 4);
    return true;
  };
  uint32_t size = 0;
  // The fixed part takes 80 bytes: 8 of header and nine pairs of id and offset at 8 bytes each. A
  // smaller block yields no entries.
  if (!get(0, &size) || size > block.size() || size < 80) return entries;
  const std::pair<uint32_t, std::u16string_view> names[] = {
      {2, u"見出し"}, {4, u"作成者"}, {5, u"キーワード"}, {12, u"作成日時"}, {13, u"前回更新日時"}};
  for (uint64_t i = 0; i < 9; ++i) {
    uint32_t id = 0, offset = 0, type = 0, length = 0;
    // Pair 0 has its id at 8 and its offset at 12, pair 8 at 72 and 76. An offset below 80 would
    // point back into this table, so it is skipped.
    if (!get(8 + i * 8, &id) || !get(12 + i * 8, &offset) || offset == 0 || offset < 80 || !get(offset, &type))
      continue;
    std::u16string_view name;
    for (const auto& [pid, n] : names)
      if (pid == id) name = n;
    if (name.empty()) continue;
    std::u16string value;
    // Type 30 is a byte string whose length counts the terminator. With offset 80 and length 5,
    // the four bytes from 88 are taken, and 93 must not exceed the size.
    if (type == 30 && get(uint64_t(offset) + 4, &length) && length > 0 && uint64_t(offset) + 8 + length <= size) {
      value = Wide(std::string_view(block.data() + offset + 8, length - 1));
    } else if (type == 64) {
      FILETIME f{};
      // A file time of zero counts as not set and gives no entry.
      if (get(uint64_t(offset) + 4, &f.dwLowDateTime) && get(uint64_t(offset) + 8, &f.dwHighDateTime) &&
          (f.dwLowDateTime || f.dwHighDateTime))
        value = DateText(f);
    }
    if (value.empty()) continue;
    entries.emplace_back(std::u16string(1, kVarePropertyMark) + std::u16string(name), value);
  }
  return entries;
}

}  // namespace vessel
