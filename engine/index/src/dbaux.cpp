// The role makers of a database's stored objects, the database policy that opens a database
// through them, and the indexed corpus that owns its place in the object file tables.

#include "index/dbaux.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "corpus/dbinfo.h"
#include "corpus/doccache.h"
#include "corpus/tsspt.h"
#include "index/bldfpost.h"
#include "index/btrstats.h"
#include "index/eltstats.h"
#include "index/mrgstats.h"
#include "index/idfwts.h"
#include "index/ixfldpst.h"
#include "index/termfreq.h"
#include "index/locdbtbl.h"
#include "ixgoals.h"
#include "ovkit/backingstore.h"
#include "ovkit/osfile.h"
#include "ovkit/path.h"
#include "ovkit/version.h"
#include "ovpol/corpusft.h"
#include "ovpol/localovpol.h"
#include "ovpol/policyoptions.h"

namespace orvane {

namespace {

constexpr int32_t kSortPageCount = 16;

int32_t Word(const char* p) {
  int32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

class DBInfoMakerKind : public RoleMaker {
 public:
  using RoleMaker::RoleMaker;
  void* New(ObjectFileTable*, OSFile* file, int) override {
    return new DBInfo(file, 1, 0x100, 1, DBInfo::kBuilderStoreFlags);
  }
  void* Read(ObjectFileTable*, ObjectRecord* record, ObjectSymbol*, int modifiable) override {
    return new DBInfo(modifiable, record->file);
  }
  uint32_t VersionKeyOf(void*) override { return DBInfo::DBInfoKey(); }
  const CreationStamp* StampOf(void* object) override {
    return &static_cast<BackingStore*>(static_cast<DBInfo*>(object))->creationStamp;
  }
  void Save(void* object) override {
    auto* info = static_cast<DBInfo*>(object);
    if (info->IsWritable()) info->SaveIn();
  }
  void Delete(void* object) override { delete static_cast<DBInfo*>(object); }
};

class SubdocMakerKind : public RoleMaker {
 public:
  SubdocMakerKind(DatabaseRolePolicy* policy, int32_t elementSize) : RoleMaker(policy), elementSize_(elementSize) {}
  void* New(ObjectFileTable*, OSFile* file, int) override {
    return new DocumentCache(policy_->PageCache(), policy_->PageSize(), file, elementSize_);
  }
  void* Read(ObjectFileTable*, ObjectRecord* record, ObjectSymbol*, int modifiable) override {
    return new DocumentCache(policy_->PageCache(), record->file, modifiable);
  }
  uint32_t VersionKeyOf(void*) override { return Version::MakeKey(DocumentCache::kTag, DocumentCache::kVersion); }
  const CreationStamp* StampOf(void* object) override {
    return &static_cast<DocumentCache*>(object)->Elements().Store()->creationStamp;
  }
  void Save(void* object) override {
    auto* cache = static_cast<DocumentCache*>(object);
    if (cache->Modifiable()) cache->SaveIn(1);
  }
  void Delete(void* object) override { delete static_cast<DocumentCache*>(object); }

 private:
  int32_t elementSize_;
};

class PostingsMakerKind : public RoleMaker {
 public:
  PostingsMakerKind(DatabaseRolePolicy* policy, int32_t alignment, int profile)
      : RoleMaker(policy), alignment_(alignment), profile_(profile) {}
  void* New(ObjectFileTable*, OSFile* file, int) override {
    if (profile_)
      return static_cast<PostingsStore*>(
          new IDFProfileWeights(policy_->PageCache(), policy_->PageSize(), file, 8, alignment_ < 8 ? 8 : alignment_));
    return static_cast<PostingsStore*>(new IDFWeights(policy_->PageCache(), policy_->PageSize(), file, 4, alignment_));
  }
  void* Read(ObjectFileTable*, ObjectRecord* record, ObjectSymbol* symbol, int) override {
    PostingsStore* postings;
    if (Version::MatchesKey(static_cast<uint32_t>(symbol->file.fileWord), IDFProfileWeights::kTag))
      postings = new IDFProfileWeights(policy_->PageCache(), record->file);
    else
      postings = new IDFWeights(policy_->PageCache(), record->file);
    return postings;
  }
  uint32_t VersionKeyOf(void* object) override {
    return dynamic_cast<IDFWeights*>(static_cast<PostingsStore*>(object))->VersionKey();
  }
  const CreationStamp* StampOf(void* object) override {
    auto* weights = dynamic_cast<IDFWeights*>(static_cast<PostingsStore*>(object));
    return weights ? &weights->Store()->creationStamp : nullptr;
  }
  void Save(void* object) override { dynamic_cast<IDFWeights*>(static_cast<PostingsStore*>(object))->SaveIn(1); }
  void Delete(void* object) override { delete static_cast<PostingsStore*>(object); }

 private:
  int32_t alignment_;
  int32_t profile_;
};

class FieldPostingsMakerKind : public RoleMaker {
 public:
  using RoleMaker::RoleMaker;
  void* New(ObjectFileTable*, OSFile* file, int) override {
    return static_cast<FieldPostings*>(
        new BuildFieldPostings(policy_->PageCache(), policy_->PageSize(), file, kSortPageCount));
  }
  void* Read(ObjectFileTable*, ObjectRecord* record, ObjectSymbol*, int modifiable) override {
    FieldPostings* postings;
    if (!modifiable)
      postings = new IndexedFieldPostings(policy_->PageCache(), record->file, 0);
    else
      postings = new BuildFieldPostings(policy_->PageCache(), record->file, policy_->PageSize(), kSortPageCount);
    return postings;
  }
  uint32_t VersionKeyOf(void* object) override { return Indexed(object)->VersionKey(); }
  const CreationStamp* StampOf(void* object) override { return &Indexed(object)->Store()->creationStamp; }
  void Save(void* object) override {
    IndexedFieldPostings* postings = Indexed(object);
    if (postings->Writable()) postings->Save();
  }
  void Delete(void* object) override { delete static_cast<FieldPostings*>(object); }

 private:
  static IndexedFieldPostings* Indexed(void* object) {
    return static_cast<IndexedFieldPostings*>(static_cast<FieldPostings*>(object));
  }
};

// Statistics over the subdocuments, postings and training statistics of the same table.
class StatisticsMakerKind : public RoleMaker {
 public:
  StatisticsMakerKind(DatabaseRolePolicy* policy, const ObjectRole& subdocs, const ObjectRole& postings,
                  const ObjectRole& training, RoleMaker* trainingMaker)
      : RoleMaker(policy), subdocs_(subdocs), postings_(postings), training_(training), trainingMaker_(trainingMaker) {}

  void* New(ObjectFileTable* table, OSFile* file, int) override {
    Parts parts = LookUp(table, 1);
    return static_cast<IDFStatistics*>(new EltStatistics(policy_->PageCache(), policy_->PageSize(), file, nullptr,
                                                         nullptr, parts.postings, parts.training));
  }
  void* Read(ObjectFileTable* table, ObjectRecord* record, ObjectSymbol* symbol, int modifiable) override {
    // The look-ups may load other records: the record is found again by its index after them.
    int32_t index = symbol->objectIndex;
    Parts parts = LookUp(table, modifiable);
    ObjectRecord* own = table->RecordAt(index);
    OSFile* file = own ? own->file : record->file;
    IDFStatistics* statistics;
    if (Version::MatchesKey(static_cast<uint32_t>(symbol->file.fileWord), BTreeStatistics::kTag))
      statistics = new BTreeStatistics(policy_->PageCache(), file, nullptr, nullptr, parts.postings, parts.training);
    else if (Version::MatchesKey(static_cast<uint32_t>(symbol->file.fileWord), MergeStatistics::kTag))
      statistics = new MergeStatistics(policy_->PageCache(), file, nullptr, nullptr);
    else
      statistics = new EltStatistics(policy_->PageCache(), file, nullptr, nullptr, parts.postings, parts.training);
    return statistics;
  }
  uint32_t VersionKeyOf(void* object) override { return static_cast<IDFStatistics*>(object)->VersionKey(); }
  const CreationStamp* StampOf(void* object) override {
    auto* statistics = static_cast<IDFStatistics*>(object);
    if (auto* dense = dynamic_cast<EltStatistics*>(statistics)) return &dense->Cache().Store()->creationStamp;
    if (auto* mapped = dynamic_cast<BTreeStatistics*>(statistics)) return &mapped->Map().Store()->creationStamp;
    return nullptr;
  }
  void Save(void* object) override {
    auto* statistics = static_cast<IDFStatistics*>(object);
    if (statistics->IsWritable()) statistics->SaveIn(1);
  }
  void Delete(void* object) override { delete static_cast<IDFStatistics*>(object); }

 private:
  struct Parts {
    IDFStatistics* training = nullptr;
    PostingsStore* postings = nullptr;
  };
  Parts LookUp(ObjectFileTable* table, int mode) {
    Parts parts;
    if (trainingMaker_) parts.training = static_cast<IDFStatistics*>(table->LookupObject(training_, trainingMaker_, mode));
    if (subdocs_.number >= 0) table->LookupObject(subdocs_, policy_->SubdocMaker(), mode);
    if (postings_.number >= 0)
      parts.postings = static_cast<PostingsStore*>(table->LookupObject(postings_, policy_->PostingsMaker(), mode));
    return parts;
  }

  ObjectRole subdocs_, postings_, training_;
  RoleMaker* trainingMaker_;
};

// The term frequencies kept undrained for a merge, over the table's statistics.
class TermFrequenciesMakerKind : public RoleMaker {
 public:
  using RoleMaker::RoleMaker;
  void* New(ObjectFileTable*, OSFile*, int) override { return nullptr; }
  void* Read(ObjectFileTable* table, ObjectRecord* record, ObjectSymbol* symbol, int modifiable) override {
    int32_t index = symbol->objectIndex;
    uint32_t key = static_cast<uint32_t>(symbol->file.fileWord);
    auto* statistics =
        static_cast<IDFStatistics*>(table->EnsureObject(StatisticsRole, policy_->StatisticsMaker(), modifiable));
    const char* tag = TermFrequencies::Tag(TermFrequencies::kTFQ);
    for (int v = TermFrequencies::kTFQ; v <= TermFrequencies::kOPQ; ++v)
      if (Version::MatchesKey(key, TermFrequencies::Tag(static_cast<TermFrequencies::Variant>(v))))
        tag = TermFrequencies::Tag(static_cast<TermFrequencies::Variant>(v));
    ObjectRecord* own = table->RecordAt(index);
    return new TermFrequencies(kSortPageCount, own ? own->file : record->file, statistics, tag);
  }
  const CreationStamp* StampOf(void* object) override {
    return &static_cast<TermFrequencies*>(object)->FileStamp();
  }
  uint32_t VersionKeyOf(void* object) override {
    return Version::MakeKey(TermFrequencies::Tag(static_cast<TermFrequencies*>(object)->GetVariant()),
                            TermFrequencies::kVersion);
  }
  void Save(void* object) override { static_cast<TermFrequencies*>(object)->SaveIn(1); }
  void Delete(void* object) override { delete static_cast<TermFrequencies*>(object); }
};

// The term universe is a term store: its maker is the language layer's.
class TermUniverseMakerKind : public ObjectFileSupport {
 public:
  TermUniverseMakerKind(ObjectFileSupport* base, DatabaseRolePolicy* policy) : base_(base), policy_(policy) {}
  void* NewObject(ObjectFileTable* table, void* argument) override {
    if (!base_) return nullptr;
    return HandOver(table, base_->NewObject(table, argument), 1);
  }
  void* LoadObject(ObjectFileTable* table, ObjectRecord* record, ObjectSymbol* symbol, const Path* objectPath,
                   int modifiable, const CreationStamp** stampOut) override {
    if (!base_) return nullptr;
    return HandOver(table, base_->LoadObject(table, record, symbol, objectPath, modifiable, stampOut), modifiable);
  }
  void* FindOpenObject(ObjectFileTable* table, const char* fileName, const Path* objectPath, ObjectRecord* record,
                       ObjectSymbol* symbol, int modifiable, const CreationStamp** stampOut) override {
    if (!base_) return nullptr;
    return base_->FindOpenObject(table, fileName, objectPath, record, symbol, modifiable, stampOut);
  }
  void SaveObject(void* object, CreationStamp* symbolStamp) override {
    if (base_) base_->SaveObject(object, symbolStamp);
  }
  void ReleaseObject(void* object) override {
    if (base_) base_->ReleaseObject(object);
  }

 private:
  // The statistics of the database (and their training statistics) get the term store as
  // theirs; roles the table does not hold are left alone. They are opened as the store is.
  void* HandOver(ObjectFileTable* table, void* store, int modifiable) {
    if (!store || !table || !policy_) return store;
    const std::pair<const ObjectRole*, RoleMaker*> roles[] = {{&StatisticsRole, policy_->StatisticsMaker()},
                                                             {&TrainingStatisticsRole, policy_->TrainingStatisticsMaker()}};
    try {
      for (const auto& [role, maker] : roles) {
        if (!maker || !table->HasRole(*role)) continue;
        if (auto* statistics = static_cast<IDFStatistics*>(table->LookupObject(*role, maker, modifiable)))
          statistics->SetOwner(static_cast<TermStore*>(store));
      }
    } catch (...) {
      // Damaged statistics: the store is no one's yet, so it goes here.
      if (base_) base_->ReleaseObject(store);
      throw;
    }
    return store;
  }

  ObjectFileSupport* base_;
  DatabaseRolePolicy* policy_;
};

}  // namespace

// RoleMaker

void RoleMaker::SaveObject(void* object, CreationStamp* symbolStamp) {
  if (!object) return;
  Save(object);
  if (!symbolStamp) return;
  // The entry records the stamp its file carries now, so that a file put in its place later
  // is told apart; the file word follows the stamp in the symbol.
  if (const CreationStamp* stamp = StampOf(object)) *symbolStamp = *stamp;
  uint32_t key = VersionKeyOf(object);
  std::memcpy(reinterpret_cast<char*>(symbolStamp) + sizeof(CreationStamp), &key, 4);
}

// DatabaseRolePolicy

DatabaseRolePolicy::DatabaseRolePolicy(LRUCache* lru, int32_t pageSize, ObjectFileSupport* termStoreMaker)
    : lru_(lru), pageSize_(pageSize) {
  training_ = std::make_unique<StatisticsMakerKind>(this, IllegalObjectRole, IllegalObjectRole, IllegalObjectRole, nullptr);
  statistics_ = std::make_unique<StatisticsMakerKind>(this, SubdocsRole, PostingsRole, TrainingStatisticsRole,
                                                  training_.get());
  postings_ = std::make_unique<PostingsMakerKind>(this, 4, 0);
  fieldPostings_ = std::make_unique<FieldPostingsMakerKind>(this);
  subdocs_ = std::make_unique<SubdocMakerKind>(this, kSubdocSummarySize);
  dbinfo_ = std::make_unique<DBInfoMakerKind>(this);
  termFrequencies_ = std::make_unique<TermFrequenciesMakerKind>(this);
  if (!termStoreMaker) {
    ownTermStores_ = std::make_unique<TermStoreObjectPolicy>(nullptr);
    termStoreMaker = ownTermStores_.get();
  }
  termUniverse_ = std::make_unique<TermUniverseMakerKind>(termStoreMaker, this);
}

DatabaseRolePolicy::~DatabaseRolePolicy() = default;

int DatabaseRolePolicy::HasDatabaseObjects(DatabaseRolePolicy* policy, ObjectFileTable* table, int mode) {
  if (!table->LookupObject(DatabaseInfoRole, policy->DatabaseInfoMaker(), mode)) return 0;
  if (!table->LookupObject(StatisticsRole, policy->StatisticsMaker(), mode)) return 0;
  if (!table->LookupObject(TermUniverseRole, policy->TermUniverseMaker(), mode)) return 0;
  if (!table->LookupObject(SubdocsRole, policy->SubdocMaker(), mode)) return 0;
  return 1;
}

int DatabaseRolePolicy::HasDatabaseRoles(DatabaseRolePolicy*, ObjectFileTable* table) {
  for (const ObjectRole* role : {&DatabaseInfoRole, &StatisticsRole, &TermUniverseRole, &SubdocsRole})
    if (!table->HasRole(*role)) return 0;
  return 1;
}

namespace {

std::unique_ptr<OSFile> NewObjectFile(ObjectFileTable* table, const char* fileName) {
  if (!ObjectFileTable::IsObjectFileName(fileName))
    InvalidArgumentError("(IsObjectFileName(fileName))", "DatabaseRolePolicy::CreateObject");
  std::string path = fileName;
  if (const Path* folder = table->ObjectPath())
    if (folder->DirectoryCount() > 0) path = std::string(folder->Directory(0)) + "/" + fileName;
  return std::make_unique<OSFile>(path.c_str(), 2, kOpenCreate | kOpenTruncate);
}

}  // namespace

void* DatabaseRolePolicy::CreateObject(ObjectFileTable* table, const ObjectRole& role, RoleMaker* maker,
                                       const char* fileName) {
  auto file = NewObjectFile(table, fileName);
  void* object = maker->New(table, file.get(), 1);
  if (!object) return nullptr;
  try {
    table->RegisterObject(fileName, nullptr, role, object, file.get(), maker,
                          static_cast<int32_t>(maker->VersionKeyOf(object)));
  } catch (...) {
    maker->Delete(object);
    throw;
  }
  file.release();
  return object;
}

void* DatabaseRolePolicy::CreateObject(ObjectFileTable* table, const ObjectRole& role, ObjectFileSupport* support,
                                       const char* fileName) {
  auto file = NewObjectFile(table, fileName);
  void* object = support->NewObject(table, file.get());
  if (!object) return nullptr;
  try {
    table->RegisterObject(fileName, nullptr, role, object, file.get(), support, 0);
  } catch (...) {
    support->ReleaseObject(object);
    throw;
  }
  file.release();
  return object;
}

// LocalIndexedCorpus

namespace {

struct CorpusObjects {
  FieldPostings* fieldPostings;
  SubdocSummaries* subdocs;
  TermStore* termStore;
  IDFStatistics* statistics;
  DBInfo* dbinfo;
};

CorpusObjects LookUpObjects(DatabaseRolePolicy* policy, CorpusFileTable* table, int update) {
  CorpusObjects o;
  o.fieldPostings = static_cast<FieldPostings*>(table->LookupObject(FieldPostingsRole, policy->FieldPostingsMaker(), update));
  o.subdocs = static_cast<DocumentCache*>(table->LookupObject(SubdocsRole, policy->SubdocMaker(), update));
  o.termStore = static_cast<TermStore*>(table->EnsureObject(TermUniverseRole, policy->TermUniverseMaker(), update));
  o.statistics = static_cast<IDFStatistics*>(table->EnsureObject(StatisticsRole, policy->StatisticsMaker(), update));
  o.dbinfo = static_cast<DBInfo*>(table->LookupObject(DatabaseInfoRole, policy->DatabaseInfoMaker(), update));
  return o;
}

}  // namespace

LocalIndexedCorpus::LocalIndexedCorpus(DatabaseRolePolicy* policy, const char* name, CorpusFileTable* table,
                                       int update, int ownsTable, ObjectFileTableSet* tableSet)
    : DatabaseCorpus(name, nullptr, table, nullptr, update, nullptr, nullptr, nullptr),
      ownTable_(table),
      ownsTable_(ownsTable),
      tableSet_(tableSet) {
  CorpusObjects o = LookUpObjects(policy, table, update);
  dbinfo_ = o.dbinfo;
  statistics_ = o.statistics;
  termStore_ = o.termStore;
  subdocs_ = o.subdocs;
  fieldPostings_ = o.fieldPostings;
  SettleCounts();
  CheckTextFiles();
}

LocalIndexedCorpus::~LocalIndexedCorpus() {
  if (tableSet_)
    tableSet_->Close(name_, 0);
  else if (ownsTable_)
    delete ownTable_;
}

void LocalIndexedCorpus::Save() {
  if (ownTable_) ownTable_->SaveIn(1);
}

int32_t LocalIndexedCorpus::CountUnplacedObjects() {
  if (!ownTable_) return 0;
  int32_t count = 0;
  std::unique_ptr<MapCursor> cursor(ownTable_->CreateCursor());
  char* slot;
  while (cursor->Next(&slot))
    if (Word(slot + offsetof(ObjectSymbol, objectIndex)) == -1) ++count;
  return count;
}

// PrivateDBPolicy

PrivateDBPolicy::PrivateDBPolicy(void* capability, CorpusTable* corpusTable, ObjectFileSupport* termStoreMaker)
    : capability_(capability), corpusTable_(corpusTable) {
  programPolicy_ = std::make_unique<LocalOVPOL>(nullptr, 1);
  rolePolicy_ = std::make_unique<DatabaseRolePolicy>(LocalOVPOL::SharedCache(), PolicyOptions::CachingPageSize,
                                                     termStoreMaker);
  tableSetPolicy_ = std::make_unique<LocalOFTSetOVPOL>(nullptr, 0);
  tableSet_ = LocalOVPOL::ObjectFileTables();
}

PrivateDBPolicy::~PrivateDBPolicy() {
  if (ownsCorpusTable_) delete corpusTable_;
  corpusTable_ = nullptr;
  tableSet_ = nullptr;
  tableSetPolicy_.reset();
  rolePolicy_.reset();
  programPolicy_.reset();
}

DatabaseCorpus* PrivateDBPolicy::OpenCorpus(const char* name, int update) {
  IX_TRACE("PrivateDBPolicy", "OpenCorpus");
  IX_SUBGOAL(Msg8017);
  return LocalOpenCorpus(name, nullptr, update, nullptr);
}

DatabaseCorpus* PrivateDBPolicy::LocalOpenCorpus(const char* name, const char* tableName, int update,
                                                 const Path* pathInfo) {
  IX_TRACE("PrivateDBPolicy", "LocalOpenCorpus");
  CorpusFileTable* table = nullptr;
  try {
    if (tableSet_)
      table = tableSet_->Open(name, update);
    else
      table = CorpusFileTable::Open(name, rolePolicy_->PageCache(), tableName, update, pathInfo);
  } catch (const FileException& e) {
    // A missing table is answered below with the database's own path exception; one that is
    // there and cannot be read (cut short, no permission) is named as itself.
    if (e.ErrorNumber() != ENOENT && e.ErrorNumber() != ENOTDIR) throw;
    table = nullptr;
  }
  if (!table) {
    const char* path = pathInfo ? pathInfo->Text() : "(unknown path)";
    ORV_RAISE(PathException, name ? name : "", path, DirectoryEntry);
  }
  try {
    return new LocalIndexedCorpus(rolePolicy_.get(), name, table, update, tableSet_ ? 0 : 1, tableSet_);
  } catch (...) {
    if (tableSet_)
      tableSet_->Close(name, 0);
    else
      delete table;
    throw;
  }
}

CorpusTable* PrivateDBPolicy::GetCorpusTable() {
  IX_TRACE("PrivateDBPolicy", "GetCorpusTable");
  IX_SUBGOAL(Msg8016);
  if (!corpusTable_) {
    if (!tableSet_) return nullptr;
    corpusTable_ = new LocalDBI(rolePolicy_.get(), tableSet_, nullptr);
    ownsCorpusTable_ = true;
  }
  return corpusTable_;
}

}  // namespace orvane
