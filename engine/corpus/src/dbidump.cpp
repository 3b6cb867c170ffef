/*
 * Prints a document database's header, page table, field names, documents with their values and
 * list of holes as plain text, and pairs a DBInfo with the file it works on. The dump loads the
 * documents one by one through DocumentValues, and the postings iterator then walks the values
 * just loaded. DBInfoFile owns both the file and the DBInfo built over it, created empty or opened
 * from an existing file.
 */
#include <ostream>

#include "corpus/dbinfo.h"
#include "corpus/docinfo.h"
#include "ovkit/osfile.h"

namespace orvane {

void DumpDBInfo(DBInfo& info, std::ostream& out) {
  const DBInfo::Header& h = info.Info();
  out << "documentCount " << h.documentCount << "\nstoreValues " << h.storeValues << "\nlowestIndex "
      << h.lowestIndex << "\nhighestIndex " << h.highestIndex << "\nnextIndex " << info.NextIndex()
      << "\ntermTotal " << h.termTotal << "\npageTableWords " << info.PageTableLength() << "\n";
  for (int32_t i = 0; i < info.PageTableLength(); ++i) {
    // The high half is the block of the even 2048 indices, the low half that of the odd ones, 0 if
    // there is none: 0x00010003 prints as 1 and 3.
    uint32_t word = static_cast<uint32_t>(info.PageTableWord(i));
    out << "pageTable " << i << " " << (word >> 16) << " " << (word & 0xFFFF) << "\n";
  }
  for (int32_t i = 0; i < info.NameCount(); ++i) {
    int32_t tag;
    if (const char* name = info.NameAt(i, &tag)) out << "field " << tag << " " << name << "\n";
  }
  out << "# document index: valueBytes valueOffset valueCount firstTerm termCount regionStart regionLength regionTag\n"
         "#   value field name: firstTerm termCount regionStart regionLength regionTag handlerValue\n";
  DocumentValues values(&info);
  // An empty database has -1 for both bounds; the test for index >= 0 keeps the loop from running
  // once at -1.
  for (int32_t index = h.lowestIndex; index >= 0 && index <= h.highestIndex; ++index) {
    if (!values.Load(index, 1)) continue;
    const DocumentRecord& r = values.record;
    out << "document " << index << ": " << r.valueBytes << " " << r.valueOffset << " " << r.valueCount << " "
        << r.firstTerm << " " << r.termCount << " " << r.regionStart << " " << r.regionLength << " " << r.regionTag
        << "\n";
    FieldPostings_ValueIterator postings(&values, 0);
    const ValuePosting* p;
    while (postings.NextValue(&p)) {
      // A field code without a name prints as a dash, which keeps the columns in place.
      const char* name = info.GetName(p->fieldCode);
      out << "  value " << p->fieldCode << " " << (name ? name : "-") << ": " << p->firstTerm << " " << p->termCount
          << " " << p->regionStart << " " << p->regionLength << " " << p->regionTag << " " << p->handlerValue << "\n";
    }
  }
  out << "# hole firstIndex count firstTerm termSpan\n";
  DualHoleExternalFree& holes = info.FreeList();
  for (int32_t i = 0; i < holes.HoleCount(); ++i) {
    DualHoleExternalFree::Hole hole = holes.HoleAt(i);
    out << "hole " << hole.firstPosition << " " << hole.firstSize << " " << hole.secondPosition << " "
        << hole.secondSize << "\n";
  }
}

DBInfoFile::~DBInfoFile() {
  // The DBInfo holds a plain pointer to the file, so it must go first.
  info_.reset();
  file_.reset();
}

std::unique_ptr<DBInfoFile> DBInfoFile::Create(const char* path, int storeValues) {
  std::unique_ptr<DBInfoFile> f(new DBInfoFile);
  // An existing file of that name loses its contents.
  f->file_ = std::make_unique<OSFile>(path, 2, kOpenCreate | kOpenTruncate);
  f->info_ = std::make_unique<DBInfo>(f->file_.get(), storeValues, 0x100, 1, DBInfo::kBuilderStoreFlags);
  return f;
}

std::unique_ptr<DBInfoFile> DBInfoFile::Open(const char* path, int writable) {
  std::unique_ptr<DBInfoFile> f(new DBInfoFile);
  // The access mode of the file has to agree with the writable flag given to the DBInfo.
  f->file_ = std::make_unique<OSFile>(path, writable ? 2 : 0, 0);
  f->info_ = std::make_unique<DBInfo>(writable, f->file_.get());
  return f;
}

}  // namespace orvane
