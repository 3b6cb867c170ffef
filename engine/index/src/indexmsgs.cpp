/*
 * Defines the index module's messages, numbered 8000 to 8094, gathers their addresses in one table
 * in number order, and registers that table during static initialisation. Entry i of the table is
 * message 8000 + i, so definitions, numbers and table entries must change together. Most messages
 * are fixed progress texts, some take an argument at %1, and a few are short nouns held in
 * LocString objects, which are also handed to FreeTextsAtExit.
 */
#include "index/indexmsgs.h"

#include <cstdlib>

#include "ovkit/msgreg.h"

namespace orvane {

// Some lines run long: each keeps its catalogue text whole.
constinit const msgtable::MessageType1 Msg8000(1, kIndexModule, 8000, "Finding and registering language");
// constinit makes the compiler refuse a definition that would need code at start-up. Each message
// therefore holds its values before dynamic initialisers run, kMessagesReady's among them.
constinit const msgtable::MessageType1 Msg8001(1, kIndexModule, 8001, "Creating and registering local lexicon");
// The number stands both in the name and in the third argument, and nothing compares the two at
// compile time. A copied line needs both changed, and a new entry in kIndexMessages.
constinit const msgtable::MessageType1 Msg8002(1, kIndexModule, 8002, "Creating and registering morpher");
constinit const msgtable::MessageType1 Msg8003(1, kIndexModule, 8003, "Creating and registering term space");
constinit const msgtable::MessageType1 Msg8004(1, kIndexModule, 8004, "Iterating through lexicons");
// 8005 to 8007 report the same step and differ in where the document set comes from, so the number
// alone tells the source.
constinit const msgtable::MessageType1 Msg8005(1, kIndexModule, 8005, "Parsing document set from input stream");
constinit const msgtable::MessageType1 Msg8006(1, kIndexModule, 8006, "Parsing document set from field scan");
constinit const msgtable::MessageType1 Msg8007(1, kIndexModule, 8007, "Parsing document set from NLP manager");
constinit const msgtable::MessageType1 Msg8008(1, kIndexModule, 8008, "Creating lexicon for new field type");
constinit const msgtable::MessageType1 Msg8009(1, kIndexModule, 8009, "Creating new field postings store");
constinit const msgtable::MessageType1 Msg8010(1, kIndexModule, 8010, "Creating new database");
// 8011 and 8012 are alternatives: the file table is either read or newly made.
constinit const msgtable::MessageType1 Msg8011(1, kIndexModule, 8011, "Reading from existing file table");
constinit const msgtable::MessageType1 Msg8012(1, kIndexModule, 8012, "Creating new file table");
// 8013 and 8014 are told apart by whether the information at hand is enough to create the index.
constinit const msgtable::MessageType1 Msg8013(1, kIndexModule, 8013, "Creating database index using available info");
constinit const msgtable::MessageType1 Msg8014(1, kIndexModule, 8014, "Creating database index requiring new info");
constinit const msgtable::MessageType1 Msg8015(1, kIndexModule, 8015, "Creating local corpus table");
constinit const msgtable::MessageType1 Msg8016(1, kIndexModule, 8016, "Getting corpus table");
constinit const msgtable::MessageType1 Msg8017(1, kIndexModule, 8017, "Opening corpus");
constinit const msgtable::MessageType1 Msg8018(1, kIndexModule, 8018, "Creating term cache");
// 8019 to 8022 separate the kinds of compilation: several input files, a merge, a single file
// without a merge, and an incremental run.
constinit const msgtable::MessageType1 Msg8019(1, kIndexModule, 8019, "Compiling multiple file input database");
constinit const msgtable::MessageType1 Msg8020(1, kIndexModule, 8020, "Compiling merge database");
constinit const msgtable::MessageType1 Msg8021(1, kIndexModule, 8021, "Compiling single file, non-merge database");
constinit const msgtable::MessageType1 Msg8022(1, kIndexModule, 8022, "Compiling incremental database");
// 8023 to 8026 name the source the corpus is built from, much as 8005 to 8007 do for parsing.
constinit const msgtable::MessageType1 Msg8023(1, kIndexModule, 8023, "Building corpus from document set");
constinit const msgtable::MessageType1 Msg8024(1, kIndexModule, 8024, "Building corpus from input stream");
constinit const msgtable::MessageType1 Msg8025(1, kIndexModule, 8025, "Building corpus from multiple file input");
constinit const msgtable::MessageType1 Msg8026(1, kIndexModule, 8026, "Building corpus from field scan");
constinit const msgtable::MessageType1 Msg8027(1, kIndexModule, 8027, "Building frequency tables");
constinit const msgtable::MessageType1 Msg8028(1, kIndexModule, 8028, "Building statistical tables");
constinit const msgtable::MessageType1 Msg8029(1, kIndexModule, 8029, "Building new database index");
constinit const msgtable::MessageType1 Msg8030(1, kIndexModule, 8030, "Building term space");
// 8031 to 8034 tell apart the ways of computing the index. 8033 and 8034 both concern
// subdocuments, and just the second speaks of iterating, so their texts are easily confused.
constinit const msgtable::MessageType1 Msg8031(1, kIndexModule, 8031, "Computing index by iterating through term cache");
constinit const msgtable::MessageType1 Msg8032(1, kIndexModule, 8032, "Computing index from document set");
constinit const msgtable::MessageType1 Msg8033(1, kIndexModule, 8033, "Computing index from subdocuments");
constinit const msgtable::MessageType1 Msg8034(1, kIndexModule, 8034, "Computing index by iterating through subdocuments");
constinit const msgtable::MessageType1 Msg8035(1, kIndexModule, 8035, "Posting field value");
constinit const msgtable::MessageType1 Msg8036(1, kIndexModule, 8036, "Creating new sort order");
constinit const msgtable::MessageType1 Msg8037(1, kIndexModule, 8037, "Retrieving sort order");
constinit const msgtable::MessageType1 Msg8038(1, kIndexModule, 8038, "Recording value postings");
// The direction matters in this pair: 8039 is for the database that receives the merge, 8040 for
// the one merged into it.
constinit const msgtable::MessageType1 Msg8039(1, kIndexModule, 8039, "Opening database into which other will be merged");
constinit const msgtable::MessageType1 Msg8040(1, kIndexModule, 8040, "Opening database to be merged into other");
constinit const msgtable::MessageType1 Msg8041(1, kIndexModule, 8041, "Getting document from indexed corpus");
constinit const msgtable::MessageType1 Msg8042(1, kIndexModule, 8042, "Getting document from constrained set");
constinit const msgtable::MessageType1 Msg8043(1, kIndexModule, 8043, "Getting term from indexed corpus");
constinit const msgtable::MessageType1 Msg8044(1, kIndexModule, 8044, "Getting subdocument from indexed corpus");
// Texts with %1 use MessageType2, those without it MessageType1; a text that gains or loses its
// placeholder must change type too. The ones with %1 are 8045 to 8047, 8049, 8051 to 8053 and
// 8057. With 12 in place of %1, this one reads: Getting text for field with tag 12 from indexed
// corpus.
constinit const msgtable::MessageType2 Msg8045(1, kIndexModule, 8045, "Getting text for field with tag %1 from indexed corpus");
constinit const msgtable::MessageType2 Msg8046(1, kIndexModule, 8046, "Deleting result of constraint %1");
constinit const msgtable::MessageType2 Msg8047(1, kIndexModule, 8047, "Computing result of constraint %1");
constinit const msgtable::MessageType1 Msg8048(1, kIndexModule, 8048, "Deleting document postings");
constinit const msgtable::MessageType2 Msg8049(1, kIndexModule, 8049, "Removing %1 deleted document postings");
constinit const msgtable::MessageType1 Msg8050(1, kIndexModule, 8050, "Starting postings iteration");
// 8051 to 8053 share the tag argument and differ in what is fetched: the field itself, its text or
// its value. Unlike 8045, they speak of a document and not of the corpus.
constinit const msgtable::MessageType2 Msg8051(1, kIndexModule, 8051, "Getting field with tag %1 from indexed document");
constinit const msgtable::MessageType2 Msg8052(1, kIndexModule, 8052, "Getting text for field with tag %1 from indexed document");
constinit const msgtable::MessageType2 Msg8053(1, kIndexModule, 8053, "Getting value for field with tag %1 from indexed document");
constinit const msgtable::MessageType1 Msg8054(1, kIndexModule, 8054, "Getting raw text from indexed document");
constinit const msgtable::MessageType1 Msg8055(1, kIndexModule, 8055, "Getting raw text fragment from indexed document");
constinit const msgtable::MessageType1 Msg8056(1, kIndexModule, 8056, "Getting page count from indexed document");
constinit const msgtable::MessageType2 Msg8057(1, kIndexModule, 8057, "Getting page number %1 from indexed document");
constinit const msgtable::MessageType1 Msg8058(1, kIndexModule, 8058, "Getting text from indexed field");
constinit const msgtable::MessageType1 Msg8059(1, kIndexModule, 8059, "Starting subdocument iteration");
constinit const msgtable::MessageType1 Msg8060(1, kIndexModule, 8060, "Getting text from indexed subdocument");
constinit const msgtable::MessageType1 Msg8061(1, kIndexModule, 8061, "Starting Term iteration");
constinit const msgtable::MessageType1 Msg8062(1, kIndexModule, 8062, "Creating query weights from plain text");
constinit const msgtable::MessageType1 Msg8063(1, kIndexModule, 8063, "Creating query weights from query document");
constinit const msgtable::MessageType1 Msg8064(1, kIndexModule, 8064, "Creating query weights from query subdocument");
constinit const msgtable::MessageType1 Msg8065(1, kIndexModule, 8065, "Clearing query weights");
constinit const msgtable::MessageType1 Msg8066(1, kIndexModule, 8066, "Setting text for query weights");
// 8067 to 8069 describe a change of query text as steps: terms of the old text are counted down,
// terms of the new text counted up, and terms left at zero removed. A term in both texts, going 1,
// 0, 1, survives if removal comes last.
constinit const msgtable::MessageType1 Msg8067(1, kIndexModule, 8067, "Decrementing frequencies of terms from old text");
constinit const msgtable::MessageType1 Msg8068(1, kIndexModule, 8068, "Incrementing frequencies of terms from new text");
constinit const msgtable::MessageType1 Msg8069(1, kIndexModule, 8069, "Removing terms with zero frequency");
constinit const msgtable::MessageType1 Msg8070(1, kIndexModule, 8070, "Adding parsed term to query weights");
constinit const msgtable::MessageType1 Msg8071(1, kIndexModule, 8071, "Adding term instance to query weights");
constinit const msgtable::MessageType1 Msg8072(1, kIndexModule, 8072, "Affing term information to query weights");
constinit const msgtable::MessageType1 Msg8073(1, kIndexModule, 8073, "Computing query weights from document");
constinit const msgtable::MessageType1 Msg8074(1, kIndexModule, 8074, "Computing query weights from document set");
constinit const msgtable::MessageType1 Msg8075(1, kIndexModule, 8075, "Computing query weights from subdocument");
constinit const msgtable::MessageType1 Msg8076(1, kIndexModule, 8076, "Computing query weights scores");
constinit const msgtable::MessageType1 Msg8077(1, kIndexModule, 8077, "Computing query weights restrictions");
constinit const msgtable::MessageType1 Msg8078(1, kIndexModule, 8078, "Executing query weights");
constinit const msgtable::MessageType1 Msg8079(1, kIndexModule, 8079, "Scoring query weights");
constinit const msgtable::MessageType1 Msg8080(1, kIndexModule, 8080, "Scoring query weights against documents");
constinit const msgtable::MessageType1 Msg8081(1, kIndexModule, 8081, "Highlighting text");
constinit const msgtable::MessageType1 Msg8082(1, kIndexModule, 8082, "Scoring weighted postings");
constinit const msgtable::MessageType1 Msg8083(1, kIndexModule, 8083, "Adding parsed term to profile document weights");
constinit const msgtable::MessageType1 Msg8084(1, kIndexModule, 8084, "Saving indexed field postings");
constinit const msgtable::MessageType1 Msg8085(1, kIndexModule, 8085, "Loading indexed postings field inversion");
constinit const msgtable::MessageType1 Msg8086(1, kIndexModule, 8086, "Finding indexed postings field inversion");
// 8087 to 8093 are nouns and not whole sentences. Unlike the other messages they aren't const,
// though still constant-initialised. Another LocString here also belongs in the list in
// SetUpMessages, besides its place in kIndexMessages.
constinit LocString Msg8087(kIndexModule, 8087, "statistics");
constinit LocString Msg8088(kIndexModule, 8088, "training statistics");
constinit LocString Msg8089(kIndexModule, 8089, "postings");
constinit LocString Msg8090(kIndexModule, 8090, "field postings");
constinit LocString Msg8091(kIndexModule, 8091, "subdocs");
constinit LocString Msg8092(kIndexModule, 8092, "database info");
constinit LocString Msg8093(kIndexModule, 8093, "merge postings");
// A fixed text again, so it is const and stays out of the list given to FreeTextsAtExit.
constinit const msgtable::MessageType1 Msg8094(1, kIndexModule, 8094, "Finding and registering JMorphDic");

// The size follows from the numbers: 8094 - 8000 + 1 = 95. One entry too many fails to compile,
// but one too few would leave a null pointer at the end without an error. Full rows hold nine
// entries, so the sixth row starts at index 45 with Msg8045.
const msgtable::MessageFragment* const kIndexMessages[95] = {
    &Msg8000, &Msg8001, &Msg8002, &Msg8003, &Msg8004, &Msg8005, &Msg8006, &Msg8007, &Msg8008,
    &Msg8009, &Msg8010, &Msg8011, &Msg8012, &Msg8013, &Msg8014, &Msg8015, &Msg8016, &Msg8017,
    &Msg8018, &Msg8019, &Msg8020, &Msg8021, &Msg8022, &Msg8023, &Msg8024, &Msg8025, &Msg8026,
    &Msg8027, &Msg8028, &Msg8029, &Msg8030, &Msg8031, &Msg8032, &Msg8033, &Msg8034, &Msg8035,
    &Msg8036, &Msg8037, &Msg8038, &Msg8039, &Msg8040, &Msg8041, &Msg8042, &Msg8043, &Msg8044,
    &Msg8045, &Msg8046, &Msg8047, &Msg8048, &Msg8049, &Msg8050, &Msg8051, &Msg8052, &Msg8053,
    &Msg8054, &Msg8055, &Msg8056, &Msg8057, &Msg8058, &Msg8059, &Msg8060, &Msg8061, &Msg8062,
    &Msg8063, &Msg8064, &Msg8065, &Msg8066, &Msg8067, &Msg8068, &Msg8069, &Msg8070, &Msg8071,
    &Msg8072, &Msg8073, &Msg8074, &Msg8075, &Msg8076, &Msg8077, &Msg8078, &Msg8079, &Msg8080,
    &Msg8081, &Msg8082, &Msg8083, &Msg8084, &Msg8085, &Msg8086, &Msg8087, &Msg8088, &Msg8089,
    &Msg8090, &Msg8091, &Msg8092, &Msg8093, &Msg8094,
};

namespace {

// Returns a value just so that it can initialise a constant. The list must name the LocString
// objects one by one, since it isn't derived from the table.
int SetUpMessages() {
  FreeTextsAtExit({&Msg8087, &Msg8088, &Msg8089, &Msg8090, &Msg8091, &Msg8092, &Msg8093});
  RegisterIndexMessages();
  return 1;
}

}  // namespace

// Stands between the unnamed namespaces to keep external linkage: SetUpMessages calls it at load
// time, and code elsewhere can call it too. Each call passes the whole table.
void RegisterIndexMessages() {
  RegisterMessages(kIndexMessages);
}

namespace {

// Exists for the side effect of its initialiser. Initialisers in other source files may run
// earlier; they find the message objects filled in, but can't count on the table being registered
// yet.
const int kMessagesReady = SetUpMessages();

}  // namespace

}  // namespace orvane
