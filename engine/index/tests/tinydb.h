// A tiny database of four documents, made through the role makers in a folder.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "corpus/dbinfo.h"
#include "corpus/docinfo.h"
#include "corpus/doccache.h"
#include "corpus/termstore.h"
#include "index/dbaux.h"
#include "corpus/fldpost.h"
#include "index/idfstats.h"
#include "index/ixdoc.h"
#include "ovkit/lrucache.h"
#include "ovkit/memory.h"
#include "ovkit/osfile.h"
#include "ovpol/corpusft.h"
#include "wordless_store.h"

namespace orvane::testing {

constexpr int32_t kPage = 8192;
constexpr int32_t kDocuments = 4;
constexpr int32_t kBody = 4;
constexpr int32_t kAuthor = 5;
constexpr int32_t kUrl = 6;
constexpr int32_t kPubdate = 7;
constexpr int32_t kWord = 7;  // the element that every body subdocument holds

inline std::string ReadAll(TxBuffer& buffer) {
  const char* s = buffer.CString();
  return s ? std::string(s, static_cast<size_t>(buffer.Length())) : std::string();
}

// The text of document i: 100 bytes, its authors first, its address at 10, digits at the end.
inline std::string DocumentText(int32_t i) {
  std::string t = "abc.......";
  t += "http://h/" + std::to_string(i) + ".htm\n";
  while (t.size() < 90) t += '.';
  return t + "0123456789";
}

// The term universe stands in for the language layer's term store: a store without words.
using TermUniverse = WordlessTermStore;
using TermUniverseSupport = WordlessTermStoreSupport;

inline void MakeDir(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0) throw std::runtime_error("cannot make " + path);
}

inline void Touch(const std::string& path) { std::ofstream(path, std::ios::binary) << ""; }

enum DatabaseParts : unsigned { kWithSubdocs = 1, kWithTerms = 2, kAllParts = 3 };

// A database of four documents in the folder, of two subdocuments each, whose term universe
// the given support stands for (null: a term space of the policy's own, which needs the
// engine's page cache). Parts left out are not registered.
inline void MakeDatabase(const std::string& dir, ObjectFileSupport* terms, unsigned parts = kAllParts) {
  const bool withSubdocs = (parts & kWithSubdocs) != 0;
  LRUCache lru(64, kPage + static_cast<int32_t>(sizeof(CacheEntry)));
  DatabaseRolePolicy policy(&lru, kPage, terms);
  auto* file = new OSFile((dir + "/source.oft").c_str(), 2, kOpenCreate | kOpenTruncate);
  CorpusFileTable table(dir.c_str(), &lru, kPage, file, 1);

  std::string textName = dir + "/text.txt";
  // Behind the documents' texts, those of their page fields.
  std::string texts;
  for (int32_t i = 0; i < kDocuments; ++i) texts += DocumentText(i);
  auto extra = [&texts](const std::string& t) {
    Extent e{static_cast<int32_t>(texts.size()), static_cast<int32_t>(t.size()), -1};
    texts += t;
    return e;
  };
  std::vector<std::pair<int32_t, Extent>> pageFields[kDocuments] = {
      {{kPageFileTag, extra("Scan [pages/p001.TIF]")}},
      {{kPageFileTag, extra("Scan [pages/q001.tiff]")}},
      {{kPageImageListTag, extra("yes")}, {kPageImageTag, extra("img-one")}, {kPageImageTag, extra("img-two")}},
      {}};
  std::ofstream(textName, std::ios::binary) << texts;
  int32_t location = table.RegisterFileName(textName.c_str(), nullptr, 0)->keyReference;

  auto* info = static_cast<DBInfo*>(policy.CreateObject(&table, DatabaseInfoRole, policy.DatabaseInfoMaker(), "source.dbi"));
  auto* subdocs = withSubdocs ? static_cast<DocumentCache*>(
                                    policy.CreateObject(&table, SubdocsRole, policy.SubdocMaker(), "source.sbd"))
                              : nullptr;
  policy.CreateObject(&table, PostingsRole, policy.PostingsMaker(), "source.wts");
  auto* stats = static_cast<IDFStatistics*>(policy.CreateObject(&table, StatisticsRole, policy.StatisticsMaker(), "source.stt"));
  auto* values = static_cast<FieldPostings*>(
      policy.CreateObject(&table, FieldPostingsRole, policy.FieldPostingsMaker(), "source.fvi"));
  if (!(parts & kWithTerms)) {
  } else if (terms) {
    Touch(dir + "/source.trm");
    table.RegisterObject("source.trm", nullptr, TermUniverseRole, nullptr, nullptr, terms, 0);
  } else {
    policy.CreateObject(&table, TermUniverseRole, policy.TermUniverseMaker(), "source.trm");
  }

  info->DeclareName(kBody, "BODY", 0);
  info->DeclareTag(kBody, kTextValue, 0x100, 1, 0);
  info->DeclareName(kAuthor, "AUTHOR", 0);
  info->DeclareTag(kAuthor, kTextValue, 0x100, 1, 0);
  info->DeclareName(kUrl, "_url", 0);
  info->DeclareTag(kUrl, kTextValue, 0x100, 1, 0);
  info->DeclareName(kPubdate, "PUBDATE", 0);
  info->DeclareTag(kPubdate, kDateValue, 0x200, 1, 0);

  DocumentInfoBuilder builder(info);
  for (int32_t i = 0; i < kDocuments; ++i) {
    int32_t d = builder.StartDocument();
    int32_t base = 100 * d, first = 2 * d;
    for (int32_t k = 0; k < 2; ++k) {
      uint32_t number = static_cast<uint32_t>(first + k);
      SubdocSummary* record;
      int32_t size;
      if (!subdocs) continue;
      subdocs->NewSummary(&number, &record, &size);
      record->document = static_cast<uint32_t>(d);
      record->state = 0;
      record->extent = Extent{base + 50 * k, 50, location};
      record->tag = kBody;
      uint32_t posting = number;
      stats->AddElementPosting(kWord, &posting, 256);
    }
    // The body holds the document's two subdocuments; the other fields none of their own.
    builder.AddFieldValue(kBody, first, 2, Extent{base, 100, location}, -1);
    for (int32_t k = 0; k < 3; ++k) builder.AddFieldValue(kAuthor, -1, 0, Extent{base + k, 1, location}, -1);
    builder.AddFieldValue(kUrl, -1, 0, Extent{base + 10, static_cast<int32_t>(DocumentText(d).find('\n')) - 9, location}, -1);
    builder.AddFieldValue(kPubdate, -1, 0, Extent{base, 0, location}, 19970305 + d);
    for (auto& [tag, e] : pageFields[d]) builder.AddFieldValue(tag, -1, 0, Extent{e.start, e.length, location}, -1);
    builder.SetRegion(Extent{base, 100, location});
    builder.Record();
    if (info->AddDocument(&builder) != 1) throw std::runtime_error("document not added");
    values->PostFieldValue(kPubdate, 19970305 + d, d);
  }
  stats->SetDocumentCount(2 * kDocuments);
  table.SaveIn(1);
}

}  // namespace orvane::testing
