#include "ovpol/objectft.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "ovkit/backingstore.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "ovkit/pool.h"
#include "ovkit/version.h"
#include "poltrace.h"
#include "win32/codepage.h"

namespace orvane {

// Roles. The names of the roles that other layers define are fragments of their own here,
// registered by those layers' catalogues.

namespace {

constinit LocString gRole3019(kEngineModule, 3019, "language");
constinit LocString gRole3020(kEngineModule, 3020, "core lexicon");
constinit LocString gRole3021(kEngineModule, 3021, "local lexicon");
constinit LocString gRole3022(kEngineModule, 3022, "morpher");
constinit LocString gRole3023(kEngineModule, 3023, "japanese dictionary for morphological analysis");
constinit LocString gRole4004(kEngineModule, 4004, "term universe");
constinit LocString gRole8087(kEngineModule, 8087, "statistics");
constinit LocString gRole8088(kEngineModule, 8088, "training statistics");
constinit LocString gRole8089(kEngineModule, 8089, "postings");
constinit LocString gRole8090(kEngineModule, 8090, "field postings");
constinit LocString gRole8091(kEngineModule, 8091, "subdocs");
constinit LocString gRole8092(kEngineModule, 8092, "database info");
constinit LocString gRole8093(kEngineModule, 8093, "merge postings");

}  // namespace

constinit const ObjectRole LanguageRole{0, &gRole3019};
constinit const ObjectRole CoreLexiconRole{1, &gRole3020};
constinit const ObjectRole LocalLexiconRole{2, &gRole3021};
constinit const ObjectRole MorpherRole{3, &gRole3022};
constinit const ObjectRole TermUniverseRole{4, &gRole4004};
constinit const ObjectRole StatisticsRole{5, &gRole8087};
constinit const ObjectRole TrainingStatisticsRole{6, &gRole8088};
constinit const ObjectRole PostingsRole{7, &gRole8089};
constinit const ObjectRole SubdocsRole{8, &gRole8091};
constinit const ObjectRole DatabaseInfoRole{9, &gRole8092};
constinit const ObjectRole MergePostingsRole{10, &gRole8093};
constinit const ObjectRole FieldPostingsRole{18, &gRole8090};
constinit const ObjectRole JapaneseDictionaryRole{99, &gRole3023};
constinit const ObjectRole IllegalObjectRole{-1, &Msg2015};
constinit const ObjectRole UnknownObjectRole{-2, &Msg2016};

namespace {

TraceModule& TableModule() {
  static TraceModule module("OBJECTFT");
  return module;
}
const bool kTableModuleReady = (TableModule(), true);

BlockPool& TablePool() {
  static BlockPool& pool = NewPool("ObjectFileTable");
  return pool;
}
BlockPool& IteratorPool() {
  static BlockPool& pool = NewPool("ObjectRole_Iterator");
  return pool;
}

constexpr size_t kObjectIndexAt = offsetof(ObjectSymbol, objectIndex);

int32_t Word(const void* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

int CompareRoles(const void* a, const void* b) { return ThreeWay(Word(a), Word(b)); }

const char* RoleName(const ObjectRole& role) { return role.name && role.name->text() ? role.name->text() : ""; }

using pel::cp932::IsLeadByte;

// A component of dots and blanks only can name "." or ".." once trailing dots and blanks are
// dropped, as they are on drive paths.
bool IsDotComponent(const char* begin, const char* end) {
  if (begin == end) return false;
  for (const char* p = begin; p < end; ++p)
    if (*p != '.' && *p != ' ') return false;
  return true;
}

[[noreturn]] void RaiseBadObjectName(const char* name) {
  errno = EINVAL;
  ORV_RAISE(FileException, name ? name : "", "Object file name is not relative to the database folder");
}

int32_t SymbolCountOf(ObjectFileTable& table) { return static_cast<BTreeMemory&>(table).Map().Count(); }

// The symbol count of a table being opened, before the role map and the records are sized by
// it: every symbol is an entry of at least sizeof(ObjectSymbol) bytes in the table's file, so a
// count the file cannot hold is a damaged header's (one made 8 * count overflow).
int32_t CheckedSymbolCount(ObjectFileTable& table, BackingStore* store) {
  const int32_t count = SymbolCountOf(table);
  if (count > store->StoredLength() / static_cast<int32_t>(sizeof(ObjectSymbol))) {
    errno = 0;
    ORV_RAISE(FileException, store->FileName(), "Damaged object file table");
  }
  return count;
}

}  // namespace

// Object file names

bool ObjectFileTable::IsObjectFileName(const char* fileName) {
  if (!fileName || !*fileName || *fileName == '/' || *fileName == '\\') return false;
  const char* component = fileName;
  for (const char* p = fileName;; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == ':') return false;
    if (c == '\0' || c == '/' || c == '\\') {
      if (IsDotComponent(component, p)) return false;
      if (c == '\0') return true;
      component = p + 1;
    } else if (IsLeadByte(c) && p[1] != '\0') {
      ++p;  // a trail byte is never a separator
    }
  }
}

// Supports

void* ObjectFileSupport::LoadObject(ObjectFileTable* table, ObjectRecord* record, ObjectSymbol* symbol,
                                    const Path* objectPath, int modifiable, const CreationStamp** stampOut) {
  ORV_POL_GOAL("ObjectFileSupport", "LoadObject");
  record->file = table->OpenFile(symbol->file.keyReference, modifiable, objectPath);
  return ReadObject(table, record, symbol, modifiable, stampOut);
}

void* ObjectFileSupport::ReadObject(ObjectFileTable*, ObjectRecord*, ObjectSymbol*, int, const CreationStamp**) {
  return nullptr;
}

void* ObjectFileSupport::FindOpenObject(ObjectFileTable*, const char*, const Path*, ObjectRecord*, ObjectSymbol*, int,
                                        const CreationStamp**) {
  return nullptr;
}

// The role iterator

ObjectRole_Iterator::ObjectRole_Iterator(ObjectFileTable* table, ObjectFileSupport* support, int modifiable,
                                         const ObjectRole& role)
    : table_(table), support_(support), modifiable_(modifiable), role_(role) {
  slot_.Start(&table->RoleMap(), &table->RoleMap().Entries(), &role_.number, nullptr, nullptr);
}

void* ObjectRole_Iterator::operator new(size_t size) { return IteratorPool().Take(size); }
void ObjectRole_Iterator::operator delete(void* block, size_t size) { IteratorPool().Give(block, size); }

bool ObjectRole_Iterator::NextObject(void** object) {
  ORV_POL_GOAL("ObjectRole_Iterator", "NextObject");
  char* entry;
  if (!slot_.Next(&table_->RoleMap(), &table_->RoleMap().Entries(), &entry)) return false;
  char* symbol = table_->FindByReference(Word(entry + 4), 0);
  ObjectRecord* record = symbol ? table_->RecordAt(Word(symbol + kObjectIndexAt)) : nullptr;
  *object = table_->FindObjectInfo(record, reinterpret_cast<ObjectSymbol*>(symbol), support_, modifiable_, role_);
  return true;
}

// The table

void* ObjectFileTable::operator new(size_t size) { return TablePool().Take(size); }
void ObjectFileTable::operator delete(void* block, size_t size) { TablePool().Give(block, size); }

ObjectFileTable::ObjectFileTable(LRUCache* lru, int32_t pageSize, OSFile* file, int ownsFile, const Path* objectPath,
                                 int32_t symbolSize, ChangeNotifier* notifier)
    : FileTable(lru, pageSize, file, symbolSize, notifier),
      roleMap_(4, 4, IdentityAccessor, CompareRoles, 1, 0, nullptr, 0, 128),
      records_(16, 16, static_cast<int32_t>(sizeof(ObjectRecord))),
      objectPath_(objectPath),
      file_(file),
      ownsFile_(ownsFile) {
  if (symbolSize < static_cast<int32_t>(sizeof(ObjectSymbol)))
    InvalidArgumentError("(symbolSize >= 28)", "ObjectFileTable::ObjectFileTable");
}

ObjectFileTable::ObjectFileTable(LRUCache* lru, OSFile* file, int ownsFile, const Path* objectPath,
                                 ChangeNotifier* notifier)
    : FileTable(lru, file, notifier),
      roleMap_(4, 4, IdentityAccessor, CompareRoles, 1, 0, nullptr, 8 * CheckedSymbolCount(*this, store_), 128),
      records_(SymbolCountOf(*this) > 0 ? SymbolCountOf(*this) : 1, 16, static_cast<int32_t>(sizeof(ObjectRecord))),
      objectPath_(objectPath),
      file_(file),
      ownsFile_(ownsFile) {
  ORV_POL_GOAL("ObjectFileTable", "ObjectFileTable");
  ORV_POL_SUBGOAL0(Msg2007);
  if (map_.EntrySize() < static_cast<int32_t>(sizeof(ObjectSymbol))) RaiseDamagedTable("Damaged object file table");
  uint32_t key = static_cast<uint32_t>(store_->RetrieveInt());
  if (Version::CheckVersion(key, kTag) != kVersion)
    ::orvane::RaiseAt<UnhandledVersionNumber>("objectft", "364", " in ObjectFileTable", file->Name());
  roleMap_.ReadFrom(*store_);
  if (roleMap_.KeySize() != 4 || roleMap_.EntrySize() != 8) RaiseDamagedTable("Damaged object file table");
  int32_t count = SymbolCountOf(*this);
  if (count > 0) {
    records_.EnsureElement(count - 1);
    std::memset(records_.Base(), 0, static_cast<size_t>(records_.Size()));
  }
}

ObjectFileTable::~ObjectFileTable() {
  ReleaseObjects();
  if (ownsFile_ && file_) delete file_;
}

ObjectRecord* ObjectFileTable::RecordAt(int32_t index) {
  if (index < 0 || index >= records_.Count()) return nullptr;
  return reinterpret_cast<ObjectRecord*>(records_.Base() + static_cast<size_t>(index) * sizeof(ObjectRecord));
}

void ObjectFileTable::ReleaseRecord(int32_t index) {
  ObjectRecord* record = RecordAt(index);
  if (!record) return;
  ObjectRecord r = *record;
  *record = ObjectRecord{};
  if (r.support && r.object) {
    try {
      r.support->ReleaseObject(r.object);
    } catch (...) {
      // Reported when it was raised; the other objects are still released.
    }
  }
  delete r.file;
}

void ObjectFileTable::ReleaseObjects() {
  // In the order of the files' names, then whatever records no symbol leads to.
  std::vector<int32_t> indexes;
  try {
    std::unique_ptr<MapCursor> cursor(CreateCursor());
    char* slot;
    while (cursor->Next(&slot)) indexes.push_back(Word(slot + kObjectIndexAt));
  } catch (...) {
    // A table whose pages cannot be read still releases every record below.
  }
  for (int32_t index : indexes) ReleaseRecord(index);
  for (int32_t index = 0; index < records_.Count(); ++index) ReleaseRecord(index);
}

uint32_t ObjectFileTable::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

void ObjectFileTable::InitializeSymbol(char* symbol) {
  ORV_POL_GOAL("ObjectFileTable", "InitializeSymbol");
  FileTable::InitializeSymbol(symbol);
  int32_t none = -1;
  std::memcpy(symbol + kObjectIndexAt, &none, 4);
}

void ObjectFileTable::Clear() {
  ORV_POL_GOAL("ObjectFileTable", "Clear");
  // The dropped records' objects and files are released, not left behind.
  ReleaseObjects();
  if (!readOnly_) AtomCache::Clear();
  roleMap_.Clear();
  records_.Grow(-records_.Size());
}

void ObjectFileTable::SaveIn(int restart) {
  ORV_POL_GOAL("ObjectFileTable", "Save");
  ORV_POL_SUBGOAL0(Msg2008);
  if (std::ostream* out = TableModule()->Stream(WriteMode))
    *out << "OFT>> Objects: " << SymbolCountOf(*this) << "\tBT misses: " << map_.PageReads()
         << "\tMC misses: " << PageReads() << '\n';
  if (readOnly_) return;
  std::vector<ObjectSymbol> symbols;
  {
    std::unique_ptr<MapCursor> cursor(CreateCursor());
    char* slot;
    while (cursor->Next(&slot)) {
      ObjectSymbol s;
      std::memcpy(&s, slot, sizeof s);
      symbols.push_back(s);
    }
  }
  for (ObjectSymbol& s : symbols) {
    ObjectRecord* record = RecordAt(s.objectIndex);
    if (!record || !record->support) continue;
    // The support writes a new stamp and file word into the copy; they go back to the slot.
    record->support->SaveObject(record->object, &s.file.stamp);
    if (char* slot = AtomCache::FindByReference(s.file.keyReference, 1))
      std::memcpy(slot + offsetof(FileSymbol, stamp), &s.file.stamp, sizeof s.file.stamp + 4);
  }
  FileTable::SaveIn(restart);
  store_->StoreInt(static_cast<int32_t>(Version::MakeKey(kTag, kVersion)));
  roleMap_.SaveIn(*store_);
}

ObjectSymbol* ObjectFileTable::RegisterObject(const char* fileName, const CreationStamp* stamp, const ObjectRole& role,
                                              void* object, OSFile* file, ObjectFileSupport* support,
                                              int32_t fileWord) {
  ORV_POL_GOAL("ObjectFileTable", "RegisterObject");
  ORV_POL_SUBGOAL0(Msg2009);
  if (!IsObjectFileName(fileName)) RaiseBadObjectName(fileName);
  FileSymbol* registered = RegisterFileName(fileName, stamp, fileWord);
  ObjectSymbol s;
  std::memcpy(&s, reinterpret_cast<const char*>(registered), sizeof s);
  if (!RecordAt(s.objectIndex)) {
    s.objectIndex = records_.Count();
    ObjectRecord empty{};
    records_.PushElement(&empty);
    char* slot = AtomCache::FindByReference(s.file.keyReference, 1);
    if (!slot) FatalError("ObjectFileTable::RegisterObject: a registered file cannot be found again");
    std::memcpy(slot + kObjectIndexAt, &s.objectIndex, 4);
    roleMap_.InsertAt(0, &role.number, &s.file.keyReference);
  }
  *RecordAt(s.objectIndex) = ObjectRecord{object, file, support};
  return reinterpret_cast<ObjectSymbol*>(AtomCache::FindByReference(s.file.keyReference, 0));
}

ObjectRecord* ObjectFileTable::LookupRole(const ObjectRole& role, ObjectSymbol** symbol) {
  ORV_POL_GOAL("ObjectFileTable", "LookupRole");
  *symbol = nullptr;
  char* entry = roleMap_.IndexOf(&role.number, nullptr);
  if (!entry) return nullptr;
  char* slot = AtomCache::FindByReference(Word(entry + 4), 0);
  if (!slot) return nullptr;
  *symbol = reinterpret_cast<ObjectSymbol*>(slot);
  return RecordAt(Word(slot + kObjectIndexAt));
}

bool ObjectFileTable::HasRole(const ObjectRole& role) {
  ORV_POL_GOAL("ObjectFileTable", "HasRole");
  return roleMap_.IndexOf(&role.number, nullptr) != nullptr;
}

void* ObjectFileTable::Loaded(int32_t index, const ObjectSymbol& symbol, void* object, const CreationStamp* stamp,
                              const char* fileName) {
  ObjectRecord* record = RecordAt(index);
  if (!object || !record) return nullptr;
  record->object = object;
  // An entry that records no stamp (a table saved before its files' stamps were kept) has
  // nothing to compare with: the file is taken, and the next save records its stamp.
  if (stamp && symbol.file.RecordsStamp()) {
    try {
      AssertObjectStamp(&symbol.file, *stamp, fileName);
    } catch (...) {
      // No later look-up may be handed the object of a file that failed its check.
      ReleaseRecord(index);
      throw;
    }
  }
  return object;
}

void* ObjectFileTable::FindObjectInfo(ObjectRecord* record, ObjectSymbol* symbol, ObjectFileSupport* support,
                                      int modifiable, const ObjectRole& role) {
  ORV_POL_GOAL("ObjectFileTable", "FindObjectInfo");
  ORV_POL_SUBGOAL1(Msg2011, RoleName(role));
  if (!record || !symbol) return nullptr;
  if (record->object) return record->object;
  if (!support) InvalidArgumentError("(support != NULL)", "ObjectFileTable::FindObjectInfo");
  ObjectSymbol s;
  std::memcpy(&s, reinterpret_cast<const char*>(symbol), sizeof s);
  const char* stored = FileNameOf(s.file.keyReference);
  std::string name = stored ? stored : "";
  if (!IsObjectFileName(name.c_str())) RaiseBadObjectName(name.c_str());
  int32_t index = s.objectIndex;
  delete record->file;  // left by an attempt that gave no object
  record->file = nullptr;
  record->support = support;
  const CreationStamp* stamp = nullptr;
  void* object = support->FindOpenObject(this, name.c_str(), objectPath_, record, &s, modifiable, &stamp);
  if (object) return Loaded(index, s, object, stamp, name.c_str());
  record = RecordAt(index);
  if (!record) return nullptr;
  stamp = nullptr;
  object = support->LoadObject(this, record, &s, objectPath_, modifiable, &stamp);
  return Loaded(index, s, object, stamp, nullptr);
}

void* ObjectFileTable::LookupObject(const ObjectRole& role, ObjectFileSupport* support, int modifiable) {
  ORV_POL_GOAL("ObjectFileTable", "LookupObject");
  ObjectSymbol* symbol;
  ObjectRecord* record = LookupRole(role, &symbol);
  return FindObjectInfo(record, symbol, support, modifiable, role);
}

void* ObjectFileTable::EnsureObject(const ObjectRole& role, ObjectFileSupport* support, int modifiable) {
  ORV_POL_GOAL("ObjectFileTable", "EnsureObject");
  ORV_POL_SUBGOAL1(Msg2010, RoleName(role));
  void* object = LookupObject(role, support, modifiable);
  if (!object) ::orvane::RaiseAt<CouldNotFindObjectException>("objectft", "497");
  return object;
}

void* ObjectFileTable::LoadObject(const ObjectRole& role, ObjectFileSupport* support, int modifiable) {
  ORV_POL_GOAL("ObjectFileTable", "LoadObject");
  ObjectSymbol* symbol;
  ObjectRecord* record = LookupRole(role, &symbol);
  if (!record) return nullptr;
  if (record->object) return record->object;
  if (!support) InvalidArgumentError("(support != NULL)", "ObjectFileTable::LoadObject");
  ObjectSymbol s;
  std::memcpy(&s, reinterpret_cast<const char*>(symbol), sizeof s);
  const char* name = FileNameOf(s.file.keyReference);
  if (!IsObjectFileName(name)) RaiseBadObjectName(name);
  delete record->file;
  record->file = nullptr;
  record->support = support;
  const CreationStamp* stamp = nullptr;
  void* object = support->LoadObject(this, record, &s, objectPath_, modifiable, &stamp);
  return Loaded(s.objectIndex, s, object, stamp, nullptr);
}

ObjectRole_Iterator* ObjectFileTable::StartRoleIteration(const ObjectRole& role, ObjectFileSupport* support,
                                                         int modifiable) {
  ORV_POL_GOAL("ObjectFileTable", "StartRoleIteration");
  return new ObjectRole_Iterator(this, support, modifiable, role);
}

int32_t ObjectFileTable::Extract(int32_t keyReference, int32_t offset, int32_t length, TxBuffer& buffer,
                                 const Path* searchPath) {
  ORV_POL_GOAL("ObjectFileTable", "Extract");
  return FileTable::Extract(keyReference, offset, length, buffer, searchPath ? searchPath : objectPath_);
}

}  // namespace orvane
