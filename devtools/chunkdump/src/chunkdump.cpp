#include "chunkdump/chunkdump.h"

#include <cstring>

#include "com/owned.h"
#include "storageapi/storage.h"
#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace chunkdump {
namespace {

constexpr char kAsTextKey[] = "SOFTWARE\\Pellucrane\\Common\\FILTERDESK\\AsText";
constexpr char kOptionKey[] = "SOFTWARE\\Pellucrane\\Common\\FILTERDESK\\OPTION";

std::string SetName(const GUID& g) {
  if (g == FMTID_SummaryInformation) return "summary";
  if (g == FMTID_Storage) return "storage";
  if (g == FMTID_PellucraneDocument) return "document";
  return pel::com::GuidToString(g);
}

// UTF-8 for the terminal, with the characters a reader cannot see escaped.
std::string Shown(const std::u16string& text) {
  std::string out;
  std::u16string plain;
  auto flush = [&] {
    if (plain.empty()) return;
    std::optional<std::string> sjis = pel::cp932::FromUtf16(plain);
    out += sjis ? pel::cp932::ToUtf8Lossy(*sjis) : "?";
    plain.clear();
  };
  for (char16_t c : text) {
    if (c < 0x20 || c == 0x2029 || c == 0x3000) {
      flush();
      char e[16];
      snprintf(e, sizeof e, "\\u%04X", unsigned(c));
      out += e;
      if (c == 0x2029 || c == u'\n') out += "\n";
    } else {
      plain += c;
    }
  }
  flush();
  return out;
}

std::string Value(const PROPVARIANT* v) {
  char buf[64];
  switch (v->vt) {
    case VT_I4:
      snprintf(buf, sizeof buf, "VT_I4 %ld", long(v->lVal));
      return buf;
    case VT_FILETIME:
      return "VT_FILETIME " + LocalTime(v->filetime);
    case VT_DATE: {
      SYSTEMTIME st{};
      VariantTimeToSystemTime(v->date, &st);
      snprintf(buf, sizeof buf, "VT_DATE %04u/%02u/%02u %02u:%02u:%02u UTC", st.wYear, st.wMonth, st.wDay, st.wHour,
               st.wMinute, st.wSecond);
      return buf;
    }
    default:
      snprintf(buf, sizeof buf, "type %u", unsigned(v->vt));
      return buf;
  }
}

}  // namespace

void SetFilterOptions(const std::vector<std::string>& asText, const std::string& maxSize) {
  if (!asText.empty()) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kAsTextKey);
    pel::win32::UniqueKey key;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, kAsTextKey, key.put()) == ERROR_SUCCESS) {
      for (size_t i = 0; i < asText.size(); ++i) {
        std::string name = std::to_string(i + 1);
        RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(asText[i].c_str()),
                       DWORD(asText[i].size() + 1));
      }
    }
  }
  if (!maxSize.empty()) {
    pel::win32::UniqueKey key;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, kOptionKey, key.put()) == ERROR_SUCCESS)
      RegSetValueExA(key.get(), "FileMaxSize", 0, REG_SZ, reinterpret_cast<const BYTE*>(maxSize.c_str()),
                     DWORD(maxSize.size() + 1));
  }
}

bool ParseAttribute(const std::string& text, std::vector<FULLPROPSPEC>* out) {
  auto add = [out](const GUID& set, PROPID id) { out->push_back({set, {PRSPEC_PROPID, {id}}}); };
  if (text == "contents") {
    add(FMTID_Storage, 19);
    return true;
  }
  size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  std::string set = text.substr(0, slash);
  char* end = nullptr;
  unsigned long id = strtoul(text.c_str() + slash + 1, &end, 0);
  if (!end || *end) return false;
  if (set == "summary")
    add(FMTID_SummaryInformation, PROPID(id));
  else if (set == "storage")
    add(FMTID_Storage, PROPID(id));
  else if (set == "document")
    add(FMTID_PellucraneDocument, PROPID(id));
  else
    return false;
  return true;
}

HRESULT Dump(IFilter* filter, ULONG flags, const std::vector<FULLPROPSPEC>& attributes, bool textOnly,
             const std::string& indent, FILE* out) {
  ULONG outFlags = 0;
  HRESULT hr = filter->Init(flags, ULONG(attributes.size()), attributes.data(), &outFlags);
  if (FAILED(hr)) return hr;
  for (;;) {
    STAT_CHUNK c{};
    hr = filter->GetChunk(&c);
    if (hr == FILTER_E_END_OF_CHUNKS) return S_OK;
    if (FAILED(hr)) return hr;
    std::u16string text;
    pel::com::UniqueTaskMem<PROPVARIANT> value;
    if (c.flags & CHUNK_TEXT) {
      WCHAR buffer[1024];
      for (;;) {
        ULONG n = 1024;
        SCODE r = filter->GetText(&n, buffer);
        if (r != S_OK && r != FILTER_S_LAST_TEXT) break;
        text.append(buffer, n);
        if (r == FILTER_S_LAST_TEXT) break;
      }
    } else if (FAILED(filter->GetValue(value.put()))) {
      value.reset();
    }
    if (textOnly) {
      std::u16string visible;
      for (char16_t ch : text)
        if (ch) visible += ch;
      std::string sjis;
      int n = WideCharToMultiByte(932, 0, visible.data(), int(visible.size()), nullptr, 0, "?", nullptr);
      sjis.resize(size_t(n > 0 ? n : 0));
      if (n > 0) WideCharToMultiByte(932, 0, visible.data(), int(visible.size()), sjis.data(), n, "?", nullptr);
      fwrite(sjis.data(), 1, sjis.size(), out);
    } else {
      fprintf(out, "%schunk %lu: %s flags=%u break=%u locale=0x%lX attribute=%s/", indent.c_str(),
              static_cast<unsigned long>(c.idChunk), (c.flags & CHUNK_TEXT) ? "text" : "value", unsigned(c.flags),
              unsigned(c.breakType), static_cast<unsigned long>(c.locale), SetName(c.attribute.guidPropSet).c_str());
      unsigned long id = c.attribute.psProperty.propid;
      if (c.attribute.psProperty.ulKind == PRSPEC_PROPID)
        fprintf(out, id < 0x10000 ? "%lu\n" : "0x%lX\n", id);
      else
        fprintf(out, "(by name)\n");
      if (c.flags & CHUNK_TEXT)
        fprintf(out, "%s  %s\n", indent.c_str(), Shown(text).c_str());
      else
        fprintf(out, "%s  %s\n", indent.c_str(), value ? Value(value.get()).c_str() : "(no value)");
    }
    if (value) PropVariantClear(value.get());
  }
}

std::string Describe(HRESULT hr) {
  struct {
    HRESULT code;
    const char* name;
  } known[] = {{S_OK, "S_OK"},
               {E_FAIL, "E_FAIL"},
               {E_OUTOFMEMORY, "E_OUTOFMEMORY: no filter"},
               {E_NOINTERFACE, "E_NOINTERFACE"},
               {FILTERDESK_E_NO_TEXT, "no filter takes the file"},
               {FILTERDESK_E_TOO_LARGE, "larger than FileMaxSize"},
               {FILTERDESK_E_CANNOT_LOAD, "the file cannot be loaded"},
               {STORAGE_E_ACCESS_DENIED, "access denied"},
               {STORAGE_E_NET_PATH, "network path not found"},
               {STORAGE_E_ENUMERATION, "enumeration or filter failure"},
               {STORAGE_E_OTHER, "not found or other failure"}};
  char buf[16];
  snprintf(buf, sizeof buf, "0x%08X", unsigned(hr));
  for (const auto& k : known)
    if (k.code == hr) return std::string(buf) + " (" + k.name + ")";
  return buf;
}

std::string LocalTime(const FILETIME& time) {
  FILETIME local{};
  SYSTEMTIME st{};
  FileTimeToLocalFileTime(&time, &local);
  FileTimeToSystemTime(&local, &st);
  char buf[64];
  snprintf(buf, sizeof buf, "%04u/%02u/%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
           st.wSecond);
  return buf;
}

}  // namespace chunkdump
