// The local corpus table hands resolution, opening and closing to its owner; its messages,
// and what message 4005 says of a constraint that failed to compile.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../../ovkit/tests/recording_logger.h"
#include "corpus/corpusif.h"
#include "corpus/locctbl.h"
#include "ovkit/exception.h"
#include "ovkit/goal.h"
#include "ovkit/msgreg.h"

using namespace orvane;
using orvane::testing::RecordingLogger;

namespace {

class Owner : public LocalCorpusTableOwner {
 public:
  const char* ResolveName(const char* name) override {
    auto it = names.find(name);
    return it == names.end() ? nullptr : it->second.c_str();
  }
  CorpusInterface* OpenCorpus(const char* canonical, int32_t mode) override {
    calls.push_back(std::string("open ") + canonical + " " + std::to_string(mode));
    if (raiseOnOpen) ORV_RAISE(Exception, "cannot open", "FakeOpenError");
    return new CorpusInterface;
  }
  void CloseCorpus(CorpusTableEntry entry) override {
    calls.push_back("close");
    delete entry.Corpus();
    entry.SetCorpus(nullptr);
  }
  intptr_t HandleRequest(void* request) override { return *static_cast<int*>(request) * 2; }

  std::map<std::string, std::string> names{{"news", "C:\\db\\news"}, {"NEWS", "C:\\db\\news"},
                                           {"mail", "C:\\db\\mail"}, {"web", "C:\\db\\web"}};
  std::vector<std::string> calls;
  bool raiseOnOpen = false;
};

TEST(LocalCorpusTable, CompilesItsListAndHandsTheWorkToItsOwner) {
  Owner owner;
  const char* const list[] = {"news", "mail", nullptr};
  {
    LocalCorpusTable table(&owner, list);
    EXPECT_EQ(table.Owner(), &owner);
    CorpusInterface* news = table.Open("NEWS", 1, 3);
    EXPECT_EQ(table.Open("news", 1, 3), news);
    EXPECT_NE(table.Open("mail", 1, 0), nullptr);
    // Outside the list: no entry, nothing opened.
    EXPECT_EQ(table.Open("web", 1, 0), nullptr);
    table.Close("news", 0);
    table.Close("news", 0);
    int request = 21;
    EXPECT_EQ(table.ForwardRequest(&request), 42);
  }
  // mail was still open: the table closes it through the owner as it goes.
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"open C:\\db\\news 3", "open C:\\db\\mail 0", "close", "close"}));
}

TEST(LocalCorpusTable, ListWithAnUnknownDatabaseRaises) {
  Owner owner;
  const char* const list[] = {"news", "nothing", nullptr};
  EXPECT_THROW(LocalCorpusTable(&owner, list), CorpusTable_InvalidDatabase);
  // Without an owner no name resolves.
  LocalCorpusTable orphan(nullptr, nullptr);
  EXPECT_EQ(orphan.Open("news", 1, 0), nullptr);
  int request = 1;
  EXPECT_EQ(orphan.ForwardRequest(&request), 0);
}

TEST(LocalCorpusTable, FailureWhileOpeningReportsTheActivity) {
  Owner owner;
  owner.raiseOnOpen = true;
  LocalCorpusTable table(&owner, nullptr);
  RecordingLogger logger;
  EXPECT_THROW(table.Open("web", 1, 0), Exception);
  std::vector<uint32_t> numbers;
  for (const auto& m : logger.messages) numbers.push_back(m.number);
  // The exception, then the open activity and the operation's own goal as it leaves them.
  EXPECT_EQ(numbers, (std::vector<uint32_t>{101, 4001, 100}));
  EXPECT_EQ(logger.messages[1].text, "Opening corpus from corpus table");
  EXPECT_EQ(table.Find("web"), nullptr);
}

TEST(CorpusTableMessages, NumbersTextsAndSeverities) {
  struct Row {
    const msgtable::MessageFragment* message;
    const msgtable::MessageType* typed;  // null: a fragment
    uint32_t number;
    const char* text;
    int32_t severity;
    int32_t args;
  };
  const Row rows[] = {
      {&Msg4000, &Msg4000, 4000, "Compiling internal corpus list", 1, 1},
      {&Msg4001, &Msg4001, 4001, "Opening corpus from corpus table", 1, 1},
      {&Msg4002, &Msg4002, 4002, "Closing corpus from corpus table", 1, 1},
      {&Msg4003, &Msg4003, 4003, "Finding corpus in corpus table", 1, 1},
      {&Msg4004, nullptr, 4004, "term universe", 0, 0},
      {&Msg4005, &Msg4005, 4005, "Error parsing constraint %1 at offset %2", 4, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    EXPECT_EQ(MessageRegistry::Find(row.number), row.message);
    EXPECT_EQ(row.message->number(), row.number);
    EXPECT_STREQ(row.message->text(), row.text);
    EXPECT_EQ(row.message->module(), 1u);
    if (row.typed) {
      EXPECT_EQ(row.typed->severity(), row.severity);
      EXPECT_EQ(row.typed->argCount(), row.args);
    }
  }
  EXPECT_NE(Tracer::FindModule("LOCCTBL"), nullptr);
}

TEST(CorpusTableMessages, ConstraintParseErrorNamesTheConstraint) {
  static const GoalLocation where{"corpus", "BuildConstraint", "BuildConstraint", "bldcnstr", "1"};
  RecordingLogger logger;
  // A Japanese value travels as it stands.
  const std::string constraint = "=(title, \"東京タワー\"";
  LogConstraintParseError(constraint.c_str(), "Constraint parse error: ", "missing right paren", 21, &where);
  ASSERT_EQ(logger.messages.size(), 1u);
  const auto& m = logger.messages[0];
  EXPECT_EQ(m.number, 4005u);
  EXPECT_EQ(m.text, "Error parsing constraint \"" + constraint +
                        "\" (Constraint parse error: missing right paren) at offset 21");
  EXPECT_EQ(m.types.back(), AnyMessageArg::kLocation);

  EXPECT_EQ(ConstraintErrorSubject(nullptr, nullptr, nullptr), "\"\"");
  EXPECT_EQ(ConstraintErrorSubject("&(a", nullptr, "missing comma"), "\"&(a\" (missing comma)");
}

}  // namespace
