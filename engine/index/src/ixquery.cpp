// Queries parsed against an opened database.

#include "index/ixcorpus.h"
#include "index/querydb.h"
#include "index/querywts.h"

namespace orvane {

namespace {

// The query's view of the database lives as long as the query.
struct QueryDatabaseHolder {
  explicit QueryDatabaseHolder(DatabaseCorpus* corpus) : database(corpus) {}
  CorpusQueryDatabase database;
};

class CorpusQueryWeights : private QueryDatabaseHolder, public QueryWeights {
 public:
  CorpusQueryWeights(DatabaseCorpus* corpus, const ParseSettings& settings, const char* text, int32_t length,
                     const char* restriction, const char* filter)
      : QueryDatabaseHolder(corpus), QueryWeights(settings, text, &database, length, restriction, filter) {}
};

}  // namespace

QueryWeights* DatabaseCorpus::ParseQueryString(const char* text, const ParseSettings& settings, int32_t length,
                                               const char* restriction, const char* filter, int, int) {
  // The query keeps copies of its text and constraint texts whatever the copy flags say.
  return new CorpusQueryWeights(this, settings, text, length, restriction, filter);
}

}  // namespace orvane
