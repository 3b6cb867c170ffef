/*
 * Builds an indexed corpus from a field scan, a stream, a document set or a list of files inside
 * one locked transaction, and supplies the supports that reopen a database's term roles.
 * BuildCorpus wraps its input in a Transaction, whose MakeChanges creates or reopens the stores
 * through CreateDatabase, runs the subclass's Compile and saves the role table last. Compile turns
 * the source into subdocuments and passes their terms to IDF::ComputeIndex, directly or through a
 * temporary term cache; FinishCompile then sets the document count and runs the postings pass.
 * DatabaseParts carries the table, statistics, term space, morpher and summaries between these
 * steps, so CreateDatabase has to run before a parse or a compile.
 */
#include "index/blddbaux.h"
#include "index/mrgstats.h"


#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

#include "corpus/dbinfo.h"
#include "corpus/doccache.h"
#include "corpus/fieldnlp.h"
#include "corpus/term.h"
#include "corpus/termspace.h"
#include "corpus/termstore.h"
#include "corpus/trmcache.h"
#include "corpus/tsspt.h"
#include "index/bldstats.h"
#include "corpus/fldpost.h"
#include "index/idfstats.h"
#include "index/termfreq.h"
#include "morpher/morpher.h"
#include "morpher/nlpres.h"
#include "ovkit/filename.h"
#include "morpher/termlex.h"
#include "morpher/termorph.h"
#include "lexicon/langspec.h"
#include "nlp/fields.h"
#include "nlp/nlpenv.h"
#include "nlp/preproc.h"
#include "nlp/scansel.h"
#include "nlp/stdfscan.h"
#include "ovkit/edition.h"
#include "ovkit/exception.h"
#include "ovkit/backingstore.h"
#include "ovkit/goal.h"
#include "ovkit/xactlog.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"
#include "ovpol/corpusft.h"
#include "ovpol/localovpol.h"
#include "ovpol/objectft.h"
#include "ovpol/policy.h"
#include "win32/filesystem.h"
#include "win32/lockfile.h"

namespace orvane {

// One mutable instance, made on the first call and shared by the whole process. Defaults are read
// from it when they are needed, so a change shows in later fallbacks, while a transaction already
// constructed keeps the folder, root and source name it copied.
BuildOptions& GetBuildOptions() {
  static BuildOptions options;
  return options;
}

namespace {

// Null and the empty string both select the fallback. The result points into whichever argument
// was chosen and must not outlive it.
const char* Or(const char* given, const std::string& fallback) { return given && *given ? given : fallback.c_str(); }

// Falls back twice: from the argument to the output directory of the options, and from an empty
// one to ".". Without the last step a store path would be "/" plus the file name and land in the
// root of the file system.
std::string Folder(const char* directory) {
  const char* d = Or(directory, GetBuildOptions().outputDir);
  return *d ? d : ".";
}

// The mode matters only when no name is given: then a merge build takes mergeRoot and the other
// modes outputRoot. A name that is already resolved and not empty comes back unchanged, which is
// why CreateDatabase can pass its root on to helpers that resolve it again with kBuildCreate.
std::string RootOf(const char* rootName, int32_t mode) {
  const BuildOptions& o = GetBuildOptions();
  return Or(rootName, mode == kBuildMerge ? o.mergeRoot : o.outputRoot);
}

// A store file created new in the folder, the caller's.
std::unique_ptr<OSFile> CreateStoreFile(const std::string& folder, const std::string& name) {
  return std::make_unique<OSFile>((folder + "/" + name).c_str(), 2, kOpenCreate | kOpenTruncate);
}

// The language, lexicon and dictionary roles name resources found along the data path; their
// loaders find them again by the registered name. The resources come after the supports, so
// the loaders are made on first use.
class FoundResources {
 public:
  explicit FoundResources(NLPResources** resources) : resources_(resources) {}
  LanguageLoader* Languages() { return Make(languages_); }
  LexiconLoader* Lexicons() { return Make(lexicons_); }
  DictionaryLoader* Dictionaries() { return Make(dictionaries_); }
  // The database's own language, else (a table without one) the default language.
  LanguageSpec* LanguageOf(ObjectFileTable* table) {
    // Falls through to the default language in two cases: the table has no language role, or it
    // has one whose lookup yields null.
    if (table && table->HasRole(LanguageRole))
      if (auto* language = static_cast<LanguageSpec*>(table->LookupObject(LanguageRole, Languages(), 0)))
        return language;
    return (*resources_)->FindLanguage(nullptr, nullptr);
  }
  // The dictionary attaches itself to the database's language.
  void AttachDictionary(ObjectFileTable* table) {
    // The lookup is made for its effect on the language and its result is dropped, since a
    // dictionary is registered without an object. The English edition is skipped here just as
    // RegisterFoundResources records no dictionary there.
    if (!IsEnglishEdition() && table && table->HasRole(JapaneseDictionaryRole))
      table->LookupObject(JapaneseDictionaryRole, Dictionaries(), 0);
  }
  NLPResources* Resources() const { return *resources_; }

 private:
  // Makes each loader once and hands out the same pointer from then on, because tables are given
  // it as the support of the role. The loader lives as long as the Supports object that holds this
  // one.
  template <typename T>
  T* Make(std::unique_ptr<T>& loader) {
    if (!loader) loader = std::make_unique<T>(**resources_);
    return loader.get();
  }
  // Points at the owner's pointer, not at the resources: the owner passes the address of its
  // resourcesView_ while that is still unfilled and sets it in its constructor body. Nothing may
  // go through this pointer before then.
  NLPResources** resources_;
  std::unique_ptr<LanguageLoader> languages_;
  std::unique_ptr<LexiconLoader> lexicons_;
  std::unique_ptr<DictionaryLoader> dictionaries_;
};

// The supports of the term roles: the morpher (as a Morpher) and the local lexicon save into
// their files, and reopen them for an incremental build or a search, the morpher with the
// lexicons it was stored with.
class LexiconSupport : public ObjectFileSupport {
 public:
  explicit LexiconSupport(FoundResources* found) : found_(found) {}
  // The stamp handed back lies inside the lexicon's own store, so it is valid only while the
  // lexicon lives. It is set to null first and filled once the lexicon has been constructed.
  void* ReadObject(ObjectFileTable* table, ObjectRecord* record, ObjectSymbol*, int modifiable,
                   const CreationStamp** stampOut) override {
    *stampOut = nullptr;
    LanguageSpec* language = found_->LanguageOf(table);
    auto* lexicon = new TermLexicon(language, LocalOVPOL::SharedCache(), record->file);
    if (modifiable) lexicon->SetReadOnly(0);
    *stampOut = &lexicon->Store()->creationStamp;
    return lexicon;
  }
  // The entry records the stamp the saved file carries; its file word stays.
  void SaveObject(void* object, CreationStamp* symbolStamp) override {
    auto* lexicon = static_cast<TermLexicon*>(object);
    // Saving comes before the copy of the stamp, so that the table's entry gets the stamp as it
    // stands after the save.
    lexicon->SaveIn(1);
    if (symbolStamp) *symbolStamp = lexicon->Store()->creationStamp;
  }
  void ReleaseObject(void* object) override { delete static_cast<TermLexicon*>(object); }

 private:
  FoundResources* found_;
};

// The void pointer of a morpher role holds a Morpher*, never a TermMorpher*. ReadObject and
// NewTermSpace convert to the base before they hand the object over, and SaveObject and
// ReleaseObject cast back to that same base. With another pointer type in between, the casts could
// yield a wrong address.
class MorpherSupport : public ObjectFileSupport {
 public:
  MorpherSupport(FoundResources* found, LexiconSupport* lexicons) : found_(found), lexicons_(lexicons) {}
  void* ReadObject(ObjectFileTable* table, ObjectRecord* record, ObjectSymbol* symbol, int modifiable,
                   const CreationStamp** stampOut) override {
    *stampOut = nullptr;
    LanguageSpec* language = found_->LanguageOf(table);
    // The dictionary is looked up before the morpher is constructed, so the language passed to the
    // morpher already has it attached.
    found_->AttachDictionary(table);
    // The local lexicon is loaded with the same modifiable flag as the morpher: an update makes
    // both writable, a search leaves both as they were opened.
    auto* lexicon = static_cast<TermLexicon*>(table->LoadObject(LocalLexiconRole, lexicons_, modifiable));
    auto* store = new BackingStore(record->file);
    // A morpher stored under its own key numbers through the statistics, which give it their
    // numbering when they get the term store; older databases kept a counter of the morpher's.
    const bool numberedByStatistics =
        symbol && Version::MatchesKey(static_cast<uint32_t>(symbol->file.fileWord), TermMorpher::kTag);
    // Without a symbol there is no file word to test, and the counting form is chosen. The
    // unique_ptr deletes the morpher if loading its lexicons throws; it lets go only in the return
    // statement.
    std::unique_ptr<TermMorpher> morpher(
        numberedByStatistics ? new TermMorpher(language, LocalOVPOL::SharedCache(), store, nullptr)
                             : new CountingTermMorpher(language, LocalOVPOL::SharedCache(), store));
    // The stored names are joined with colons, so "a" and "b" become "a:b". The loop below has no
    // body because the iterator, which holds the morpher and the local lexicon, does its work
    // while it advances. With no stored names the local lexicon is set directly, unless it is
    // null.
    std::string list;
    for (const std::string& name : morpher->StoredList()) list += (list.empty() ? "" : ":") + name;
    if (!list.empty()) {
      Lexicon_Iterator it(found_->Resources(), list.c_str(), morpher.get(), lexicon, 0, language);
      Lexicon* l;
      while (it.NextLexicon(&l, nullptr)) {
      }
    } else if (lexicon) {
      morpher->SetTermLexicon(lexicon);
    }
    // Texts looked up later are cut into words as the build cut the documents: by the
    // morphological analyser when the database has its dictionary.
    if (table->HasRole(JapaneseDictionaryRole)) morpher->useMorphology = 1;
    if (modifiable) morpher->SetMode(0);
    *stampOut = &morpher->Store()->creationStamp;
    return static_cast<Morpher*>(morpher.release());
  }
  void SaveObject(void* object, CreationStamp* symbolStamp) override {
    auto* m = dynamic_cast<TermMorpher*>(static_cast<Morpher*>(object));
    // Only a TermMorpher can be saved here. For another kind of morpher the call returns with
    // nothing written and the stamp untouched.
    if (!m) return;
    m->SaveIn(1);
    if (symbolStamp) {
      *symbolStamp = m->Store()->creationStamp;
      // The file word after the stamp names the form the morpher is reopened in.
      const uint32_t key = m->VersionKey();
      // Writes the four bytes that follow the stamp, so symbolStamp has to be the stamp inside a
      // symbol's file entry and not a CreationStamp standing alone. ReadObject tests this word
      // against TermMorpher::kTag when it chooses between the two forms of the morpher.
      std::memcpy(reinterpret_cast<char*>(symbolStamp) + sizeof(CreationStamp), &key, 4);
    }
  }
  void ReleaseObject(void* object) override { delete static_cast<Morpher*>(object); }

 private:
  FoundResources* found_;
  LexiconSupport* lexicons_;
};

}  // namespace

class PrivateBuildDBPolicy::Supports {
 public:
  explicit Supports(NLPResources** resources)
      : found(resources), lexicon(&found), morpher(&found, &lexicon), termStores(&morpher) {}
  ~Supports() {
    // What is still listed here are the files that no table took over and DropPlan did not remove.
    // The plans themselves are not deleted with them.
    for (auto& [info, file] : planFiles) delete file;
  }
  // The order of these four members is their order of construction: lexicon takes the address of
  // found, morpher those of found and lexicon, termStores that of morpher. Destruction runs the
  // other way, so a support goes before the one it points to.
  FoundResources found;
  LexiconSupport lexicon;
  MorpherSupport morpher;
  TermStoreObjectPolicy termStores;
  // The files of the field plans made here: the table takes one over when it registers the plan.
  std::map<DBInfo*, OSFile*> planFiles;
  // Hands the file over exactly once: the entry is erased, so a second call for the same plan
  // raises the error, as does a plan that CreateDBFieldPlan of this policy did not make. The
  // caller passes the file straight on to RegisterObject.
  OSFile* TakePlanFile(DBInfo* info) {
    auto it = planFiles.find(info);
    if (it == planFiles.end()) InvalidArgumentError("(fieldPlan made by this policy)", "PrivateBuildDBPolicy::CreateDatabase");
    OSFile* file = it->second;
    planFiles.erase(it);
    return file;
  }
  // A plan that no transaction took (its lock could not be had): it dies with its file.
  void DropPlan(DBInfo* info) {
    // The lookup goes by address, so a null plan, a plan from elsewhere or one whose file a table
    // has already taken is left alone; this keeps a registered plan from being deleted twice. The
    // plan goes before its file, because it was constructed over that file.
    auto it = planFiles.find(info);
    if (it == planFiles.end()) return;
    delete info;
    delete it->second;
    planFiles.erase(it);
  }
};

// The build transaction: one per BuildCorpus call.
class PrivateBuildDBPolicy::Transaction : public LockPolicyTransaction {
 public:
  Transaction(PrivateBuildDBPolicy* policy, TransactionLockPolicy* locks, const char* directory, const char* root,
              int32_t mode, const char* sourceName, const char* lexicons, const char* language)
      : LockPolicyTransaction(locks, GetBuildOptions().logDirectoryCacheSize, GetBuildOptions().cachingPageSize,
                              Folder(directory).c_str(), RootOf(root, mode).c_str(), nullptr),
        policy_(policy),
        mode_(mode),
        directory_(Folder(directory)),
        sourceName_(sourceName ? sourceName : GetBuildOptions().sourceFile),
        root_(RootOf(root, mode)),
        lexicons_(lexicons ? lexicons : ""),
        language_(language ? language : ""),
        hasLexicons_(lexicons != nullptr),
        hasLanguage_(language != nullptr) {}
  ~Transaction() override {
    // A corpus of a failed build or commit is not handed out.
    delete corpus_;
    // Both deletes run before the destructor of the base transaction, so the corpus and its stores
    // are gone by the time the base ends. At most one of the two pointers is set, and deleting
    // null does nothing.
    delete failed_;
  }

  // Runs in a fixed order: take the log, make or open the database, compile, save the table. If
  // CreateDatabase throws, corpus_ is still null and there is nothing to set aside.
  TransactionLog* MakeChanges() override {
    TransactionLog* log = OrvaneTransaction::MakeChanges();
    // Stores opened for writing while the database is made or opened register with the log.
    struct CurrentLog {
      explicit CurrentLog(TransactionLog* l) { TransactionLog::current = l; }
      // Resets the current log to null, not to an earlier value, and does so also when
      // CreateDatabase throws. The block around it ends before Compile, whose temporary stores
      // therefore find no current log.
      ~CurrentLog() { TransactionLog::current = nullptr; }
    };
    {
      CurrentLog current(log);
      corpus_ = policy_->CreateDatabase(&parts_, directory_.c_str(), sourceName_.c_str(), mode_, root_.c_str(),
                                      hasLexicons_ ? lexicons_.c_str() : nullptr,
                                      hasLanguage_ ? language_.c_str() : nullptr, nullptr);
    }
    try {
      Compile();
      // The table is saved after Compile because compiling still adds to it: ParseDocumentSet may
      // create the field postings there, and CompileFile registers the name of each source file.
      parts_.table->SaveIn(1);
    } catch (...) {
      // Moving the corpus to failed_ makes Result yield null, yet keeps it and its open stores
      // alive while the exception travels through PerformTransaction. The destructor deletes it
      // afterwards.
      failed_ = corpus_;
      corpus_ = nullptr;
      throw;
    }
    return log;
  }
  virtual void Compile() = 0;

  // Passes the corpus to the caller once; a second call yields null. A corpus that is never
  // fetched is deleted with the transaction.
  LocalIndexedCorpus* Result() {
    LocalIndexedCorpus* c = corpus_;
    corpus_ = nullptr;
    return c;
  }
  int32_t Mode() const { return mode_; }

 protected:
  PrivateBuildDBPolicy* policy_;
  DatabaseParts parts_;
  int32_t mode_;
  std::string directory_, sourceName_, root_, lexicons_, language_;
  // A std::string cannot tell a null argument from an empty one, so these flags remember it and
  // MakeChanges passes null on where null was given.
  bool hasLexicons_, hasLanguage_;
  LocalIndexedCorpus* corpus_ = nullptr;
  LocalIndexedCorpus* failed_ = nullptr;
};

namespace {

class FieldScanTransaction : public PrivateBuildDBPolicy::Transaction {
 public:
  FieldScanTransaction(PrivateBuildDBPolicy* policy, TransactionLockPolicy* locks, const char* directory,
                       const char* root, int32_t mode, const char* source, const char* lexicons,
                       const char* language, FieldScan* scan, DBInfo* plan)
      : Transaction(policy, locks, directory, root, mode, source, lexicons, language), scan_(scan) {
    // A plan set here makes CreateDatabase register it instead of creating one of its own; null
    // leaves the creation to NewIndex. An incremental build replaces the pointer with the plan
    // stored in the database.
    parts_.dbinfo = plan;
  }
  void Compile() override {
    // The set reads the scan without owning it, so the scan stays the caller's and has to live
    // until the transaction has been performed.
    std::unique_ptr<ParsedDocumentSet> set(policy_->ParseDocumentSet(scan_, &parts_, nullptr, nullptr));
    policy_->CompileDatabase(set.get(), &parts_, nullptr, 1);
  }

 private:
  FieldScan* scan_;
};

class InputStreamTransaction : public PrivateBuildDBPolicy::Transaction {
 public:
  InputStreamTransaction(PrivateBuildDBPolicy* policy, TransactionLockPolicy* locks, const char* directory,
                         const char* root, int32_t mode, const char* source, const char* lexicons,
                         const char* language, std::istream* input)
      : Transaction(policy, locks, directory, root, mode, source, lexicons, language), input_(input) {}
  void Compile() override {
    // This overload makes a FieldScan over the stream and gives it to the set. The stream itself
    // is not taken over and must outlive the set.
    std::unique_ptr<ParsedDocumentSet> set(policy_->ParseDocumentSet(input_, &parts_, nullptr, nullptr));
    policy_->CompileDatabase(set.get(), &parts_, nullptr, 1);
  }

 private:
  std::istream* input_;
};

class DocumentSetTransaction : public PrivateBuildDBPolicy::Transaction {
 public:
  DocumentSetTransaction(PrivateBuildDBPolicy* policy, TransactionLockPolicy* locks, const char* directory,
                         const char* root, int32_t mode, const char* source, const char* lexicons,
                         const char* language, IndexDocumentSet* set)
      : Transaction(policy, locks, directory, root, mode, source, lexicons, language), set_(set) {}
  // The set remains the caller's. It is not necessarily a ParsedDocumentSet, but ComputeIndex
  // refuses one that does not also implement SubdocRecords.
  void Compile() override { policy_->CompileDatabase(set_, &parts_, nullptr, 1); }

 private:
  IndexDocumentSet* set_;
};

class FileListTransaction : public PrivateBuildDBPolicy::Transaction {
 public:
  // Passes an empty source name because there is no single source: CreateDatabase turns it into
  // the default of the options, and CompileFile then sets the name and number anew for each file
  // it opens.
  FileListTransaction(PrivateBuildDBPolicy* policy, TransactionLockPolicy* locks, const char* directory,
                      const char* root, int32_t mode, const char* lexicons, const char* language,
                      const char* const* list, int32_t depth)
      : Transaction(policy, locks, directory, root, mode, "", lexicons, language), list_(list), depth_(depth) {}
  void Compile() override { policy_->CompileListOfFileDirs(list_, &parts_, depth_); }

 private:
  const char* const* list_;
  int32_t depth_;
};

}  // namespace

// Members are initialised in the order of their declaration in the class, whatever the order here.
// dbPolicy_ receives the address of a support, so supports_ has to be declared before it.
PrivateBuildDBPolicy::PrivateBuildDBPolicy(void* capability, CorpusTable* corpusTable)
    : supports_(std::make_unique<Supports>(&resourcesView_)),
      dbPolicy_(std::make_unique<PrivateDBPolicy>(capability, corpusTable, &supports_->termStores)),
      resources_(std::make_unique<NLPResources>(this)) {
  resourcesView_ = resources_.get();
}

// Defaulted here and not in the class because Supports is a complete type only in this place, and
// unique_ptr needs the complete type to delete it.
PrivateBuildDBPolicy::~PrivateBuildDBPolicy() = default;

// Provides the same term-role supports without a PrivateDBPolicy, for a holder that needs to open
// term stores but runs no build. As in the build policy, resourcesView_ is filled only once the
// resources exist.
DatabaseTermRoles::DatabaseTermRoles(void* owner)
    : supports_(std::make_unique<PrivateBuildDBPolicy::Supports>(&resourcesView_)),
      resources_(std::make_unique<NLPResources>(owner)) {
  resourcesView_ = resources_.get();
}

DatabaseTermRoles::~DatabaseTermRoles() = default;

ObjectFileSupport* DatabaseTermRoles::TermStoreMaker() const { return &supports_->termStores; }

DatabaseCorpus* PrivateBuildDBPolicy::OpenCorpus(const char* name, int update) {
  return dbPolicy_->OpenCorpus(name, update);
}

CorpusTable* PrivateBuildDBPolicy::GetCorpusTable() { return dbPolicy_->GetCorpusTable(); }

ObjectFileSupport* PrivateBuildDBPolicy::TermStoreMaker() const { return &supports_->termStores; }

LocalIndexedCorpus* PrivateBuildDBPolicy::Perform(Transaction* transaction) {
  // Ownership is taken first, so the transaction is deleted on every way out. When
  // PerformTransaction reports failure the result is null, and a corpus made up to that point dies
  // with the transaction. The argument is 1 for an incremental build and 0 for the other modes.
  std::unique_ptr<Transaction> owned(transaction);
  if (!owned->PerformTransaction(owned->Mode() == kBuildIncrement ? 1 : 0)) return nullptr;
  return owned->Result();
}

LocalIndexedCorpus* PrivateBuildDBPolicy::BuildCorpus(FieldScan* scan, TransactionLockPolicy* locks,
                                                      DBInfo* fieldPlan, int32_t, const char* directory,
                                                      const char* sourceName, int32_t buildMode, const char* rootName,
                                                      const char* lexiconList, const char* languageName,
                                                      const char*) {
  FieldScanTransaction* transaction = nullptr;
  try {
    // Only the construction is guarded. A throw from it means that no table has taken the plan, so
    // DropPlan deletes it with its file and the caller's pointer must not be used again. Perform
    // runs outside the try, since by then the plan may belong to a table.
    transaction = new FieldScanTransaction(this, locks, directory, rootName, buildMode, sourceName, lexiconList,
                                           languageName, scan, fieldPlan);
  } catch (...) {
    supports_->DropPlan(fieldPlan);
    throw;
  }
  return Perform(transaction);
}

LocalIndexedCorpus* PrivateBuildDBPolicy::BuildCorpus(const char* const* fileList, TransactionLockPolicy* locks,
                                                      void*, int32_t depth, int32_t, const char* directory,
                                                      int32_t buildMode, const char* rootName,
                                                      const char* lexiconList, const char* languageName,
                                                      const char*) {
  return Perform(new FileListTransaction(this, locks, directory, rootName, buildMode, lexiconList, languageName,
                                         fileList, depth));
}

LocalIndexedCorpus* PrivateBuildDBPolicy::BuildCorpus(std::istream* input, TransactionLockPolicy* locks, void*,
                                                      int32_t, const char* directory, const char* sourceName,
                                                      int32_t buildMode, const char* rootName,
                                                      const char* lexiconList, const char* languageName,
                                                      const char*) {
  return Perform(new InputStreamTransaction(this, locks, directory, rootName, buildMode, sourceName, lexiconList,
                                            languageName, input));
}

LocalIndexedCorpus* PrivateBuildDBPolicy::BuildCorpus(IndexDocumentSet* documents, TransactionLockPolicy* locks,
                                                      const char* directory, const char* sourceName,
                                                      int32_t buildMode, const char* rootName,
                                                      const char* lexiconList, const char* languageName,
                                                      const char*) {
  return Perform(new DocumentSetTransaction(this, locks, directory, rootName, buildMode, sourceName, lexiconList,
                                            languageName, documents));
}

int PrivateBuildDBPolicy::GetBuildSettings(BuildSettings* settings) {
  const BuildOptions& o = GetBuildOptions();
  *settings = BuildSettings{};
  settings->parseFlags = o.parseFlags;
  // The top bit of the parse flags is set when numbers are not to be skipped: flags of 5 with
  // buildSkipNumbers 0 become 0x80000005, and with any other value they stay 5.
  if (o.buildSkipNumbers == 0) settings->parseFlags = static_cast<int32_t>(static_cast<uint32_t>(o.parseFlags) | 0x80000000u);
  settings->parseKind = o.parseKind;
  settings->subtermCoefficient = o.subtermCoefficient;
  settings->uniqueTermCount = o.uniqueTermCount;
  // The answer decides whether StartCompile makes a term cache. It looks at bit 2 of the parse
  // kind alone: kinds 2 and 3 give 1, kinds 1 and 4 give 0.
  return (o.parseKind & 2) ? 1 : 0;
}

DBInfo* PrivateBuildDBPolicy::CreateDBFieldPlan(const char* directory, const char* rootName) {
  const BuildOptions& o = GetBuildOptions();
  // Resolved with kBuildCreate, so an empty root name selects outputRoot even if the plan is meant
  // for a merge; a merge build that wants another name has to pass it.
  std::string name = RootOf(rootName, kBuildCreate) + ".dbi";
  auto file = CreateStoreFile(Folder(directory), name);
  auto* info = new DBInfo(file.get(), o.ignoreFieldsAltogether ? 0 : 1, o.defaultFieldPlan,
                          o.ignoreFieldsByDefault ? 0 : 1, DBInfo::kBuilderStoreFlags);
  // The kinds of terms the fields without options of their own are parsed into.
  info->defaultParseOptions = ParseTypeBits(nlpenv::ParseType);
  // Declared at once, every standard field keeps its type and plan even where a source names it
  // without them; lazily, a field enters the plan when a source first names it.
  if (!o.lazyRegisterFields) DeclareStandardTags(info);
  // The plan works on the file by a plain pointer, so the file must stay alive with it. The map
  // holds it until TakePlanFile passes it to a table, DropPlan deletes both, or the policy goes.
  supports_->planFiles[info] = file.release();
  return info;
}

FieldScan* PrivateBuildDBPolicy::CreateFieldScan(std::istream* input, int skipNumbers, DBInfo* fieldPlan,
                                                 const char* sourceName) {
  return StandardFieldScan::Create(input, Or(sourceName, GetBuildOptions().sourceFile), skipNumbers, 1, fieldPlan);
}

DBInfo* PrivateBuildDBPolicy::NewIndex(CorpusFileTable* table, const char* directory, const char* rootName,
                                       const char* postingsTag, int newInfo, int32_t recordSize) {
  ORV_GOAL("query", "PrivateBuildDBPolicy", "NewIndex");
  const BuildOptions& o = GetBuildOptions();
  const std::string root = RootOf(rootName, kBuildCreate);
  DatabaseRolePolicy* roles = RolePolicy();
  DBInfo* info = nullptr;
  // With newInfo the plan is created, registered at once and returned. Without it the result is
  // null, because the caller already has a plan and registers that one itself.
  if (newInfo) {
    info = CreateDBFieldPlan(directory, root.c_str());
    table->RegisterObject((root + ".dbi").c_str(), nullptr, DatabaseInfoRole, info, supports_->TakePlanFile(info),
                          roles->DatabaseInfoMaker(), static_cast<int32_t>(roles->DatabaseInfoMaker()->VersionKeyOf(info)));
  }
  // A summary record has to be smaller than a page; one of equal size is refused too. With pages
  // of 4096 bytes a record of 4095 passes and one of 4096 raises the error, before the summary
  // store is created.
  if (recordSize >= o.cachingPageSize) InvalidArgumentError("eltStorage < pageSize", "ElementCache::ElementCache");
  roles->CreateObject(table, SubdocsRole, roles->SubdocMaker(), (root + ".sbd").c_str());
  // The tag is only tested for null and its text is not used here. Null, as passed for a merge,
  // means that no ".wts" store is made.
  if (postingsTag) roles->CreateObject(table, PostingsRole, roles->PostingsMaker(), (root + ".wts").c_str());
  return info;
}

IDFStatistics* PrivateBuildDBPolicy::NewStatistics(CorpusFileTable* table, const char* directory, const char* rootName,
                                                   int32_t buildMode, int32_t) {
  ORV_GOAL("query", "PrivateBuildDBPolicy", "NewStatistics");
  DatabaseRolePolicy* roles = RolePolicy();
  const std::string root = RootOf(rootName, buildMode);
  if (buildMode == kBuildMerge) {
    // A database to be merged keeps its postings for the merge: merge statistics.
    auto file = CreateStoreFile(Folder(directory), root + ".stt");
    // Merge statistics are constructed and registered here because the role's own maker, used for
    // the other modes through CreateObject, is not what a merge needs.
    IDFStatistics* statistics =
        new MergeStatistics(roles->PageCache(), GetBuildOptions().cachingPageSize, file.get(), nullptr, nullptr);
    table->RegisterObject((root + ".stt").c_str(), nullptr, StatisticsRole, statistics, file.get(),
                          roles->StatisticsMaker(), static_cast<int32_t>(statistics->VersionKey()));
    // The table has the file now. Letting go only after RegisterObject has returned means that a
    // throw before that point still deletes the file.
    file.release();
    return statistics;
  }
  return static_cast<IDFStatistics*>(
      roles->CreateObject(table, StatisticsRole, roles->StatisticsMaker(), (root + ".stt").c_str()));
}

TermSpace* PrivateBuildDBPolicy::NewTermSpace(DatabaseParts* parts, const char* directory, const char* rootName,
                                              const char* lexiconList, const char* languageName,
                                              const char* dictionaryName) {
  ORV_GOAL("query", "PrivateBuildDBPolicy", "NewTermSpace");
  const std::string folder = Folder(directory);
  const std::string root = RootOf(rootName, parts->buildMode);
  CorpusFileTable* table = parts->table;
  // Both files are declared before the morpher and lexicon that are built on them. If something
  // below throws, locals are destroyed in reverse order, so the objects go first and their files
  // last.
  auto tlx = CreateStoreFile(folder, root + ".tlx");
  auto tix = CreateStoreFile(folder, root + ".tix");
  TermLexicon* lexicon = nullptr;
  MorpherBuilder builder(*resources_);
  builder.EncipherWords(GetBuildOptions().encryptStrings);
  // New words and phrases are numbered by the new statistics, as their elements.
  CodeCounter* numbering = parts->statistics ? parts->statistics->Numbering() : nullptr;
  std::unique_ptr<Morpher> morpher(builder.BuildMorpher(tix.get(), tlx.get(), 0, numbering, lexiconList,
                                                        languageName, dictionaryName, &lexicon));
  std::unique_ptr<TermLexicon> ownLexicon(lexicon);
  auto* termMorpher = static_cast<TermMorpher*>(morpher.get());
  table->RegisterObject((root + ".tlx").c_str(), nullptr, LocalLexiconRole, lexicon, tlx.get(), &supports_->lexicon,
                        0);
  ownLexicon.release();
  tlx.release();
  // The version key registered here becomes the file word that MorpherSupport::ReadObject tests on
  // reopening, so it has to come from the morpher itself.
  table->RegisterObject((root + ".tix").c_str(), nullptr, MorpherRole, static_cast<Morpher*>(termMorpher), tix.get(),
                        &supports_->morpher, static_cast<int32_t>(termMorpher->VersionKey()));
  morpher.release();
  tix.release();
  parts->morpher = termMorpher;
  RegisterFoundResources(table, termMorpher, languageName, dictionaryName);

  auto tsq = CreateStoreFile(folder, root + TermSpace::kExtension);
  // Held by a plain pointer until the table has it: the handler below deletes the space if
  // registering throws, and tsq, still owned, deletes the file after it.
  auto* space = new TermSpace(termMorpher, RolePolicy()->PageCache(), GetBuildOptions().cachingPageSize, tsq.get());
  try {
    table->RegisterObject((root + TermSpace::kExtension).c_str(), nullptr, TermUniverseRole,
                          static_cast<TermStore*>(space), tsq.get(), RolePolicy()->TermUniverseMaker(), 0);
  } catch (...) {
    delete space;
    throw;
  }
  tsq.release();
  parts->termSpace = space;
  // Closes the circle between the two: the words of the space take their numbers from the
  // statistics, and the statistics get the space as owner. It is done last, when the space is
  // complete and registered.
  if (parts->statistics) parts->statistics->SetOwner(space);
  return space;
}

namespace {

// A found resource is registered by the name it is found by again along the data path.
std::string BaseName(const char* path) {
  // Starts at the whole path, so a usable name remains even if ParsePieces does not move the
  // pointer. An empty path gives an empty name.
  const char* base = path;
  FileNameParts::ParsePieces(path, nullptr, &base, nullptr, nullptr);
  return base;
}

}  // namespace

void PrivateBuildDBPolicy::RegisterFoundResources(CorpusFileTable* table, TermMorpher* morpher,
                                                  const char* languageName, const char* dictionaryName) {
  // Language, dictionary and lexicons are registered without a file, because they are not stores
  // of this database; reopening finds them by name through the loaders. The language comes first,
  // since the dictionary and the lexicons are looked up for it.
  FoundResources& found = supports_->found;
  char path[FileNameBuffer::kCapacity];
  LanguageSpec* language;
  {
    ORV_GOAL("query", "PrivateBuildDBPolicy", "FindingAndRegisteringLanguage");
    path[0] = '\0';
    language = resources_->FindLanguage(languageName && *languageName ? languageName : nullptr, path);
    table->RegisterObject(BaseName(path).c_str(), nullptr, LanguageRole, language, nullptr, found.Languages(),
                          static_cast<int32_t>(Version::MakeKey("LNG", 2)));
  }
  if (language->dictionary && !IsEnglishEdition()) {
    ORV_GOAL("query", "PrivateBuildDBPolicy", "FindingAndRegisteringJMorphDic");
    // The buffer still holds the path of the language. It is emptied so that a lookup that fills
    // in nothing cannot register the dictionary under the language's name.
    path[0] = '\0';
    resources_->FindJMorphDic(language, dictionaryName && *dictionaryName ? dictionaryName : nullptr, path);
    // The dictionary hands out no object: the table records it by name alone.
    table->RegisterObject(BaseName(path).c_str(), nullptr, JapaneseDictionaryRole, nullptr, nullptr,
                          found.Dictionaries(), static_cast<int32_t>(Version::MakeKey("DIC", 5)));
  }
  ORV_GOAL("query", "PrivateBuildDBPolicy", "IteratingThroughLexicons");
  // The lexicons are registered under the names the morpher lists, not under a path, and each is
  // looked up again here to have an object for the table.
  for (const std::string& name : morpher->LexiconNames()) {
    Lexicon* lexicon = resources_->FindLexicon(language, name.c_str(), nullptr);
    table->RegisterObject(name.c_str(), nullptr, CoreLexiconRole, lexicon, nullptr, found.Lexicons(),
                          static_cast<int32_t>(Version::MakeKey("CLX", 1)));
  }
}

TermFrequencies* PrivateBuildDBPolicy::BuildFreqs(OSFile* file, IDFStatistics* statistics, int32_t recordSize,
                                                  int weighted) {
  ORV_GOAL("query", "PrivateBuildDBPolicy", "BuildFreqs");
  const BuildOptions& o = GetBuildOptions();
  // Here recordSize only picks the variant and is not the size the sorter stores: weighted with 8
  // gives kPFQ, whose records take 12 bytes. The callers in this policy pass 8 and unweighted,
  // which gives kOFQ with records of 8 bytes.
  TermFrequencies::Variant variant = weighted ? (recordSize == 12 ? TermFrequencies::kOPQ : TermFrequencies::kPFQ)
                                              : (recordSize == 8 ? TermFrequencies::kOFQ : TermFrequencies::kTFQ);
  return new TermFrequencies(o.termRunSize, o.cachingPageSize, file, statistics, 32, o.absoluteTF ? 0 : 1, variant);
}

LocalIndexedCorpus* PrivateBuildDBPolicy::CreateDatabase(DatabaseParts* parts, const char* directory,
                                                         const char* sourceName, int32_t buildMode,
                                                         const char* rootName, const char* lexiconList,
                                                         const char* languageName, const char* dictionaryName) {
  ORV_GOAL("query", "PrivateBuildDBPolicy", "CreateDatabase");
  const BuildOptions& o = GetBuildOptions();
  const std::string folder = Folder(directory);
  parts->sourceName = Or(sourceName, o.sourceFile);
  const std::string root = RootOf(rootName, buildMode);
  parts->buildMode = buildMode;
  DatabaseRolePolicy* roles = RolePolicy();
  // An incremental build takes plan, statistics, term space, morpher and summaries from the stored
  // database. A field plan already in parts is overwritten, and the lexicon, language and
  // dictionary arguments are not used.
  if (buildMode == kBuildIncrement) {
    ORV_GOAL("query", "PrivateBuildDBPolicy", "ReadingFromExistingFileTable");
    parts->table = CorpusFileTable::Open(folder.c_str(), roles->PageCache(), root.c_str(), 1, nullptr);
    // parts->table only borrows. This pointer owns the table until the corpus has been constructed
    // over it, so a throw from that constructor does not leak it; afterwards the corpus is the
    // owner.
    std::unique_ptr<CorpusFileTable> table(parts->table);
    auto* corpus = new LocalIndexedCorpus(roles, folder.c_str(), parts->table, 1, 1, nullptr);
    table.release();
    std::unique_ptr<LocalIndexedCorpus> owned(corpus);
    parts->statistics = corpus->Statistics();
    parts->dbinfo = corpus->GetDBInfo();
    // The cast gives null for a term store of another kind. The morpher then stays null as well,
    // and the check below ends the build instead of letting a parse run without one.
    parts->termSpace = dynamic_cast<TermSpace*>(corpus->GetTermStore());
    parts->morpher = parts->termSpace ? parts->termSpace->GetLexicons() : nullptr;
    if (!parts->morpher || !parts->dbinfo)
      InvalidArgumentError("(morpher != 0 && dbinfo != 0)", "PrivateBuildDBPolicy::CreateDatabase");
    parts->subdocs = static_cast<DocumentCache*>(corpus->Subdocs());
    if (!parts->sourceName.empty())
      parts->sourceNumber = parts->table->RegisterFileName(parts->sourceName.c_str(), nullptr, 0)->keyReference;
    return owned.release();
  }

  auto oft = CreateStoreFile(folder, root + ".oft");
  parts->table = new CorpusFileTable(folder.c_str(), roles->PageCache(), o.cachingPageSize, oft.release(), 1);
  std::unique_ptr<CorpusFileTable> table(parts->table);
  // A merge database gets no postings store. Its term records stay in the ".tfq" sorter created
  // further down, which FinishCompile leaves undrained.
  const char* postingsTag = buildMode == kBuildMerge ? nullptr : "IWT";
  // A plan made beforehand brings its own file, which TakePlanFile yields here for the
  // registration. Otherwise NewIndex creates and registers the plan and returns it.
  if (parts->dbinfo) {
    NewIndex(parts->table, folder.c_str(), root.c_str(), postingsTag, 0, kSubdocSummarySize);
    parts->table->RegisterObject((root + ".dbi").c_str(), nullptr, DatabaseInfoRole, parts->dbinfo,
                                 supports_->TakePlanFile(parts->dbinfo), roles->DatabaseInfoMaker(),
                                 static_cast<int32_t>(roles->DatabaseInfoMaker()->VersionKeyOf(parts->dbinfo)));
  } else {
    parts->dbinfo = NewIndex(parts->table, folder.c_str(), root.c_str(), postingsTag, 1, kSubdocSummarySize);
  }
  // The statistics have to exist before the term space, because NewTermSpace takes the numbering
  // of new words and phrases from them.
  parts->statistics = NewStatistics(parts->table, folder.c_str(), root.c_str(), buildMode, 8);
  NewTermSpace(parts, folder.c_str(), root.c_str(), lexiconList, languageName, dictionaryName);
  auto* corpus = new LocalIndexedCorpus(roles, folder.c_str(), parts->table, 1, 1, nullptr);
  table.release();
  if (buildMode == kBuildMerge) {
    auto tfq = CreateStoreFile(folder, root + ".tfq");
    TermFrequencies* frequencies = BuildFreqs(tfq.get(), parts->statistics, 8, 0);
    parts->table->RegisterObject((root + ".tfq").c_str(), nullptr, MergePostingsRole, frequencies, tfq.get(),
                                 roles->TermFrequenciesMaker(),
                                 static_cast<int32_t>(roles->TermFrequenciesMaker()->VersionKeyOf(frequencies)));
    tfq.release();
  }
  // The summaries are fetched from the corpus, which reads them through the table, so the parse
  // numbers its subdocuments in the same store that the finished corpus uses.
  parts->subdocs = static_cast<DocumentCache*>(corpus->Subdocs());
  if (!parts->sourceName.empty())
    parts->sourceNumber = parts->table->RegisterFileName(parts->sourceName.c_str(), nullptr, 0)->keyReference;
  return corpus;
}

ParsedDocumentSet* PrivateBuildDBPolicy::ParseDocumentSet(FieldScan* scan, DatabaseParts* parts, const char* directory,
                                                          const char* rootName) {
  ORV_GOAL("query", "PrivateBuildDBPolicy", "ParseDocumentSet");
  DatabaseRolePolicy* roles = RolePolicy();
  auto* values =
      static_cast<FieldPostings*>(parts->table->LookupObject(FieldPostingsRole, roles->FieldPostingsMaker(), 1));
  // The first parse of a new database creates the field postings. Later files of a list, and
  // updates of a database that has them, find them in the table and add to the same store.
  if (!values) {
    const std::string root = Or(rootName, GetBuildOptions().outputRoot);
    (void)directory;
    values = static_cast<FieldPostings*>(
        roles->CreateObject(parts->table, FieldPostingsRole, roles->FieldPostingsMaker(), (root + ".fvi").c_str()));
  }
  return new ParsedDocumentSet(scan, parts, values);
}

ParsedDocumentSet* PrivateBuildDBPolicy::ParseDocumentSet(std::istream* input, DatabaseParts* parts,
                                                          const char* directory, const char* rootName) {
  FieldScan* scan = CreateFieldScan(input, GetBuildOptions().buildSkipNumbers, parts->dbinfo, parts->sourceName.c_str());
  if (!scan) InvalidArgumentError("(fieldScan != 0)", "PrivateBuildDBPolicy::ParseDocumentSet");
  // Holds the scan while the set is being made, so a throw from there still deletes it. The set
  // reads the scan from its construction on but owns it only after AdoptScan.
  std::unique_ptr<FieldScan> owned(scan);
  ParsedDocumentSet* set = ParseDocumentSet(scan, parts, directory, rootName);
  set->AdoptScan(owned.release());
  return set;
}

// The caller always gets an open file, as a failure to create one ends in FatalError. Closing it
// is the only clean-up needed, and it cannot be opened a second time by name.
std::unique_ptr<OSFile> PrivateBuildDBPolicy::TemporaryFile(const char* stem) {
  pel::win32::fs::MappedPath mapped;
  auto name = pel::win32::fs::MakeTemporaryFile(stem, &mapped);
  if (!name) FatalError("PrivateBuildDBPolicy: cannot create a temporary file");
  auto file = std::make_unique<OSFile>(name->c_str(), 2, 0);
  // The open file keeps its data; the name goes at once.
  mapped.Remove();
  return file;
}

namespace {

// A live summary's state word holds its subdocument's term total.
void KeepSummaryTermTotal(DocumentCache* subdocs, int32_t subdoc, int32_t total) {
  // The sign is tested before the cast below, where -1 would turn into 4294967295. A subdocument
  // without a summary record is passed over in silence, and a negative total is stored as 0.
  if (!subdocs || subdoc < 0) return;
  if (SubdocSummary* r = subdocs->GetSummaryRecord(static_cast<uint32_t>(subdoc), 1)) r->state = total < 0 ? 0 : total;
}

// The records and subterms of the term-cache walk once the parsed sets are gone: records are
// scratch, as the summaries were made by the parse; subterms come from the term space.
class CachedTerms : public IndexTermStore, public SubdocRecords {
 public:
  CachedTerms(TermStore* store, DocumentCache* subdocs) : store_(store), subdocs_(subdocs) {}
  void KeepTermTotal(int32_t subdoc, int32_t total) override { KeepSummaryTermTotal(subdocs_, subdoc, total); }
  int TermCacheTest() override { return 0; }
  IndexSubterms* NewItemSubterms(const TermCacheItem& item, int32_t parseKind) override {
    return NewStoreSubterms(store_, item, parseKind);
  }
  // Empty, as is the next method, because the cache has already been filled file by file when this
  // object is used.
  void CollectCorpusTermStatistics(IndexDocumentSet*, IndexingTermCache*, SubdocRecords*, int32_t) override {}
  void CollectTermStatistics(IndexSubdocIterator*, IndexingTermCache*, SubdocRecords*, int32_t) override {}
  int32_t* SubdocRecord(IndexSubdoc*, int32_t* document) override {
    *document = 0;
    return Scratch();
  }
  int32_t* DocumentRecord(int32_t) override { return Scratch(); }

 private:
  int32_t* Scratch() {
    // One buffer serves both record methods and is zeroed on each call, so a returned pointer is
    // good only until the next call and nothing written to it is kept.
    for (int32_t& w : scratch_) w = 0;
    return scratch_;
  }
  TermStore* store_;
  DocumentCache* subdocs_;
  int32_t scratch_[SubdocRecords::kWords] = {};
};

}  // namespace

// The sorter of one compile step and, for an incremental build, the statistics that count the
// new documents apart; both on temporary files. When the parse kind asks for subterms of
// attested phrases, a term cache collects the terms of every document first.
struct PrivateBuildDBPolicy::CompileState {
  // The members are ordered for destruction, which runs from the last to the first: a file is
  // declared before the object that works on it, and added before own, because the sorter may have
  // those statistics as its consumer.
  std::unique_ptr<OSFile> statisticsFile;
  std::unique_ptr<BuildBTreeStatistics> added;
  std::unique_ptr<OSFile> frequencyFile;
  std::unique_ptr<TermFrequencies> own;
  // The sorter in use, not an owner. It points to the caller's sorter, to the one in the table of
  // a merge build, or to own.
  TermFrequencies* frequencies = nullptr;
  uint32_t firstSubdoc = 0;
  IndexOptions options;
  std::unique_ptr<OSFile> cacheFile;
  std::unique_ptr<BuildTermCache> cache;
  std::unique_ptr<CachedTerms> cached;
};

std::unique_ptr<PrivateBuildDBPolicy::CompileState> PrivateBuildDBPolicy::StartCompile(DatabaseParts* parts,
                                                                                          TermFrequencies* given) {
  auto state = std::make_unique<CompileState>();
  // Remembers where this step's numbers begin. It serves as the first document of the index
  // options and as the base from which FinishCompile counts the new subdocuments.
  if (parts->subdocs) state->firstSubdoc = parts->subdocs->NextNumber();
  BuildSettings settings;
  const int withCache = GetBuildSettings(&settings);
  state->options.parseKind = settings.parseKind;
  state->options.subtermCoefficient = settings.subtermCoefficient;
  state->options.uniqueTermCount = settings.uniqueTermCount;
  state->options.parseFlags = settings.parseFlags;
  state->options.firstDocument = static_cast<int32_t>(state->firstSubdoc);
  if (withCache) {
    ORV_GOAL("query", "PrivateBuildDBPolicy", "CreatingTermCache");
    state->cacheFile = TemporaryFile("trm");
    state->cache = std::make_unique<BuildTermCache>(state->cacheFile.get());
    state->cached = std::make_unique<CachedTerms>(parts->termSpace, parts->subdocs);
  }
  // The order of the cases decides who owns the sorter: one given by the caller comes first, then
  // the table's own for a merge, which has to outlive this step. Otherwise a temporary sorter is
  // made that is drained and dropped by FinishCompile.
  if (given) {
    state->frequencies = given;
  } else if (parts->buildMode == kBuildMerge) {
    state->frequencies = static_cast<TermFrequencies*>(
        parts->table->EnsureObject(MergePostingsRole, RolePolicy()->TermFrequenciesMaker(), 1));
  } else {
    if (parts->buildMode == kBuildIncrement) {
      state->statisticsFile = TemporaryFile("stt");
      // These statistics are made over the database's own and count only the new subdocuments, so
      // the sorter below must be given them as consumer and not the originals in parts.
      state->added = std::make_unique<BuildBTreeStatistics>(RolePolicy()->PageCache(), GetBuildOptions().cachingPageSize,
                                                            parts->statistics, state->statisticsFile.get());
    }
    state->frequencyFile = TemporaryFile("frq");
    state->own.reset(BuildFreqs(state->frequencyFile.get(),
                                state->added ? state->added.get() : parts->statistics, 8, 0));
    state->frequencies = state->own.get();
  }
  return state;
}

void PrivateBuildDBPolicy::FinishCompile(DatabaseParts* parts, CompileState* state) {
  // The summaries number the subdocuments as the parse makes them (their code counter is
  // not used by a build).
  uint32_t next = state->firstSubdoc;
  // Next minus first is the number of subdocuments this step added. With a first number of 100 and
  // a next number of 130, the separate statistics of an incremental build get 30, while a build
  // without them sets 130. The count is in place before the postings pass starts.
  if (parts->subdocs) next = parts->subdocs->NextNumber();
  // The incremental counts reach the database's own statistics in the postings pass.
  if (state->added)
    state->added->SetDocumentCount(static_cast<int32_t>(next - state->firstSubdoc));
  else
    parts->statistics->SetDocumentCount(static_cast<int32_t>(next));
  // A merge keeps its sorted records for later, so only the other modes stream them into the
  // statistics.
  if (parts->buildMode != kBuildMerge) state->frequencies->DrainPostings();
  // The sorter goes before the added statistics, because it holds them as its consumer.
  state->own.reset();
  state->added.reset();
}

void PrivateBuildDBPolicy::ComputeIndex(IndexDocumentSet* set, CompileState* state) {
  auto* parsed = dynamic_cast<ParsedDocumentSet*>(set);
  // A parsed set implements both interfaces. In another set they are searched for by dynamic_cast:
  // without SubdocRecords the step fails, whereas a null term store is passed on to
  // IDF::ComputeIndex. The cache is null as well unless the parse kind asked for one.
  SubdocRecords* records = parsed ? static_cast<SubdocRecords*>(parsed) : dynamic_cast<SubdocRecords*>(set);
  IndexTermStore* terms = parsed ? static_cast<IndexTermStore*>(parsed) : dynamic_cast<IndexTermStore*>(set);
  if (!records) InvalidArgumentError("(record != 0)", "PrivateBuildDBPolicy::CompileDatabase");
  IDF::ComputeIndex(set, records, terms, state->cache.get(), state->frequencies, state->options);
}

void PrivateBuildDBPolicy::CompileDatabase(IndexDocumentSet* set, DatabaseParts* parts, TermFrequencies* frequencies,
                                           int finish) {
  ORV_GOAL("query", "PrivateBuildDBPolicy", "CompileDatabase");
  std::unique_ptr<CompileState> state = StartCompile(parts, frequencies);
  ComputeIndex(set, state.get());
  // With finish 0 neither the document count is set nor the postings pass run; both are left to
  // the owner of the sorter that was passed in. A temporary sorter made here dies with the state,
  // so its records go no further without finish.
  if (finish) FinishCompile(parts, state.get());
}

void PrivateBuildDBPolicy::CompileListOfFileDirs(const char* const* fileList, DatabaseParts* parts, int32_t depth) {
  ORV_GOAL("query", "PrivateBuildDBPolicy", "CompileListOfFileDirs");
  // One sorter for the whole list: its postings pass runs once, after the last file.
  std::unique_ptr<CompileState> state = StartCompile(parts, nullptr);
  // The list ends at a null pointer or at an empty string, and a null list counts as empty. An
  // empty list still reaches FinishCompile.
  for (const char* const* entry = fileList; entry && *entry && **entry; ++entry) {
    const pel::win32::fs::Kind kind = pel::win32::fs::TargetKindOf(*entry);
    if (kind == pel::win32::fs::Kind::Missing) continue;  // a source that cannot be found is skipped
    if (kind == pel::win32::fs::Kind::Folder) {
      // The depth counts folder levels. At 0 a listed folder is skipped, at 1 its own files are
      // compiled but not its subfolders, and at 2 the files of its direct subfolders are compiled
      // too.
      if (depth > 0) CompileDirectory(*entry, parts, state.get(), depth - 1);
    } else {
      CompileFile(*entry, parts, state.get());
    }
  }
  // The files only collected their terms: the index is computed once, over all of them.
  if (state->cache)
    IDF::ComputeIndex(state->cached.get(), state->cached.get(), state->cache.get(), state->frequencies, state->options);
  FinishCompile(parts, state.get());
}

void PrivateBuildDBPolicy::CompileDirectory(const std::string& path, DatabaseParts* parts, CompileState* state,
                                            int32_t depth) {
  namespace fs = pel::win32::fs;
  auto entries = fs::ListFolder(path);
  // A folder that cannot be listed is passed over without an error, and the build goes on with the
  // next entry.
  if (!entries) return;
  // A link is an entry of its own: never followed into another tree.
  for (const fs::Entry& e : *entries) {
    std::string full = path + "/" + e.name;
    if (e.kind == fs::Kind::Folder) {
      if (depth > 0) CompileDirectory(full, parts, state, depth - 1);
    } else if (e.kind == fs::Kind::File) {
      CompileFile(full, parts, state);
    }
  }
}

void PrivateBuildDBPolicy::CompileFile(const std::string& path, DatabaseParts* parts, CompileState* state) {
  std::ifstream in = pel::win32::fs::InputStream(path);
  // A file that cannot be opened is skipped before its name is registered, so it leaves no entry
  // in the table.
  if (!in) return;
  parts->sourceName = path;
  // The number must be set before the set is made: the constructor of the set copies it into its
  // field manager, and the summaries read it from parts as they are written.
  parts->sourceNumber = parts->table->RegisterFileName(path.c_str(), nullptr, 0)->keyReference;
  // Declared after the stream it reads, so the set is destroyed first. With a cache it only adds
  // its terms there; without one its index is computed at once into the sorter shared by the whole
  // list.
  std::unique_ptr<ParsedDocumentSet> set(ParseDocumentSet(&in, parts, nullptr, nullptr));
  if (state->cache)
    set->CollectCorpusTermStatistics(set.get(), state->cache.get(), set.get(), state->options.parseFlags);
  else
    ComputeIndex(set.get(), state);
}

// ParsedDocumentSet

namespace {

// The field-wise manager whose field and document extents name the source file.
class SourceFieldNLP : public FieldNLP {
 public:
  SourceFieldNLP(FieldScan* scan, Preprocessor* pp, Morpher* morpher, DBInfo* info, int32_t source)
      : FieldNLP(scan, pp, morpher, info, 0), source_(source) {}
  void EndField() override {
    // The source number is entered before the base method runs, which then closes the field with
    // it; EndDocument does the same for the document's extent.
    preprocessor_->field.extra = source_;
    FieldNLP::EndField();
  }
  void EndDocument() override {
    preprocessor_->document.extra = source_;
    FieldNLP::EndDocument();
  }

 private:
  int32_t source_;
};

// A term of a subdocument: its record in the term store and its count there.
struct ParsedEntry {
  TermRecord record;
  int32_t count;
};
using ParsedEntries = std::map<int32_t, ParsedEntry>;

TermCacheItem ItemOf(const ParsedEntry& entry) {
  // Passes the full code of the record, not the masked element that is the key of the map, because
  // NewStoreSubterms tests flag bits of the code. Both words go along, so the record can be
  // rebuilt from the item.
  return {entry.record.code, {entry.record.first, entry.record.second}, entry.count, gDefaultPostingWeight};
}

class ParsedTerm : public IndexingTerm {
 public:
  // Copies the entry, so a term stays valid after the iterator has moved on or its subdocument has
  // gone. The store is only borrowed.
  ParsedTerm(int32_t element, const ParsedEntry& entry, TermStore* store)
      : element_(element), entry_(entry), store_(store) {}
  IndexSubterms* NewSubterms(int32_t parseKind, int32_t, int32_t* element) override {
    // Reports the masked element under which the term is counted. The result is null when the term
    // has no subterms to give, which callers have to expect.
    if (element) *element = element_;
    return NewStoreSubterms(store_, ItemOf(entry_), parseKind);
  }
  int32_t Occurrences() override { return entry_.count; }
  double Weight() override { return 1.0; }

 private:
  int32_t element_;
  ParsedEntry entry_;
  TermStore* store_;
};

class ParsedTerms : public IndexTermIterator {
 public:
  // Holds iterators into the map of its ParsedSubdoc, which therefore has to outlive it. The map
  // is ordered, so terms come in ascending order of element; each one belongs to the caller.
  ParsedTerms(const ParsedEntries& terms, TermStore* store) : it_(terms.begin()), end_(terms.end()), store_(store) {}
  bool Next(IndexingTerm** term) override {
    if (it_ == end_) return false;
    *term = new ParsedTerm(it_->first, it_->second, store_);
    ++it_;
    return true;
  }

 private:
  ParsedEntries::const_iterator it_, end_;
  TermStore* store_;
};

class ParsedSubdoc : public IndexSubdoc {
 public:
  ParsedSubdoc(uint32_t number, ParsedEntries terms, TermStore* store)
      : number_(number), terms_(std::move(terms)), store_(store) {}
  IndexTermIterator* NewTermIterator(int32_t) override { return new ParsedTerms(terms_, store_); }
  // Yields zeros because the real summary record was already written by Impl::Next when the
  // subdocument was made.
  void GetSummary(uint32_t summary[3]) override { summary[0] = summary[1] = summary[2] = 0; }
  uint32_t Number() const { return number_; }
  const ParsedEntries& Terms() const { return terms_; }

 private:
  uint32_t number_;
  ParsedEntries terms_;
  TermStore* store_;
};

// The subterm codes of the store as index subterms; unknown codes are passed over.
class StoreSubterms : public IndexSubterms {
 public:
  // Each subterm is reported with the count of its whole phrase: a phrase that occurs 3 times
  // gives each of its parts 3 occurrences.
  StoreSubterms(TermStore* store, const TermRecord& record, int32_t mode, int32_t count)
      : codes_(store, record, mode), count_(count) {}
  bool Next(IndexSubterm* subterm) override {
    uint32_t code;
    while (codes_.Next(&code)) {
      if (IsUnknownTermCode(code)) continue;
      *subterm = {static_cast<int32_t>(code & kElementMask), count_, 1.0, 0};
      return true;
    }
    return false;
  }

 private:
  TermStore_SubtermIterator codes_;
  int32_t count_;
};

}  // namespace

IndexSubterms* NewStoreSubterms(TermStore* store, const TermCacheItem& item, int32_t parseKind) {
  // Only the low two bits of the parse kind select the mode: 6 gives mode 2, while 4 gives mode 0
  // and therefore null. Null also stands for an item flagged as having no subterms, such as one
  // whose code is never expanded.
  const int32_t mode = parseKind & 3;
  if (!store || mode == 0 || (item.element & TermCacheItem::kNoSubterms) || IsUnknownTermCode(item.element))
    return nullptr;
  return new StoreSubterms(store, TermRecord{item.element, item.words[0], item.words[1]}, mode, item.count);
}

BuildTermCache::BuildTermCache(OSFile* file)
    : cache_(std::make_unique<TermCache>(file, 0, GetBuildOptions().cachingPageSize)) {}

BuildTermCache::~BuildTermCache() = default;

void BuildTermCache::AddItem(const TermCacheItem& item) {
  TermCacheElement element;
  // The bytes are copied as they are, here and back again in the iterator. The assertion compares
  // sizes alone, so a change to the fields of one structure has to be made in the same order in
  // the other.
  static_assert(sizeof element == sizeof item);
  std::memcpy(&element, &item, sizeof element);
  cache_->AddElement(element);
}

// A document ends with a placeholder: an entry no term has.
void BuildTermCache::EndDocument() { cache_->AddPlaceholder(); }

namespace {

class BuildTermCacheItems : public TermCacheIterator {
 public:
  explicit BuildTermCacheItems(TermCache_Iterator* elements) : elements_(elements) {}
  int Next(TermCacheItem* item) override {
    char* element;
    int placeholder = 0;
    // Three outcomes are told apart: end of the cache, end of a document, and an item. The item
    // argument is written only in the last case and keeps its old content in the others.
    if (!elements_->Next(&element, &placeholder)) return kEnd;
    if (placeholder) return kDocumentEnd;
    std::memcpy(item, element, sizeof *item);
    return kItem;
  }

 private:
  std::unique_ptr<TermCache_Iterator> elements_;
};

}  // namespace

TermCacheIterator* BuildTermCache::NewIterator(int32_t argument) {
  return new BuildTermCacheItems(cache_->NewIterator(argument));
}

class ParsedDocumentSet::Impl {
 public:
  Impl(FieldScan* scan, DatabaseParts* parts, FieldPostings* values)
      : parts(parts), pp(scan), nlp(scan, &pp, parts->morpher, parts->dbinfo, parts->sourceNumber) {
    // Atomized fields take their value from the lexicon of their value type: text from the
    // database's own words, numbers and dates from the built-in recognisers.
    if (parts->morpher) {
      LanguageSpec* language = parts->morpher->Language();
      // Slot 0 is filled only when the morpher is an IndexMorpher; with another kind it stays as
      // the manager set it up.
      if (auto* index = dynamic_cast<IndexMorpher*>(parts->morpher)) nlp.fieldLexicons[0] = index->GetTermLexicon();
      const int32_t pageSize = GetBuildOptions().cachingPageSize;
      nlp.fieldLexicons[kIntegerValue] =
          NLPUtil::CreateLexicon("integer", OrvanePolicy::DataPath(), 0, language, LocalOVPOL::SharedCache(), pageSize, 0);
      nlp.fieldLexicons[kDateValue] =
          NLPUtil::CreateLexicon("dates", OrvanePolicy::DataPath(), 0, language, LocalOVPOL::SharedCache(), pageSize, 0);
    }
    nlp.fieldPostings = values;
    if (GetBuildOptions().splitSubdocuments) {
      int32_t min = -1, target = -1, max = -1;
      NLPManager::ResolveSubdocLimits(&min, &target, &max);
      nlp.SetSubdocLimits(min, target, max);
    }
  }

  // The next field region as a subdocument, null after the last document.
  ParsedSubdoc* Next() {
    // Returns from the middle of a document, so inDocument has to survive between calls. For one
    // document with two regions, the first call opens it and yields region one, the second goes
    // straight to region two, and the third finds no more, clears the flag, fails to get a
    // document and returns null.
    for (;;) {
      if (!inDocument) {
        if (!nlp.NextDocument()) return nullptr;
        inDocument = true;
        ++documents;
      }
      if (!nlp.NextSentenceAcrossFields()) {
        inDocument = false;
        continue;
      }
      ParsedEntries terms;
      while (nlp.NextSentence()) {
        TermDescription term;
        int32_t type;
        while (nlp.NextTerm(&term, &type)) {
          TermRecord record;
          if (!Record(term, &record)) continue;
          // A new entry starts at 0 and is raised right after, so the first occurrence counts 1.
          // Codes that differ only outside kElementMask share an entry, which keeps the record of
          // the first.
          auto [at, added] = terms.try_emplace(static_cast<int32_t>(record.code & kElementMask), ParsedEntry{record, 0});
          ++at->second.count;
        }
      }
      uint32_t number = 0;
      SubdocSummary* record = nullptr;
      int32_t size = 0;
      // Each region gets a summary, and so a number, even if none of its terms was recorded.
      // CollectTermStatistics relies on this when it ends a cache document for each subdocument.
      // The state word starts at 0 and receives the term total later through KeepTermTotal.
      parts->subdocs->NewSummary(&number, &record, &size);
      record->document = static_cast<uint32_t>(nlp.DocumentIndex());
      record->state = 0;
      record->extent = Extent{nlp.regionStart, nlp.regionLength, parts->sourceNumber};
      // A subdocument lies in one field: the field it belongs to, as summaries are read.
      record->tag = nlp.FieldCode();
      nlp.CountTerm(static_cast<int32_t>(number));
      ++subdocs;
      // The terms are moved into the subdocument, which the caller owns, so they are independent
      // of the region that the next call reads.
      return new ParsedSubdoc(number, std::move(terms), parts->termSpace);
    }
  }

  // The term's record: a lone lexeme's code (which is never expanded), or the term space's
  // record of the phrase; false for an unknown word.
  bool Record(const TermDescription& term, TermRecord* record) {
    if (term.count <= 0) return false;
    parts->morpher->VisitRecords(term);
    if (term.count == 1) {
      uint32_t code = term.At(0)->code;
      if (IsUnknownTermCode(code)) return false;
      *record = {SingleLexemeCode(code), 0, 0};
      return true;
    }
    uint32_t codes[TermStore::kMaxPhraseLength];
    // A phrase longer than kMaxPhraseLength is cut to its first codes, so two longer phrases with
    // the same beginning count as one term. An unknown word within the kept part rejects the whole
    // phrase; one beyond the cut is not looked at.
    const int32_t n = term.count < TermStore::kMaxPhraseLength ? term.count : TermStore::kMaxPhraseLength;
    for (int32_t i = 0; i < n; ++i) {
      codes[i] = term.At(i)->code;
      if (IsUnknownTermCode(codes[i])) return false;
    }
    // AddTerm is what brings the phrase into the term space and fills the record. Without a term
    // space phrases are dropped and only single words are indexed.
    return parts->termSpace && parts->termSpace->AddTerm(codes, n, record) && !IsUnknownTermCode(record->code);
  }

  DatabaseParts* parts;
  // Declared before nlp, which takes its address in the constructor.
  Preprocessor pp;
  SourceFieldNLP nlp;
  std::unique_ptr<FieldScan> ownScan;
  bool inDocument = false;
  int32_t documents = 0;
  int32_t subdocs = 0;
  int32_t scratch[SubdocRecords::kWords] = {};
};

namespace {

class ParsedSubdocs : public IndexSubdocIterator {
 public:
  explicit ParsedSubdocs(ParsedDocumentSet::Impl* set) : set_(set) {}
  bool Next(IndexSubdoc** subdoc) override {
    if (stopped_) return false;
    // The position lies in the set and not in this iterator. A second iterator goes on where the
    // first one ended, so a parsed set can be walked only once.
    ParsedSubdoc* next = set_->Next();
    if (!next) return false;
    *subdoc = next;
    return true;
  }
  // Takes effect at the next call of Next, which then answers false without parsing further;
  // nothing resets it.
  void Stop() override { stopped_ = true; }

 private:
  ParsedDocumentSet::Impl* set_;
  bool stopped_ = false;
};

}  // namespace

ParsedDocumentSet::ParsedDocumentSet(FieldScan* scan, DatabaseParts* parts, FieldPostings* fieldPostings)
    : impl_(std::make_unique<Impl>(scan, parts, fieldPostings)) {}

ParsedDocumentSet::~ParsedDocumentSet() = default;

// Expects the very scan that the set was constructed with. From here on the set deletes it.
void ParsedDocumentSet::AdoptScan(FieldScan* scan) { impl_->ownScan.reset(scan); }

IndexSubdocIterator* ParsedDocumentSet::NewSubdocIterator(int32_t) { return new ParsedSubdocs(impl_.get()); }

int32_t* ParsedDocumentSet::SubdocRecord(IndexSubdoc* subdoc, int32_t* document) {
  *document = static_cast<int32_t>(static_cast<ParsedSubdoc*>(subdoc)->Number());
  for (int32_t& w : impl_->scratch) w = 0;
  return impl_->scratch;
}

void ParsedDocumentSet::KeepTermTotal(int32_t subdoc, int32_t total) {
  KeepSummaryTermTotal(impl_->parts->subdocs, subdoc, total);
}

int32_t* ParsedDocumentSet::DocumentRecord(int32_t) {
  for (int32_t& w : impl_->scratch) w = 0;
  return impl_->scratch;
}

IndexSubterms* ParsedDocumentSet::NewItemSubterms(const TermCacheItem& item, int32_t parseKind) {
  return NewStoreSubterms(impl_->parts->termSpace, item, parseKind);
}

void ParsedDocumentSet::CollectCorpusTermStatistics(IndexDocumentSet* set, IndexingTermCache* cache,
                                                    SubdocRecords* store, int32_t parseFlags) {
  // A null set means this one. Walking it parses the source as it goes and consumes it, so the set
  // cannot be indexed a second time afterwards.
  std::unique_ptr<IndexSubdocIterator> subdocs((set ? set : this)->NewSubdocIterator(0));
  CollectTermStatistics(subdocs.get(), cache, store, parseFlags);
}

// Every subdocument is one document of the cache, so that the cache's document numbers are
// the subdocuments' own.
void ParsedDocumentSet::CollectTermStatistics(IndexSubdocIterator* subdocs, IndexingTermCache* cache, SubdocRecords*,
                                              int32_t) {
  // Only a BuildTermCache will do, since items are added through its own methods; another cache or
  // a null iterator raises the error before anything is read.
  auto* terms = dynamic_cast<BuildTermCache*>(cache);
  if (!terms || !subdocs) InvalidArgumentError("(termCache != 0)", "ParsedDocumentSet::CollectTermStatistics");
  IndexSubdoc* next;
  while (subdocs->Next(&next)) {
    std::unique_ptr<IndexSubdoc> subdoc(next);
    auto* parsed = dynamic_cast<ParsedSubdoc*>(subdoc.get());
    if (!parsed) InvalidArgumentError("(subdoc is parsed)", "ParsedDocumentSet::CollectTermStatistics");
    for (const auto& [element, entry] : parsed->Terms()) terms->AddItem(ItemOf(entry));
    // Called for a subdocument without terms as well. If the second of three is empty, the cache
    // holds items, end, end, items, end, and the third still counts as document three; skipping
    // the empty one would shift the numbers after it.
    terms->EndDocument();
  }
}

// Grows while an iterator walks the set, as the subdocument count does, so both are complete only
// after the walk has reached its end.
int32_t ParsedDocumentSet::DocumentCount() const { return impl_->documents; }
int32_t ParsedDocumentSet::SubdocCount() const { return impl_->subdocs; }

}  // namespace orvane
