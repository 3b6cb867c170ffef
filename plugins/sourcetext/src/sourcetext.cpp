#include "sourcetext/sourcetext.h"

#include <unistd.h>

#include <cstring>
#include <iterator>
#include <new>
#include <optional>

#include "com/owned.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/path.h"
#include "win32/strings.h"
#include "win32/time.h"
#include "win32/windows.h"

namespace sourcetext {
namespace {

// The plain text engine is known by the engine name the format table gives it.
bool IsPlainTextEngine(const ConvFileKind* format) {
  void* name = nullptr;
  if (VesselFormatString(format, "RetrieveSubEngine", &name) < 0) return false;
  std::optional<std::string> narrow = pel::cp932::FromUtf16(static_cast<const char16_t*>(name));
  VesselFreeValue(name);
  return narrow && pel::cp932::LowerAscii(*narrow) == "filtertext.dll";
}

std::string FromWide(std::u16string_view wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(932, 0, reinterpret_cast<const WCHAR*>(wide.data()), int(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(932, 0, reinterpret_cast<const WCHAR*>(wide.data()), int(wide.size()), out.data(), n, nullptr,
                        nullptr);
  return out;
}

// The whole stream: its size first, then one read of that many bytes.
int ReadWholeStream(VesselHandle stream, std::string* text) {
  // Text in another code than Shift-JIS arrives as Shift-JIS.
  VesselAttachConversion(stream, 0, nullptr, nullptr, nullptr, 0);
  int64_t size = 0;
  if (VesselSeek(stream, VESSEL_SEEK_END, 0, &size) < 0 || size < 0) return -1;
  if (size > (int64_t(1) << 30)) return -2;
  std::string bytes;
  try {
    bytes.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    return -2;
  }
  uint32_t read = 0;
  if (size > 0 && (VesselRead(stream, 0, bytes.data(), uint32_t(size), 0, &read) < 0 || read < uint64_t(size)))
    return -1;
  for (size_t at = 0; at < bytes.size();) {
    size_t zero = bytes.find('\0', at);
    text->append(bytes, at, zero == std::string::npos ? std::string::npos : zero - at);
    at = zero == std::string::npos ? bytes.size() : zero + 1;
  }
  return 0;
}

int ReadEngineText(VareFunction entry, VesselHandle* stream, ConvFileKind* chosen, std::string* text) {
  VareParams p{};
  VareStatus status{};
  p.open.mode = VARE_MODE_BODY;
  p.open.streamCount = 1;
  p.open.stream = stream;
  p.open.format = chosen;
  if (entry(VARE_OPEN, &p, &status) < 0) return -1;
  int result = 0;
  for (int guard = 0; guard < 1000000; ++guard) {
    int32_t r = entry(VARE_NEXT_BLOCK, &p, &status);
    if (r == VARE_NO_MORE_BLOCKS) break;
    if (r < 0) {
      result = -1;
      break;
    }
    for (uintptr_t b = 0; b < p.next.bufferCount && p.next.buffers; ++b) {
      TextBlockReader reader(p.next.buffers[b]);
      std::u16string_view name;
      const char16_t* value = nullptr;
      uint16_t count = 0;
      while (reader.Next(&name, &value, &count)) {
        if (name != kVareBodyText && name != kVareBodyTextHalf) continue;
        for (uint16_t i = 0; i < count; ++i) {
          std::u16string_view v(value);
          text->append(FromWide(v));
          value += v.size() + 1;
        }
      }
    }
  }
  entry(VARE_CLOSE, &p, &status);
  return result;
}

}  // namespace

void KeepVesselLoaded() {
  static const HMODULE vessel = LoadLibraryA("vessel.dll");
  (void)vessel;
}

int ReadDocumentText(const std::string& path, std::string* text) {
  text->clear();
  int32_t ready = 0;
  if (VesselReadiness(&ready) < 0 || ready != 1) return -1;
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(path);
  if (!wide) return -1;
  VesselHandle file = VESSEL_NONE, module = VESSEL_NONE, stream = VESSEL_NONE;
  ConvFileKind *format = nullptr, *chosen = nullptr;
  VesselList* list = nullptr;
  VareFunction entry = nullptr;
  int result = -1;
  if (VesselOpenFile(VESSEL_NONE, 4, reinterpret_cast<const WCHAR*>(wide->c_str()), &file) >= 0 &&
      VesselDetectFormat(file, 0, nullptr, &format, 0) >= 0 && VesselLoadEngine(format, "RetrieveSubEngine", &module) >= 0 &&
      VesselResolveEntry(module, "VARE_Function", &entry) >= 0) {
    VareParams p{};
    VareStatus status{};
    p.list.fileFormat = format;
    p.list.formatList = &list;
    if (entry(VARE_LIST_FORMATS, &p, &status) >= 0 &&
        VesselOpenEngineStream(0x130001, file, list, format, &stream, &chosen) >= 0) {
      result = IsPlainTextEngine(format) ? ReadWholeStream(stream, text) : ReadEngineText(entry, &stream, chosen, text);
    } else {
      stream = VESSEL_NONE;
    }
  } else {
    module = module < 0 ? VESSEL_NONE : module;
  }
  if (stream != VESSEL_NONE) VesselCloseStream(stream);
  VesselFreeValue(chosen);
  VesselFreeValue(list);
  if (module != VESSEL_NONE && module >= 0) VesselUnloadEngine(module);
  VesselFreeValue(format);
  if (file != VESSEL_NONE) VesselCloseFile(file);
  if (result != 0) text->clear();
  return result;
}

bool MakePrivateFolder(const std::string& path) {
  namespace fs = pel::win32::fs;
  if (!fs::MakePrivateFolder(path)) return false;
  // One found that others may read or enter is closed to them.
  std::optional<fs::Entry> folder = fs::Look(path);
  if (!folder) return false;
  return (folder->mode & 077) == 0 || fs::SetPermissions(path, 0700);
}

bool IsBlank(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > 32) return false;
  return true;
}

SCODE DeliverText(const std::string& text, size_t* delivered, ULONG* count, WCHAR* buffer, bool* done) {
  ULONG room = count ? *count : 0;
  size_t at = *delivered < text.size() ? *delivered : text.size();
  size_t left = text.size() - at;
  size_t take = left;
  bool last = true;
  if (left > room) {
    last = false;
    take = 0;
    while (take < room) {
      size_t n = pel::cp932::IsLeadByte(static_cast<unsigned char>(text[at + take])) ? 2 : 1;
      if (take + n > room) break;
      take += n;
    }
    if (take == 0) take = room;
  }
  int written = 0;
  if (take > 0 && buffer) {
    written = MultiByteToWideChar(932, 0, text.data() + at, int(take), buffer, int(room));
    if (written < 0) written = 0;
  }
  if (buffer && ULONG(written) < room) buffer[written] = 0;
  if (count) *count = ULONG(written);
  if (last) {
    *done = true;
    return FILTER_S_LAST_TEXT;
  }
  *delivered = at + take;
  return S_OK;
}

FILETIME TimeToFileTime(int64_t seconds) { return pel::win32::UnixTimeToFileTime(seconds); }

PROPVARIANT* NewFileTimeValue(const FILETIME& time) {
  auto* v = static_cast<PROPVARIANT*>(CoTaskMemAlloc(sizeof(PROPVARIANT)));
  if (!v) return nullptr;
  std::memset(v, 0, sizeof *v);
  v->vt = VT_FILETIME;
  v->filetime = time;
  return v;
}

LPOLESTR OleText(const std::string& text) {
  int n = text.empty() ? 0 : MultiByteToWideChar(932, 0, text.data(), int(text.size()), nullptr, 0);
  std::u16string wide(size_t(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(932, 0, text.data(), int(text.size()), reinterpret_cast<WCHAR*>(wide.data()), n);
  return pel::com::CoTaskStrDup(wide.c_str(), wide.size());
}

HRESULT NextProperty(size_t* index, FULLPROPSPEC* property, DWORD* type) {
  struct Row {
    const GUID* set;
    PROPID id;
    DWORD type;
  };
  static const Row rows[] = {
      {&FMTID_Storage, 19, VT_BSTR},           {&FMTID_SummaryInformation, 2, VT_BSTR},
      {&FMTID_SummaryInformation, 4, VT_BSTR}, {&FMTID_SummaryInformation, 8, VT_BSTR},
      {&FMTID_Storage, 15, VT_DATE},           {&FMTID_SummaryInformation, 13, VT_DATE},
  };
  if (!property || !type) return E_POINTER;
  if (*index >= std::size(rows)) return E_FAIL;
  const Row& row = rows[(*index)++];
  property->guidPropSet = *row.set;
  property->psProperty.ulKind = PRSPEC_PROPID;
  property->psProperty.propid = row.id;
  *type = row.type;
  return S_OK;
}

void DescribeChunk(STAT_CHUNK* chunk, ULONG id, bool text, const GUID& set, PROPID property) {
  chunk->idChunk = id;
  chunk->idChunkSource = id;
  chunk->breakType = CHUNK_NO_BREAK;
  chunk->locale = 0x411;
  chunk->flags = text ? CHUNK_TEXT : CHUNK_VALUE;
  chunk->attribute.guidPropSet = set;
  chunk->attribute.psProperty.ulKind = PRSPEC_PROPID;
  chunk->attribute.psProperty.propid = property;
}

HRESULT HandOutLocation(const std::string& scheme, const std::string& path, LPOLESTR* schemeOut, LPOLESTR* hostOut,
                        LPOLESTR* pathOut) {
  pel::com::UniqueTaskMem<OLECHAR> parts[3] = {pel::com::UniqueTaskMem<OLECHAR>(OleText(scheme)),
                                              pel::com::UniqueTaskMem<OLECHAR>(OleText("")),
                                              pel::com::UniqueTaskMem<OLECHAR>(OleText(path))};
  if (!parts[0] || !parts[1] || !parts[2]) return E_OUTOFMEMORY;
  // Each asked part passes to the caller; the others go with the owners.
  LPOLESTR* outs[3] = {schemeOut, hostOut, pathOut};
  for (int i = 0; i < 3; ++i)
    if (outs[i]) *outs[i] = parts[i].release();
  return S_OK;
}


std::string SystemText(LPCOLESTR text) {
  if (!text) return {};
  return FromWide(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
}

}  // namespace sourcetext
