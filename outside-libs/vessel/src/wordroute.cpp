// Word97 detection and the converter route through docconv.
#include "win32/owned.h"
#include "wordroute.h"

#include <cstring>
#include <string>

#include "win32/codepage.h"

namespace vessel {
namespace {

// docconv's conversion entry.
typedef int32_t (*DocconvConvertProc)(VesselHandle source, VesselHandle destination, const ConvFileKind* sourceKind,
                                      const ConvFileKind* targetKind);

// The record starts zeroed and at most size - 1 units are copied, so the name stays terminated
// even when it is cut.
ConvFileKind Kind(std::u16string_view name, uint16_t major) {
  ConvFileKind k{};
  k.kind = CONV_KIND_FILE;
  k.cls = CONV_CLASS_DOCUMENT;
  std::memcpy(k.name, name.data(), std::min(name.size(), std::size(k.name) - 1) * sizeof(char16_t));
  k.major = major;
  return k;
}

// The scan stops at the end of the array, so a name that fills it without a terminator is still
// compared within bounds.
bool NameIs(const ConvFileKind& k, std::u16string_view name) {
  size_t n = 0;
  while (n < std::size(k.name) && k.name[n]) ++n;
  return std::u16string_view(k.name, n) == name;
}

// Everything a conversion opens, released in any case; the temporary file stays only when
// the conversion handed it on.
struct Conversion {
  // This body runs before the members are destroyed, so both storages are released while the
  // converter is still loaded. They also go before the deletion, because Windows may refuse to
  // delete a file that is still open.
  ~Conversion() {
    if (source != VESSEL_NONE) VesselReleaseStorage(source);
    if (destination != VESSEL_NONE) VesselReleaseStorage(destination);
    if (!tempPath.empty() && !keep) DeleteFileA(tempPath.c_str());
  }
  pel::win32::UniqueLibrary module;  // first: it goes last, after what its code opened
  VesselHandle source = VESSEL_NONE, destination = VESSEL_NONE;
  std::string tempPath;
  bool keep = false;
};

}  // namespace

// Only compound files that detection has not already given a document kind are looked into; any
// failure to open or read counts as "not Word".
std::optional<ConvFileKind> WordRecord(FileObject& file) {
  if (file.Detect().kind != FormatKind::kCompound || file.Detect().document.kind) return std::nullopt;
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(file.path);
  IStorage* storage = nullptr;
  if (!wide || FAILED(StgOpenStorage(reinterpret_cast<const WCHAR*>(wide->c_str()), nullptr,
                                     STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &storage)))
    return std::nullopt;
  IStream* stream = nullptr;
  uint8_t head[4] = {};
  ULONG got = 0;
  // Compound storage requires exclusive sharing for the streams inside it, whatever mode the
  // storage itself was opened with.
  HRESULT hr = storage->OpenStream(reinterpret_cast<const WCHAR*>(u"WordDocument"), nullptr,
                                   STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
  if (SUCCEEDED(hr)) {
    // A stream shorter than four bytes can be read without an error, which is why got is compared
    // as well as hr. The format is stored low byte first: EC A5 C1 00 gives 0xC1 and is accepted.
    hr = stream->Read(head, sizeof head, &got);
    stream->Release();
  }
  storage->Release();
  // The Word signature, then a file format of Word 97 (0xC1) or later.
  if (FAILED(hr) || got != sizeof head || head[0] != 0xEC || head[1] != 0xA5 || (head[2] | head[3] << 8) < 0xC1)
    return std::nullopt;
  return Kind(u"MS Word", 8);
}

// The low four bits of kind are ignored; name and major version must match what WordRecord fills
// in.
bool IsWord(const ConvFileKind& format) {
  return (format.kind & 0xF0) == CONV_KIND_FILE && NameIs(format, u"MS Word") && format.major == 8;
}

ConvFileKind WordTargetForm() { return Kind(u"PL Scrivlet", 8); }

// The stream object is changed only in the last steps, so a failure leaves it as it was, and the
// Conversion destructor cleans up on every return.
int32_t ConvertWord(const std::shared_ptr<FileObject>& file, StreamObject& into) {
  Conversion c;
  c.module.reset(LoadLibraryA("docconv.dll"));
  if (!c.module) return VESSEL_E_NOENGINE;
  auto convert = reinterpret_cast<DocconvConvertProc>(GetProcAddress(c.module.get(), "DOCCONV_Plfc_Convert"));
  if (!convert) return VESSEL_E_NOENGINE;
  std::optional<ConvFileKind> record = WordRecord(*file);
  if (!record) return VESSEL_E_NOFORMAT;
  const ConvFileKind target = WordTargetForm();
  std::optional<std::u16string> source = pel::cp932::ToUtf16(file->path);
  if (!source) return STG_E_INVALIDNAME;
  if (int32_t r = VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(source->c_str()), VESSEL_MODE_READ, &c.source);
      r < 0)
    return r;
  // The temporary name is made exclusively; the document is then written over that file.
  VesselHandle temp = VESSEL_NONE;
  if (int32_t r = VesselCreateTempFile(reinterpret_cast<const WCHAR*>(u"wdcv???.tmp"), 0, &temp); r < 0) return r;
  // The path is taken while the handle is still open. Once it is set, any early return deletes the
  // temporary file; if the lookup fails it stays empty and the check below ends the conversion.
  if (std::shared_ptr<FileObject> t = Handles::Get().Find<FileObject>(temp)) c.tempPath = t->path;
  VesselCloseFile(temp);
  std::optional<std::u16string> tempWide = pel::cp932::ToUtf16(c.tempPath);
  if (c.tempPath.empty() || !tempWide) return STG_E_INVALIDNAME;
  if (int32_t r = VesselCreateStorageFile(reinterpret_cast<const WCHAR*>(tempWide->c_str()), 0, &c.destination); r < 0)
    return r;
  if (int32_t r = convert(c.source, c.destination, &*record, &target); r < 0) return r;
  const VesselHandle written = c.destination;
  // Cleared before the release, so that the destructor does not release the same handle a second
  // time, even if the release reports an error.
  c.destination = VESSEL_NONE;
  if (int32_t r = VesselReleaseStorage(written); r < 0) return r;
  VesselHandle converted = VESSEL_NONE;
  if (int32_t r = VesselOpenFile(VESSEL_NONE, VESSEL_MODE_READ, reinterpret_cast<const WCHAR*>(tempWide->c_str()),
                                 &converted);
      r < 0)
    return r;
  // The object is fetched before its handle is closed; from there on this shared pointer keeps it
  // alive.
  std::shared_ptr<FileObject> document = Handles::Get().Find<FileObject>(converted);
  VesselCloseFile(converted);
  if (!document) return VESSEL_E_HANDLE;
  // Responsibility for deleting the temporary file passes here from the Conversion to the file
  // object. The two flags belong together: with neither set the file would be left to the
  // destructor, which deletes it under the reader.
  document->removeWhenClosed = true;
  c.keep = true;
  into.file = std::move(document);
  into.isText = false;
  into.position = 0;
  return 0;
}

}  // namespace vessel
