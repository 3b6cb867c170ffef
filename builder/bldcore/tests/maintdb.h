// A small database in the layout of the generated sources: each document has "_url" (its text
// ends with a line feed), "_size" and, unless left out, "_lastsavedtm", made through the role
// makers; every body subdocument holds the one word kWord, so a query of that word hits every
// document.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "corpus/dbinfo.h"
#include "corpus/doccache.h"
#include "corpus/docinfo.h"
#include "corpus/termstore.h"
#include "index/dbaux.h"
#include "corpus/fldpost.h"
#include "index/idfstats.h"
#include "index/ixcorpus.h"
#include "nlp/fields.h"
#include "ovkit/hshstkmap.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"
#include "ovpol/corpusft.h"
#include "wordless_store.h"

namespace maintdb {

using namespace orvane;

constexpr int32_t kPage = 8192;
// Tag numbers of the fields. Make declares each of them in the database information before a value
// is stored under it.
constexpr int32_t kBody = 4, kUrl = 5, kSize = 6, kSaved = 7;
// The same number as kSaved, without a clash: this one names a word in the postings, the other a
// field tag.
constexpr uint32_t kWord = 7;

struct Doc {
  std::string url;
  long size;
  long saved;  // < 0: no "_lastsavedtm"
  bool urlLineFeed = true;
};

// A term store without words: the documents are found by the one word's element.
using TermUniverse = orvane::testing::WordlessTermStore;
using TermUniverseSupport = orvane::testing::WordlessTermStoreSupport;

// Deletion takes the word's postings of every body field.
class WordCollector : public FieldElementCollector {
 public:
  // Whatever region is passed in, the answer is kWord. This has to agree with the posting that
  // Make adds for each document, or a deletion would leave that posting behind.
  void Collect(FieldRegion*, uint32_t, HshStkMap* elements) override {
    uint32_t element = kWord;
    elements->Add(&element, nullptr);
  }
};

// Builds the database in a fixed order: the text file, the object files, the field declarations,
// the documents, and last the save. Tests then open it from disk through a policy of their own.
inline void Make(const std::string& dir, ObjectFileSupport* terms, const std::vector<Doc>& docs) {
  ::mkdir(dir.c_str(), 0700);
  // Each cache slot has to hold a whole page and the entry header in front of it, hence the sum.
  LRUCache lru(64, kPage + static_cast<int32_t>(sizeof(CacheEntry)));
  DatabaseRolePolicy policy(&lru, kPage, terms);
  auto* file = new OSFile((dir + "/source.oft").c_str(), 2, kOpenCreate | kOpenTruncate);
  CorpusFileTable table(dir.c_str(), &lru, kPage, file, 1);
  // The generated source stands beside the database.
  std::ofstream(dir + "/source", std::ios::binary) << "<doc>\n";

  const std::string textName = dir + "/text.txt";
  std::string texts;
  struct Spans {
    Extent body, url, size, saved;
  };
  std::vector<Spans> spans;
  // The start is the length of the text so far, so it must be taken before the append. The body
  // text has 26 bytes, so the first URL starts at 26. The file number stays -1 until the text file
  // is registered.
  auto add = [&texts](const std::string& t) {
    Extent e{static_cast<int32_t>(texts.size()), static_cast<int32_t>(t.size()), -1};
    texts += t;
    return e;
  };
  for (const Doc& d : docs) {
    Spans s;
    s.body = add("body text of the document ");
    s.url = add(d.url + (d.urlLineFeed ? "\n" : ""));
    s.size = add(std::to_string(d.size) + "\n");
    // Written for an untimed document too, as "-1". The text is always there to mark the end of
    // the region, but no field value refers to it.
    s.saved = add(std::to_string(d.saved) + "\n");
    spans.push_back(s);
  }
  std::ofstream(textName, std::ios::binary) << texts;
  // The text file is complete and closed by now. This one number goes into every extent stored
  // below, in place of the -1 from add.
  int32_t location = table.RegisterFileName(textName.c_str(), nullptr, 0)->keyReference;

  auto* info = static_cast<DBInfo*>(policy.CreateObject(&table, DatabaseInfoRole, policy.DatabaseInfoMaker(), "source.dbi"));
  auto* subdocs = static_cast<DocumentCache*>(policy.CreateObject(&table, SubdocsRole, policy.SubdocMaker(), "source.sbd"));
  policy.CreateObject(&table, PostingsRole, policy.PostingsMaker(), "source.wts");
  auto* stats = static_cast<IDFStatistics*>(policy.CreateObject(&table, StatisticsRole, policy.StatisticsMaker(), "source.stt"));
  policy.CreateObject(&table, FieldPostingsRole, policy.FieldPostingsMaker(), "source.fvi");
  std::ofstream(dir + "/source.trm", std::ios::binary) << "";
  // The file is empty because the term store holds no words, yet the role has to be registered for
  // the database to have its term object.
  table.RegisterObject("source.trm", nullptr, TermUniverseRole, nullptr, nullptr, terms, 0);

  info->DeclareName(kBody, "BODY", 0);
  info->DeclareTag(kBody, kTextValue, 0x100, 1, 0);
  info->DeclareName(kUrl, "_url", 0);
  info->DeclareTag(kUrl, kTextValue, 0x100, 1, 0);
  info->DeclareName(kSize, "_size", 0);
  info->DeclareTag(kSize, kTextValue, 0x100, 1, 0);
  // The only value field: it is declared as an integer, while the other fields are text read
  // through their extents.
  info->DeclareName(kSaved, "_lastsavedtm", 0);
  info->DeclareTag(kSaved, kIntegerValue, 0x200, 1, 0);

  DocumentInfoBuilder builder(info);
  for (size_t i = 0; i < docs.size(); ++i) {
    int32_t d = builder.StartDocument();
    const Spans& s = spans[i];
    uint32_t number = static_cast<uint32_t>(d);
    SubdocSummary* record;
    int32_t size;
    // One subdocument is made for each document. The number is passed by address, and the value it
    // holds after the call is the one used for the posting.
    subdocs->NewSummary(&number, &record, &size);
    record->document = static_cast<uint32_t>(d);
    record->state = 0;
    record->extent = Extent{s.body.start, s.body.length, location};
    record->tag = kBody;
    uint32_t posting = number;
    stats->AddElementPosting(kWord, &posting, 256);
    builder.AddFieldValue(kBody, d, 1, Extent{s.body.start, s.body.length, location}, -1);
    builder.AddFieldValue(kUrl, -1, 0, Extent{s.url.start, s.url.length, location}, -1);
    builder.AddFieldValue(kSize, -1, 0, Extent{s.size.start, s.size.length, location}, -1);
    if (docs[i].saved >= 0) {
      // The extent has length 0 and the value itself is passed as the last argument. The text
      // fields do the reverse, with a real extent and -1.
      builder.AddFieldValue(kSaved, -1, 0, Extent{s.saved.start, 0, location}, static_cast<int32_t>(docs[i].saved));
    }
    // The region runs from the body to the end of the saved time, which works because add laid the
    // four texts side by side. For URL "a" with size 1 and time 1 that is 26 + 2 + 2 + 2 = 32
    // bytes.
    builder.SetRegion(Extent{s.body.start, s.saved.start + s.saved.length - s.body.start, location});
    builder.Record();
    // Throwing ends the test at once, so no test runs on a database with fewer documents than it
    // listed.
    if (info->AddDocument(&builder) != 1) throw std::runtime_error("document not added");
  }
  // The statistics get the final number of documents before SaveIn writes the objects out.
  // Anything changed after the save would not reach the files.
  stats->SetDocumentCount(static_cast<int32_t>(docs.size()));
  table.SaveIn(1);
}

}  // namespace maintdb
