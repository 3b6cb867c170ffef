// Properties kept in a compound file, and the title derived from a summary section.
#include <cstring>
#include <mutex>

#include "com/com.h"
#include "com/propset.h"
#include "internal.h"
#include "win32/codepage.h"

namespace vessel {

const char16_t kPropertyStream[] = u"\x03VesselProperties";

namespace {

// One read-modify-write of a property stream at a time (its storage locks single calls only).
std::mutex g_store;

// In the stream a record is the key, the owner's length in UTF-16 units, the owner, the byte count
// and the bytes, with no padding. An owner of two units with three bytes of data takes 4 + 4 + 4 +
// 4 + 3 = 19 bytes.
struct Record {
  uint32_t key;
  std::u16string owner;
  std::string bytes;
};

// Copies instead of casting, because records of odd length leave later fields unaligned. The
// caller must have checked that four bytes are there.
uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

void Put32(std::string* s, uint32_t v) { s->append(reinterpret_cast<const char*>(&v), 4); }

// Every record of the stream; false when it is damaged (a count past its end).
bool Parse(const std::string& s, std::vector<Record>* out) {
  // Each check compares a length with what remains after `at`, never with a sum that could wrap.
  // An empty stream parses as no records.
  size_t at = 0;
  while (at < s.size()) {
    if (s.size() - at < 8) return false;
    Record r;
    r.key = Get32(s, at);
    uint32_t units = Get32(s, at + 4);
    at += 8;
    // Dividing the remainder by two, rather than doubling the count, keeps a huge count from
    // overflowing.
    if (units > (s.size() - at) / 2) return false;
    r.owner.resize(units);
    std::memcpy(r.owner.data(), s.data() + at, size_t(units) * 2);
    at += size_t(units) * 2;
    if (s.size() - at < 4) return false;
    uint32_t size = Get32(s, at);
    at += 4;
    if (size > s.size() - at) return false;
    r.bytes.assign(s.data() + at, size);
    at += size;
    out->push_back(std::move(r));
  }
  return true;
}

// The records of `storage` (none when it has no property stream yet).
int32_t ReadRecords(IStorage* storage, std::vector<Record>* out) {
  pel::com::ComPtr<IStream> stream;
  HRESULT hr = storage->OpenStream(reinterpret_cast<const WCHAR*>(kPropertyStream), nullptr,
                                   STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.Out());
  // A missing stream is success with an empty list, which lets StoreProperty write the first
  // property of a storage.
  if (hr == STG_E_FILENOTFOUND) return 0;
  if (FAILED(hr)) return hr;
  STATSTG st{};
  if (FAILED(hr = stream->Stat(&st, STATFLAG_NONAME))) return hr;
  if (st.cbSize.QuadPart > uint64_t(kMaxInMemory)) return STG_E_DOCFILECORRUPT;
  std::string bytes(size_t(st.cbSize.QuadPart), '\0');
  ULONG got = 0;
  if (FAILED(hr = stream->Read(bytes.data(), ULONG(bytes.size()), &got))) return hr;
  // A short read and a damaged stream give the same error. StoreProperty returns on it before
  // creating its stream, so unreadable records are not overwritten.
  if (got != bytes.size() || !Parse(bytes, out)) return STG_E_DOCFILECORRUPT;
  return 0;
}

}  // namespace

// The owner is compared exactly, case included, and is empty for the storage's own properties.
// `out` is left untouched when nothing matches.
int32_t LoadProperty(IStorage* storage, std::u16string_view owner, uint32_t key, std::string* out) {
  std::lock_guard<std::mutex> lock(g_store);
  std::vector<Record> records;
  if (int32_t r = ReadRecords(storage, &records); r < 0) return r;
  for (const Record& rec : records)
    if (rec.key == key && rec.owner == owner) {
      *out = rec.bytes;
      return 0;
    }
  return STG_E_FILENOTFOUND;
}

// The lock covers reading, changing and writing back, so two stores cannot each start from the
// same old list and lose the other's change.
int32_t StoreProperty(IStorage* storage, std::u16string_view owner, uint32_t key, std::string_view bytes) {
  std::lock_guard<std::mutex> lock(g_store);
  std::vector<Record> records;
  if (int32_t r = ReadRecords(storage, &records); r < 0) return r;
  bool replaced = false;
  // The loop runs on after a match, so duplicate records for one key and owner all receive the new
  // bytes.
  for (Record& rec : records)
    if (rec.key == key && rec.owner == owner) {
      rec.bytes.assign(bytes);
      replaced = true;
    }
  if (!replaced) records.push_back(Record{key, std::u16string(owner), std::string(bytes)});
  // A new section carries its own title: a title set before it no longer stands.
  if (key == VESSEL_KEY_DOCUMENT_INFO)
    std::erase_if(records, [&](const Record& r) { return r.key == VESSEL_KEY_TITLE && r.owner == owner; });
  // STGM_CREATE below replaces the whole stream, so every kept record is serialized again, in the
  // layout that Parse reads.
  std::string all;
  for (const Record& rec : records) {
    Put32(&all, rec.key);
    Put32(&all, uint32_t(rec.owner.size()));
    all.append(reinterpret_cast<const char*>(rec.owner.data()), rec.owner.size() * 2);
    Put32(&all, uint32_t(rec.bytes.size()));
    all.append(rec.bytes);
  }
  pel::com::ComPtr<IStream> stream;
  HRESULT hr = storage->CreateStream(reinterpret_cast<const WCHAR*>(kPropertyStream),
                                     STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.Out());
  if (FAILED(hr)) return hr;
  ULONG put = 0;
  hr = stream->Write(all.data(), ULONG(all.size()), &put);
  if (FAILED(hr)) return hr;
  return put == all.size() ? 0 : STG_E_WRITEFAULT;
}

// Returns nothing when any step fails or when the section holds no title as a string.
std::optional<std::u16string> SectionTitle(std::string_view section) {
  // The section goes into a property-set stream of a memory storage, read back with the
  // layer's property storage, which knows the code pages and value types.
  pel::com::ComPtr<ILockBytes> bytes;
  pel::com::ComPtr<IStorage> storage;
  if (FAILED(pel::com::CreateMemoryLockBytes(nullptr, 0, bytes.Out())) ||
      FAILED(StgCreateDocfileOnILockBytes(bytes.Get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                          storage.Out())))
    return std::nullopt;
  WCHAR name[32] = {};
  // Open on the property set storage looks the set up under this derived name, so the stream must
  // be created with it.
  FmtIdToPropStgName(&FMTID_SummaryInformation, name);
  {
    // The inner scope releases this stream before the set is opened below; an exclusive stream
    // still held here would make that open fail.
    pel::com::ComPtr<IStream> stream;
    if (FAILED(storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.Out())))
      return std::nullopt;
    pel::com::PropertySetSection s{FMTID_SummaryInformation,
                                   std::vector<uint8_t>(section.begin(), section.end())};
    if (FAILED(pel::com::WritePropertySetStream(stream.Get(), CLSID_NULL, {s}))) return std::nullopt;
  }
  pel::com::ComPtr<IPropertySetStorage> sets;
  pel::com::ComPtr<IPropertyStorage> props;
  if (FAILED(storage->QueryInterface(IID_IPropertySetStorage, sets.OutVoid())) ||
      FAILED(sets->Open(FMTID_SummaryInformation, STGM_READ | STGM_SHARE_EXCLUSIVE, props.Out())))
    return std::nullopt;
  PROPSPEC wanted{};
  wanted.ulKind = PRSPEC_PROPID;
  wanted.propid = PIDSI_TITLE;
  PROPVARIANT value;
  PropVariantInit(&value);
  std::optional<std::u16string> title;
  // ReadMultiple returns S_FALSE when the property is absent, which SUCCEEDED would accept, so the
  // test is for S_OK.
  if (props->ReadMultiple(1, &wanted, &value) == S_OK) {
    if (value.vt == VT_LPWSTR && value.pwszVal)
      title = std::u16string(reinterpret_cast<const char16_t*>(value.pwszVal));
    else if (value.vt == VT_LPSTR && value.pszVal)
      title = pel::cp932::ToUtf16(value.pszVal);
  }
  // Frees the string held by the value, which is possible now because the title is a copy.
  PropVariantClear(&value);
  return title;
}

}  // namespace vessel
