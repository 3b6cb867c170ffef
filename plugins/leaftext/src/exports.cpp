// leaftext's converter trio over vessel streams; every export runs inside one module-wide lock.
#include <cstring>
#include <mutex>

#include "leaftext/leaftext.h"
#include "leaftext_extract.h"
#include "win32/codepage.h"
#include "win32/exports.h"
#include "win32/filesystem.h"
#include "win32/path.h"
#include "win32/windows.h"

using namespace leaftext;

namespace {

// Lets a host check a PDF stream, ask for the supported kinds and convert a PDF to text. The check
// tests the first bytes, then scans the stream through an adapter for the title. A conversion
// copies the source stream into a temporary file, has the PDF library read that file by name,
// writes text and document information to the destination, and deletes the file. One mutex is held
// for the whole of each export, so the helpers take no lock themselves.
std::mutex g_lock;

// Lets the trailer scan read a vessel stream. It borrows the handle and does not close it;
// negative vessel results pass through unchanged, which the scan treats as read failures.
struct StreamSource : ByteSource {
  explicit StreamSource(VesselHandle s) : stream(s) {}
  int64_t Size() override {
    int64_t end = 0;
    int32_t r = VesselSeek(stream, VESSEL_SEEK_END, 0, &end);
    return r < 0 ? r : end;
  }
  int64_t ReadAt(int64_t offset, char* buffer, size_t count) override {
    uint32_t got = 0;
    int32_t r = VesselRead(stream, 0, buffer, uint32_t(count), offset, &got);
    return r < 0 ? r : int64_t(got);
  }
  VesselHandle stream;
};

bool NameIs(const ConvFileKind& k, std::u16string_view name) {
  // The length is bounded by the array, so a name that fills it without a terminator is still
  // compared correctly.
  size_t n = 0;
  while (n < std::size(k.name) && k.name[n]) ++n;
  return std::u16string_view(k.name, n) == name;
}

void SetName(ConvFileKind& k, std::u16string_view name) {
  // Clearing the whole field first leaves nothing of a longer earlier name. The new name's length
  // is not checked, so it must fit the array, as "PDF" and "Text" are meant to.
  std::memset(k.name, 0, sizeof k.name);
  std::memcpy(k.name, name.data(), name.size() * sizeof(char16_t));
}

struct KindRow {
  std::u16string_view name;
  uint16_t major, minor;
};
constexpr KindRow kSource{u"PDF", 1, 2};
constexpr KindRow kTarget{u"Text", 0, 0};

// Of the low byte of kind only the upper four bits are compared, so a value that differs in the
// lower four still matches. A null kind does not match.
bool Matches(const ConvFileKind* k, const KindRow& row) {
  return k && (k->kind & 0xF0) == CONV_KIND_TEXT && k->cls == CONV_CLASS_TEXT && NameIs(*k, row.name) &&
         k->major == row.major && k->minor == row.minor;
}

int32_t NewKind(const KindRow& row, ConvFileKind** out) {
  void* v = nullptr;
  if (int32_t r = VesselCreateValue(1, VESSEL_VFK, 0, &v); r < 0) return r;
  auto* k = static_cast<ConvFileKind*>(v);
  k->kind = CONV_KIND_TEXT;
  k->cls = CONV_CLASS_TEXT;
  SetName(*k, row.name);
  k->major = row.major;
  k->minor = row.minor;
  *out = k;
  return 0;
}

// On success the caller owns the list. `out` is written only once both the list and its item
// exist, so a failure leaves it as it was.
int32_t NewListOf(const KindRow& row, VesselList** out) {
  void* list = nullptr;
  if (int32_t r = VesselCreateValue(1, VESSEL_LST, 1, &list); r < 0) return r;
  ConvFileKind* k = nullptr;
  if (int32_t r = NewKind(row, &k); r < 0) {
    VesselFreeValue(list);
    return r;
  }
  VesselListItems(static_cast<VesselList*>(list))[0] = k;
  *out = static_cast<VesselList*>(list);
  return 0;
}

// The text and information of the PDF at `path` (the system's form) into `destination`.
int32_t Extract(VesselHandle destination, const std::u16string& path) {
  std::optional<std::string> ansi = pel::cp932::FromUtf16(path);
  if (!ansi || ansi->size() > 256) return LEAFTEXT_E_PDF_LIBRARY;
  // The PDF library opens the file itself, by its Linux name.
  std::optional<std::string> linux = pel::win32::fs::OutsidePath(*ansi);
  if (!linux) return LEAFTEXT_E_PDF_LIBRARY;
  Options options = ReadOptions();
  DocumentInfo info;
  int32_t r = ExtractPdfText(
      *linux, options,
      [&](std::string_view bytes) {
        // A false return tells the extraction that the write failed, and its negative result then
        // ends this function before any property is stored.
        uint32_t written = 0;
        return VesselWrite(destination, VESSEL_AT_CURRENT, bytes.data(), uint32_t(bytes.size()), 0, &written) >= 0;
      },
      &info);
  if (r < 0) return r;
  // The block has to be built after the extraction, which is what fills `info`.
  std::string block = BuildSummaryBlock(info, options.extractTitle != 0);
  void* key = nullptr;
  if (VesselCreateValue(1, VESSEL_VII, 0, &key) < 0) return VESSEL_E_MEMORY;
  *static_cast<uint32_t*>(key) = VESSEL_KEY_DOCUMENT_INFO;
  r = VesselSetProperty(destination, 0x10000, key, block.data(), uint32_t(block.size()));
  VesselFreeValue(key);
  return r < 0 ? r : 0;
}

}  // namespace

extern "C" PEL_EXPORT int32_t LEAFTEXT_Plfc_CheckFileKind(VesselHandle stream, ConvFileKind* kind,
                                                          ConvFileKind** outKind, void** title) {
  std::lock_guard<std::mutex> lock(g_lock);
  // Both outputs are cleared before anything can fail, so an early return leaves them null.
  if (outKind) *outKind = nullptr;
  if (title) *title = nullptr;
  char head[8];
  uint32_t got = 0;
  int32_t r = VesselRead(stream, VESSEL_AT_CURRENT, head, sizeof head, 0, &got);
  if (r < 0) return r;
  // Passing `got` makes a stream with fewer than eight bytes fail the header test instead of
  // comparing unread bytes.
  if (!IsAcceptedHeader(std::string_view(head, got))) return LEAFTEXT_E_NOT_PDF;
  if (kind) {
    SetName(*kind, kSource.name);
    kind->major = kSource.major;
    kind->minor = kSource.minor;
    // *outKind is the caller's own object with one more reference, not a copy, and is set only if
    // that reference was obtained.
    if (outKind && VesselAddRef(kind) == 0) *outKind = kind;
  }
  StreamSource source(stream);
  TrailerScan scan = ScanPdfTrailer(source, LEAFTEXT_E_NOT_PDF);
  if (scan.result == 0 && !scan.encrypted && title) {
    std::optional<std::u16string> wide = pel::cp932::ToUtf16(UnescapePdfString(scan.title));
    // Text that cannot be decoded gives an empty title value while the result stays 0; longer
    // titles are cut to 256 UTF-16 units.
    std::u16string text = wide ? wide->substr(0, 256) : std::u16string();
    void* value = nullptr;
    if (VesselCreateValue(1, VESSEL_STR, uint32_t(text.size()), &value) == 0) {
      std::memcpy(value, text.data(), text.size() * sizeof(char16_t));
      *title = value;
    }
  }
  // The header read and the size query move the stream's position, so it is put back to the start
  // for the next reader.
  VesselSeek(stream, VESSEL_SEEK_SET, 0, nullptr);
  return scan.result;
}

extern "C" PEL_EXPORT int32_t LEAFTEXT_Plfc_GetSupportedConvert(VesselList** sources, VesselList** targets) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!sources || !targets) return VESSEL_E_ARGUMENT;
  *sources = *targets = nullptr;
  int32_t r = NewListOf(kSource, sources);
  if (r == 0) r = NewListOf(kTarget, targets);
  // The caller gets both lists or neither: if the second cannot be made, the first is given back
  // too.
  if (r < 0) {
    VesselFreeValue(*sources);
    VesselFreeValue(*targets);
    *sources = *targets = nullptr;
  }
  return r;
}

extern "C" PEL_EXPORT int32_t LEAFTEXT_Plfc_Convert(VesselHandle source, VesselHandle destination,
                                                    const ConvFileKind* sourceKind, const ConvFileKind* targetKind,
                                                    uint32_t) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!Matches(sourceKind, kSource) || !Matches(targetKind, kTarget)) return LEAFTEXT_E_CONVERT;
  // The PDF library reads a file: the source is copied into a temporary one.
  VesselHandle file = VESSEL_NONE;
  if (VesselCreateTempFile(u"pdfc???.tmp", 0x200, &file) < 0) return LEAFTEXT_E_CONVERT;
  void* path = nullptr;
  int32_t r = VesselFilePath(file, 0x100000, 0x10000001, &path);
  // The name is copied because it is needed for the extraction and the deletion, independently of
  // the value in `path`, which is freed at the end.
  std::u16string name = r == 0 ? std::u16string(static_cast<char16_t*>(path)) : std::u16string();
  VesselHandle bound = VESSEL_NONE;
  if (r == 0) r = VesselBindStream(source, 0x80A, file, &bound);
  VesselCloseFile(file);
  if (r == 0) r = VesselCopyStream(bound, 0, -1, 0);
  // The bound stream is closed whether or not the copy worked, and before Extract, where the PDF
  // library opens the same file by name.
  if (bound != VESSEL_NONE) VesselCloseStream(bound);
  if (r == 0) r = Extract(destination, name);
  // Deletion is attempted after a failed step too; only a file whose name was never obtained is
  // left out.
  if (!name.empty()) {
    int32_t d = VesselDeleteFile(-1, 0, reinterpret_cast<const WCHAR*>(name.c_str()));
    // An earlier error is kept, but a failed deletion alone turns a finished conversion into a
    // failure.
    if (r == 0 && d < 0) r = d;
  }
  VesselFreeValue(path);
  // Inner results are folded into one code: a damaged PDF gives LEAFTEXT_E_PDF_LIBRARY in Extract,
  // yet the host sees LEAFTEXT_E_CONVERT.
  return r == 0 ? 0 : LEAFTEXT_E_CONVERT;
}

PEL_EXPORT_TABLE({"LEAFTEXT_Plfc_Convert", 10, PEL_EXPORT_FN(LEAFTEXT_Plfc_Convert)},
                 {"LEAFTEXT_Plfc_GetSupportedConvert", 11, PEL_EXPORT_FN(LEAFTEXT_Plfc_GetSupportedConvert)},
                 {"LEAFTEXT_Plfc_CheckFileKind", 12, PEL_EXPORT_FN(LEAFTEXT_Plfc_CheckFileKind)})
