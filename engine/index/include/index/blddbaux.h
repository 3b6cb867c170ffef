// The private build policy: creates a database's stores in a folder, registers each under its
// role in the database's corpus file table, parses documents into terms and field postings,
// compiles statistics and postings and hands the new database back as an indexed corpus. Every
// build runs inside one build transaction.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "index/dbaux.h"
#include "index/idf.h"
#include "ovkit/api.h"
#include "ovkit/transact.h"

namespace orvane {

class CorpusFileTable;
class DBInfo;
class DocumentCache;
class FieldScan;
class IDFStatistics;
class Morpher;
class NLPResources;
class TermFrequencies;
class TermLexicon;
class TermMorpher;
class TermCache;
class TermSpace;
class TermStore;
class TransactionLockPolicy;

// Build modes.
enum BuildMode : int32_t { kBuildCreate = 0, kBuildMerge = 1, kBuildIncrement = 2 };

// The build's settings and their defaults; a build reads them when it starts.
struct BuildOptions {
  int32_t buildMode = kBuildCreate;
  std::string outputDir;
  std::string outputRoot = "source";
  std::string mergeRoot = "merge";
  std::string sourceFile = "source";
  int32_t cachingPageSize = 8192;
  int32_t subdocsCacheSize = 16;
  int32_t termRunSize = 64;
  int32_t absoluteTF = 0;
  int32_t fieldValueSortSize = 16;
  int32_t postingAlignment = 0;
  int32_t lazyRegisterFields = 0;
  int32_t encryptStrings = 0;
  int32_t ignoreFieldsAltogether = 0;
  int32_t ignoreFieldsByDefault = 0;
  int32_t defaultFieldPlan = 256;
  int32_t parseFlags = 0;
  int32_t parseKind = 3;
  int32_t subtermCoefficient = 0;
  int32_t uniqueTermCount = 0;
  int32_t buildSkipNumbers = 0;
  int32_t logDirectoryCacheSize = 32;
  // Fields cut into subdocuments of whole sentences ("SubdocMin", "SubdocTarget", "SubdocMax")
  // rather than one subdocument each, so that a long document is ranked by its best passage.
  int32_t splitSubdocuments = 0;
};
ORV_API BuildOptions& GetBuildOptions();

// Seven words, as the compile step fills and reads them.
struct BuildSettings {
  int32_t unused = 0;
  IndexingTermCache* termCache = nullptr;
  int32_t parseFlags = 0;
  int32_t parseKind = 0;
  TermFrequencies* termFrequencies = nullptr;
  int32_t subtermCoefficient = 0;
  int32_t uniqueTermCount = 0;
};

// What the build steps hand one another.
struct DatabaseParts {
  IDFStatistics* statistics = nullptr;
  DocumentCache* subdocs = nullptr;
  DBInfo* dbinfo = nullptr;
  int32_t sourceNumber = -1;
  std::string sourceName;
  CorpusFileTable* table = nullptr;
  int32_t buildMode = kBuildCreate;
  // The term side: the morpher of the new words and the term space over it.
  Morpher* morpher = nullptr;
  TermSpace* termSpace = nullptr;
};

// The term cache of a build: each subdocument's terms, then a document end, in the order the
// subdocuments are numbered. Lies on a file of the caller's (a temporary one).
class BuildTermCache : public IndexingTermCache {
 public:
  explicit BuildTermCache(OSFile* file);
  ~BuildTermCache() override;
  TermCacheIterator* NewIterator(int32_t argument) override;
  void AddItem(const TermCacheItem& item);
  void EndDocument();

 private:
  std::unique_ptr<TermCache> cache_;
};

// The subterms of a cached term in the store by the parse kind (1 its lexemes, 2 the stored
// phrases inside it, 3 both); null for kind 0, a single lexeme or no store.
IndexSubterms* NewStoreSubterms(TermStore* store, const TermCacheItem& item, int32_t parseKind);

class ParsedDocumentSet;

class ORV_API PrivateBuildDBPolicy {
 public:
  // The capability is kept for the database policy; the corpus table is not owned. Corpora
  // built or opened through the policy are deleted before it.
  PrivateBuildDBPolicy(void* capability, CorpusTable* corpusTable);
  PrivateBuildDBPolicy(const PrivateBuildDBPolicy&) = delete;
  PrivateBuildDBPolicy& operator=(const PrivateBuildDBPolicy&) = delete;
  virtual ~PrivateBuildDBPolicy();

  virtual DatabaseCorpus* OpenCorpus(const char* name, int update);
  virtual CorpusTable* GetCorpusTable();

  // Null directory, root and source name take the options; the result is the caller's, or
  // null when a logged commit did not finish.
  virtual LocalIndexedCorpus* BuildCorpus(FieldScan* scan, TransactionLockPolicy* locks, DBInfo* fieldPlan,
                                          int32_t ignored, const char* directory, const char* sourceName,
                                          int32_t buildMode, const char* rootName, const char* lexiconList,
                                          const char* languageName, const char* dictionaryName);
  // The list ends at a null entry or an empty text.
  virtual LocalIndexedCorpus* BuildCorpus(const char* const* fileList, TransactionLockPolicy* locks,
                                          void* fieldManagerArgument, int32_t depth, int32_t ignored,
                                          const char* directory, int32_t buildMode, const char* rootName,
                                          const char* lexiconList, const char* languageName,
                                          const char* dictionaryName);
  virtual LocalIndexedCorpus* BuildCorpus(std::istream* input, TransactionLockPolicy* locks,
                                          void* fieldManagerArgument, int32_t ignored, const char* directory,
                                          const char* sourceName, int32_t buildMode, const char* rootName,
                                          const char* lexiconList, const char* languageName,
                                          const char* dictionaryName);
  virtual LocalIndexedCorpus* BuildCorpus(IndexDocumentSet* documents, TransactionLockPolicy* locks,
                                          const char* directory, const char* sourceName, int32_t buildMode,
                                          const char* rootName, const char* lexiconList, const char* languageName,
                                          const char* dictionaryName);

  // A new field plan on "<root>.dbi", the caller's (not registered).
  virtual DBInfo* CreateDBFieldPlan(const char* directory, const char* rootName);
  // The standard field scan over the input, null when no format definition fits it.
  virtual FieldScan* CreateFieldScan(std::istream* input, int skipNumbers, DBInfo* fieldPlan, const char* sourceName);

  // 1 when the parse kind asks for a term cache.
  static int GetBuildSettings(BuildSettings* settings);

  // The build steps.
  LocalIndexedCorpus* CreateDatabase(DatabaseParts* parts, const char* directory, const char* sourceName,
                                     int32_t buildMode, const char* rootName, const char* lexiconList,
                                     const char* languageName, const char* dictionaryName);
  DBInfo* NewIndex(CorpusFileTable* table, const char* directory, const char* rootName, const char* postingsTag,
                   int newInfo, int32_t recordSize);
  IDFStatistics* NewStatistics(CorpusFileTable* table, const char* directory, const char* rootName,
                               int32_t buildMode, int32_t recordSize);
  TermSpace* NewTermSpace(DatabaseParts* parts, const char* directory, const char* rootName,
                          const char* lexiconList, const char* languageName, const char* dictionaryName);
  // record size 8 unweighted: the OFQ variant; 12 weighted: OPQ; otherwise TFQ and PFQ.
  static TermFrequencies* BuildFreqs(OSFile* file, IDFStatistics* statistics, int32_t recordSize, int weighted);

  ParsedDocumentSet* ParseDocumentSet(FieldScan* scan, DatabaseParts* parts, const char* directory,
                                      const char* rootName);
  ParsedDocumentSet* ParseDocumentSet(std::istream* input, DatabaseParts* parts, const char* directory,
                                      const char* rootName);
  void CompileDatabase(IndexDocumentSet* set, DatabaseParts* parts, TermFrequencies* frequencies, int finish);
  void CompileListOfFileDirs(const char* const* fileList, DatabaseParts* parts, int32_t depth);

  PrivateDBPolicy* DatabasePolicy() const { return dbPolicy_.get(); }
  DatabaseRolePolicy* RolePolicy() const { return dbPolicy_->RolePolicy(); }
  // The maker of the databases' term stores, with their lexicons and morphers: a merge of
  // built databases opens both through it.
  ObjectFileSupport* TermStoreMaker() const;

 public:
  class Transaction;

 private:
  friend class DatabaseTermRoles;
  class Supports;
  struct CompileState;
  LocalIndexedCorpus* Perform(Transaction* transaction);
  // The language, its morphology dictionary and the core lexicons, under roles 0, 99 and 1.
  void RegisterFoundResources(CorpusFileTable* table, TermMorpher* morpher, const char* languageName,
                              const char* dictionaryName);
  std::unique_ptr<CompileState> StartCompile(DatabaseParts* parts, TermFrequencies* given);
  void ComputeIndex(IndexDocumentSet* set, CompileState* state);
  void FinishCompile(DatabaseParts* parts, CompileState* state);
  void CompileDirectory(const std::string& path, DatabaseParts* parts, CompileState* state, int32_t depth);
  void CompileFile(const std::string& path, DatabaseParts* parts, CompileState* state);
  // A temporary file of the build, deleted with the file object.
  std::unique_ptr<OSFile> TemporaryFile(const char* stem);

  // The supports outlive the database policy that hands them to its tables; the language
  // resources go first, their lexicons lying on the database policy's page cache.
  NLPResources* resourcesView_ = nullptr;
  std::unique_ptr<Supports> supports_;
  std::unique_ptr<PrivateDBPolicy> dbPolicy_;
  std::unique_ptr<NLPResources> resources_;
};

// The makers of a built database's term roles (its language, lexicons, morpher and term store)
// with language resources of their own: a database opened through them finds and enters terms
// as its build did. They must outlive every table that opened objects through them.
class DatabaseTermRoles {
 public:
  explicit DatabaseTermRoles(void* owner);
  DatabaseTermRoles(const DatabaseTermRoles&) = delete;
  DatabaseTermRoles& operator=(const DatabaseTermRoles&) = delete;
  ~DatabaseTermRoles();
  ObjectFileSupport* TermStoreMaker() const;

 private:
  NLPResources* resourcesView_ = nullptr;
  std::unique_ptr<PrivateBuildDBPolicy::Supports> supports_;
  std::unique_ptr<NLPResources> resources_;
};

// The documents that one parse step hands out: each field's sentence run becomes a
// subdocument numbered by the subdocument store, whose terms are the field's terms.
class ParsedDocumentSet : public IndexDocumentSet, public SubdocRecords, public IndexTermStore {
 public:
  // The scan is not owned; the other objects are the database's.
  ParsedDocumentSet(FieldScan* scan, DatabaseParts* parts, FieldPostings* fieldPostings);
  ~ParsedDocumentSet() override;

  // IndexDocumentSet
  IndexSubdocIterator* NewSubdocIterator(int32_t argument) override;
  // SubdocRecords
  int32_t* SubdocRecord(IndexSubdoc* subdoc, int32_t* document) override;
  int32_t* DocumentRecord(int32_t document) override;
  void KeepTermTotal(int32_t subdoc, int32_t total) override;
  // IndexTermStore: the terms are collected into a term cache whenever the build has one
  // (a BuildTermCache); their subterms come from the database's term space.
  int TermCacheTest() override { return 0; }
  IndexSubterms* NewItemSubterms(const TermCacheItem& item, int32_t parseKind) override;
  void CollectCorpusTermStatistics(IndexDocumentSet* set, IndexingTermCache* cache, SubdocRecords* store,
                                   int32_t parseFlags) override;
  void CollectTermStatistics(IndexSubdocIterator* subdocs, IndexingTermCache* cache, SubdocRecords* store,
                             int32_t parseFlags) override;

  int32_t DocumentCount() const;
  int32_t SubdocCount() const;
  // The set deletes the scan.
  void AdoptScan(FieldScan* scan);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane
