/*
 * Compares the registered index messages, numbers 8000 to 8094, with a table of expected texts and
 * argument counts, formats one of them, and then tries to register them again. The registry is
 * shared by the whole process and must already be filled when the tests start, since neither test
 * fills it successfully. The second test depends on that: its registrations have to fail and leave
 * the registry's size and contents as they were, so the tests can run in either order.
 */
#include <gtest/gtest.h>

#include "index/indexmsgs.h"
#include "msgtable/msgtable.h"
#include "ovkit/exception.h"
#include "ovkit/msgarg.h"
#include "ovkit/msgreg.h"

using namespace orvane;

TEST(IndexMessages, RegisteredWithTextsAndArguments) {
  // Arguments: -1 for a fragment, else the placeholders (the goal location comes on top).
  struct Row {
    uint32_t number;
    // The value also tells the two kinds of entry apart: -1 keeps a row away from the MessageType
    // checks, while 0 is a full message whose text has no placeholder.
    int args;
    const char* text;
  } rows[] = {
      {8000, 0, "Finding and registering language"},
      {8001, 0, "Creating and registering local lexicon"},
      {8002, 0, "Creating and registering morpher"},
      {8003, 0, "Creating and registering term space"},
      {8004, 0, "Iterating through lexicons"},
      {8005, 0, "Parsing document set from input stream"},
      {8006, 0, "Parsing document set from field scan"},
      {8007, 0, "Parsing document set from NLP manager"},
      {8008, 0, "Creating lexicon for new field type"},
      {8009, 0, "Creating new field postings store"},
      {8010, 0, "Creating new database"},
      {8011, 0, "Reading from existing file table"},
      {8012, 0, "Creating new file table"},
      {8013, 0, "Creating database index using available info"},
      {8014, 0, "Creating database index requiring new info"},
      {8015, 0, "Creating local corpus table"},
      {8016, 0, "Getting corpus table"},
      {8017, 0, "Opening corpus"},
      {8018, 0, "Creating term cache"},
      {8019, 0, "Compiling multiple file input database"},
      {8020, 0, "Compiling merge database"},
      {8021, 0, "Compiling single file, non-merge database"},
      {8022, 0, "Compiling incremental database"},
      {8023, 0, "Building corpus from document set"},
      {8024, 0, "Building corpus from input stream"},
      {8025, 0, "Building corpus from multiple file input"},
      {8026, 0, "Building corpus from field scan"},
      {8027, 0, "Building frequency tables"},
      {8028, 0, "Building statistical tables"},
      {8029, 0, "Building new database index"},
      {8030, 0, "Building term space"},
      {8031, 0, "Computing index by iterating through term cache"},
      {8032, 0, "Computing index from document set"},
      {8033, 0, "Computing index from subdocuments"},
      {8034, 0, "Computing index by iterating through subdocuments"},
      {8035, 0, "Posting field value"},
      {8036, 0, "Creating new sort order"},
      {8037, 0, "Retrieving sort order"},
      {8038, 0, "Recording value postings"},
      {8039, 0, "Opening database into which other will be merged"},
      {8040, 0, "Opening database to be merged into other"},
      {8041, 0, "Getting document from indexed corpus"},
      {8042, 0, "Getting document from constrained set"},
      {8043, 0, "Getting term from indexed corpus"},
      {8044, 0, "Getting subdocument from indexed corpus"},
      {8045, 1, "Getting text for field with tag %1 from indexed corpus"},
      {8046, 1, "Deleting result of constraint %1"},
      {8047, 1, "Computing result of constraint %1"},
      {8048, 0, "Deleting document postings"},
      {8049, 1, "Removing %1 deleted document postings"},
      {8050, 0, "Starting postings iteration"},
      {8051, 1, "Getting field with tag %1 from indexed document"},
      {8052, 1, "Getting text for field with tag %1 from indexed document"},
      {8053, 1, "Getting value for field with tag %1 from indexed document"},
      {8054, 0, "Getting raw text from indexed document"},
      {8055, 0, "Getting raw text fragment from indexed document"},
      {8056, 0, "Getting page count from indexed document"},
      {8057, 1, "Getting page number %1 from indexed document"},
      {8058, 0, "Getting text from indexed field"},
      {8059, 0, "Starting subdocument iteration"},
      {8060, 0, "Getting text from indexed subdocument"},
      {8061, 0, "Starting Term iteration"},
      {8062, 0, "Creating query weights from plain text"},
      {8063, 0, "Creating query weights from query document"},
      {8064, 0, "Creating query weights from query subdocument"},
      {8065, 0, "Clearing query weights"},
      {8066, 0, "Setting text for query weights"},
      {8067, 0, "Decrementing frequencies of terms from old text"},
      {8068, 0, "Incrementing frequencies of terms from new text"},
      {8069, 0, "Removing terms with zero frequency"},
      {8070, 0, "Adding parsed term to query weights"},
      {8071, 0, "Adding term instance to query weights"},
      {8072, 0, "Affing term information to query weights"},
      {8073, 0, "Computing query weights from document"},
      {8074, 0, "Computing query weights from document set"},
      {8075, 0, "Computing query weights from subdocument"},
      {8076, 0, "Computing query weights scores"},
      {8077, 0, "Computing query weights restrictions"},
      {8078, 0, "Executing query weights"},
      {8079, 0, "Scoring query weights"},
      {8080, 0, "Scoring query weights against documents"},
      {8081, 0, "Highlighting text"},
      {8082, 0, "Scoring weighted postings"},
      {8083, 0, "Adding parsed term to profile document weights"},
      {8084, 0, "Saving indexed field postings"},
      {8085, 0, "Loading indexed postings field inversion"},
      {8086, 0, "Finding indexed postings field inversion"},
      {8087, -1, "statistics"},
      {8088, -1, "training statistics"},
      {8089, -1, "postings"},
      {8090, -1, "field postings"},
      {8091, -1, "subdocs"},
      {8092, -1, "database info"},
      {8093, -1, "merge postings"},
      {8094, 0, "Finding and registering JMorphDic"},
  };
  // Position in kIndexMessages, advanced once per row. The rows must therefore stay in the array's
  // order, without gaps: row 8045 is compared with element 45.
  int i = 0;
  for (const Row& r : rows) {
    const msgtable::MessageFragment* m = MessageRegistry::Find(r.number);
    // This has to be an ASSERT, because the pointer is dereferenced below.
    ASSERT_NE(m, nullptr) << r.number;
    // Compares addresses, not contents: the registry must hand back the very object in the array,
    // not an equal copy.
    EXPECT_EQ(m, kIndexMessages[i++]) << r.number;  // registered in number order
    EXPECT_EQ(m->number(), r.number);
    EXPECT_EQ(m->module(), kIndexModule);
    // The match is exact, so a change to a message text, even in spelling or case, must be made in
    // the row as well.
    EXPECT_STREQ(m->text(), r.text) << r.number;
    // The rows 8087 to 8093 are fragments and stop here; 8094 after them is a full message again.
    if (r.args >= 0) {
      // The cast is unchecked. It relies on the row's args being right, since a fragment read as a
      // MessageType would be undefined behaviour.
      const auto* type = static_cast<const msgtable::MessageType*>(m);
      // The extra one is the goal location. Row 8045 has one placeholder and must report 2
      // arguments; row 8000 has none and must report 1.
      EXPECT_EQ(type->argCount(), r.args + 1) << r.number;
      EXPECT_EQ(type->severity(), 1);
    }
  }
  // 8094 - 8000 + 1 = 95, so a row dropped from the table is noticed. An entry added at the end of
  // kIndexMessages alone is not, because the loop follows the rows.
  EXPECT_EQ(i, 95);

  AnyMessageArg tag = AnyMessageArg::Number(7);
  // An array of pointers, so tag has to outlive the call. One argument is passed and the text uses
  // just %1, which becomes the 7.
  const msgtable::MessageArg* args[] = {&tag};
  EXPECT_EQ(msgtable::FormatMessage(Msg8045, args, 1), "Getting text for field with tag 7 from indexed corpus");
}

TEST(IndexMessages, SecondRegistrationRaisesAtFirstNumber) {
  // Taken before the attempt, so the test doesn't depend on how many messages other modules have
  // entered.
  const int32_t before = MessageRegistry::Count();
  EXPECT_THROW(RegisterIndexMessages(), MessageRegistry_DuplicateEntry);
  // The first entry raises, so nothing further is entered.
  EXPECT_EQ(MessageRegistry::Count(), before);
  // A single entry is refused in the same way as the whole set, so the duplicate check lies in
  // AddEntry's path and not only in the bulk registration.
  EXPECT_THROW(MessageRegistry::AddEntry(Msg8000), MessageRegistry_DuplicateEntry);
  // The refused attempts must not have replaced or removed the first entry: the number still leads
  // to the same object.
  EXPECT_EQ(MessageRegistry::Find(8000), &Msg8000);
}
