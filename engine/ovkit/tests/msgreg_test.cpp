#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include "ovkit/exception.h"
#include "ovkit/messages.h"
#include "ovkit/msgreg.h"
#include "pel/testing.h"

using namespace orvane;

TEST(MessageRegistry, EngineNumbersArePresentAfterStartUp) {
  for (uint32_t n = 100; n <= 107; ++n) {
    const msgtable::MessageFragment* m = MessageRegistry::Find(n);
    ASSERT_NE(m, nullptr) << n;
    EXPECT_EQ(m->number(), n);
    EXPECT_EQ(m->module(), kEngineModule);
  }
  EXPECT_EQ(MessageRegistry::Find(100), &Msg100);
  EXPECT_EQ(MessageRegistry::Find(105), &Msg105);
  EXPECT_EQ(MessageRegistry::Find(99), nullptr);
}

TEST(MessageRegistry, SecondEntryForANumberRaisesAndStays) {
  static const msgtable::MessageType1 first(1, 1, 900001, "first");
  static const msgtable::MessageType1 second(1, 1, 900001, "second");
  int32_t before = MessageRegistry::Count();
  MessageRegistry::AddEntry(first);
  EXPECT_THROW(MessageRegistry::AddEntry(second), MessageRegistry_DuplicateEntry);
  EXPECT_EQ(MessageRegistry::Find(900001), &second);
  EXPECT_EQ(MessageRegistry::Count(), before + 1);
  // Re-registering an engine message is refused the same way.
  EXPECT_THROW(MessageRegistry::AddEntry(Msg101), MessageRegistry_DuplicateEntry);
}

// Catalogues register at load and wait for the registry's first use: a number taken twice is
// raised then, with every message in. Once in use, a catalogue is entered at once.
TEST(MessageRegistry, CataloguesWaitForTheFirstUseThenEnterAtOnce) {
  if (MessageRegistry::Waiting() == 0) GTEST_SKIP() << "the registry was used before this test (run it alone)";
  static const msgtable::MessageType1 a(1, 1, 900101, "a");
  static const msgtable::MessageType1 b(1, 1, 900102, "b");
  static const msgtable::MessageType1 again(1, 1, 900101, "again");
  static const msgtable::MessageType1 c(1, 1, 900103, "c");
  static const msgtable::MessageType1 d(1, 1, 900104, "d");
  static const msgtable::MessageType1 e(1, 1, 900105, "e");
  const int32_t waiting = MessageRegistry::Waiting();
  RegisterMessages({&a, &b});
  RegisterMessages({&again, &c});
  EXPECT_EQ(MessageRegistry::Waiting(), waiting + 4);
  EXPECT_THROW(MessageRegistry::Find(900103), MessageRegistry_DuplicateEntry);
  EXPECT_EQ(MessageRegistry::Waiting(), 0);
  EXPECT_EQ(MessageRegistry::Find(900103), &c);
  EXPECT_EQ(MessageRegistry::Find(900102), &b);
  EXPECT_EQ(MessageRegistry::Find(900101), &again);
  EXPECT_EQ(MessageRegistry::Find(100), &Msg100);  // the load-time catalogues are in too
  const int32_t before = MessageRegistry::Count();
  RegisterMessages({&d});
  EXPECT_EQ(MessageRegistry::Count(), before + 1);
  EXPECT_THROW(RegisterMessages({&a, &e}), MessageRegistry_DuplicateEntry);
  EXPECT_EQ(MessageRegistry::Find(900105), nullptr);
}

TEST(Tracer, ModulesAndModes) {
  EXPECT_EQ(Tracer::globalMode, 14u);
  EXPECT_EQ(Tracer::FindModule("NOSUCH"), nullptr);
  {
    TraceModule mod("NOTAMODULE");
    EXPECT_EQ(Tracer::FindModule("NOTAMODULE"), mod.get());
    EXPECT_EQ(mod->localMode, 0u);
    // The default word traces warnings, fatal errors and caught exceptions, not goals.
    EXPECT_TRUE(mod->IsTracing(WarningMode));
    EXPECT_TRUE(mod->IsTracing(ExceptionMode));
    EXPECT_FALSE(mod->IsTracing(GoalMode));
    TraceModule again("NOTAMODULE");  // finds the module instead of making a second
    EXPECT_EQ(again.get(), mod.get());
    EXPECT_THROW(Tracer("NOTAMODULE"), FatalException);
  }
  EXPECT_EQ(Tracer::FindModule("NOTAMODULE"), nullptr);
  EXPECT_EQ(Tracer::ModeBits("ReservedMode1"), 0x8000u);
  EXPECT_EQ(Tracer::ModeBits("AllLocalModes"), 0xFFF00000u);
  EXPECT_EQ(Tracer::ModeBits("NoMode"), 0u);
}

// A module's tracer is made at its first use or at a look-up of its name, whichever comes
// first, once, also when threads race for it; a module of a name already made shares it.
TEST(Tracer, ModulesAreMadeOnceAtFirstUseOrLookUp) {
  {
    TraceModule looked("LAZYLOOKED");
    Tracer* found = Tracer::FindModule("LAZYLOOKED");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(looked.get(), found);
    EXPECT_STREQ(found->Name(), "LAZYLOOKED");
  }
  EXPECT_EQ(Tracer::FindModule("LAZYLOOKED"), nullptr);
  {
    TraceModule first("LAZYTWICE");
    TraceModule second("LAZYTWICE");
    Tracer* made = second.get();  // the second made it and owns it
    EXPECT_EQ(first.get(), made);
    EXPECT_EQ(Tracer::FindModule("LAZYTWICE"), made);
    made->localMode = GoalMode;
    EXPECT_TRUE(first->IsTracing(GoalMode));
  }
  EXPECT_EQ(Tracer::FindModule("LAZYTWICE"), nullptr);
  {
    // Destroyed before its tracer is ever made: nothing of it stays findable.
    TraceModule unused("LAZYUNUSED");
  }
  EXPECT_EQ(Tracer::FindModule("LAZYUNUSED"), nullptr);
  for (int round = 0; round < 20; ++round) {
    TraceModule raced("LAZYRACED");
    std::vector<Tracer*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
      threads.emplace_back([&, i] { seen[i] = i % 2 ? raced.get() : Tracer::FindModule("LAZYRACED"); });
    for (std::thread& t : threads) t.join();
    for (Tracer* t : seen) EXPECT_EQ(t, seen[0]);
    EXPECT_EQ(raced.get(), seen[0]);
  }
  EXPECT_EQ(Tracer::FindModule("LAZYRACED"), nullptr);
}

TEST(Tracer, SettingsSetTheModeWordAndTheStream) {
  struct Case {
    const char* traceMode;
    bool traceAll;
    uint32_t expected;
  } cases[] = {
      {nullptr, false, 14u}, {"1", true, 0xFFFFFFFFu}, {"513", false, 513u}, {"12abc", false, 12u},
      {"abc", false, 0u},
  };
  for (const Case& c : cases) {
    Tracer::globalMode = 14;
    Tracer::Configure(nullptr, c.traceMode, c.traceAll);
    EXPECT_EQ(Tracer::globalMode, c.expected) << (c.traceMode ? c.traceMode : "-");
  }

  pel::testing::ScratchDir dir("trace");
  std::string log = dir / "trace.log";
  Tracer::Configure(log.c_str(), nullptr, false);
  ASSERT_NE(Tracer::traceStream, &std::cerr);
  *Tracer::traceStream << "a trace line" << std::endl;
  EXPECT_EQ(pel::testing::ReadFile(log), "a trace line\n");

  std::ostringstream err;
  std::streambuf* saved = std::cerr.rdbuf(err.rdbuf());
  std::string missing = dir / "no/such/folder/trace.log";
  Tracer::Configure(missing.c_str(), nullptr, false);
  std::cerr.rdbuf(saved);
  EXPECT_EQ(err.str(), "Tracer: unable to open log file '" + missing + "'\nTracer: using cerr instead\n");
  EXPECT_EQ(Tracer::traceStream, &std::cerr);
}

// The parts are linked into one library and set up in one order: each part's messages are
// registered once the program has started, whichever part comes first.
TEST(MessageRegistry, EveryPartsMessagesArePresentAfterStartUp) {
  const struct {
    const char* part;
    uint32_t number;
  } kCases[] = {{"ovkit", 100}, {"ovkit catalogue", 1007}, {"ovpol", 2015}, {"nlp", 3019}, {"corpus", 4004},
                {"index", 8087}};
  for (const auto& c : kCases) {
    const msgtable::MessageFragment* m = MessageRegistry::Find(c.number);
    ASSERT_NE(m, nullptr) << c.part;
    EXPECT_EQ(m->number(), c.number) << c.part;
  }
}

// The engine's parts register their messages and the texts freed at exit with the core's
// tables; the engine library loaded and freed by a program that does not link it (as a plug-in
// host does) must stay mapped, else the registry and the exit routine read what was unmapped.
TEST(MessageRegistry, TheEngineLibraryLoadedAndFreedLeavesSoundEntriesAndASoundExit) {
  EXPECT_EQ(pel::testing::RunProgram({pel::testing::BinPath("ovkit_enginehost"),
                                      pel::testing::BinPath("libovengine.so")}),
            0);
}

// The engine makes the standard streams only when it first writes to them (not when it loads):
// in a program that has none of its own, its error stream and the trace stream still reach
// standard error, whole and in order.
TEST(MessageRegistry, TheEngineWritesItsErrorsAndTracesToStandardErrorWithoutStreamsMadeAtLoad) {
  pel::testing::ScratchDir dir("enginehost");
  pel::testing::ProgramRun run = pel::testing::RunCaptured(
      {pel::testing::BinPath("ovkit_enginehost"), pel::testing::BinPath("libovengine.so"), "errors"}, dir.path());
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "a trace line 42\nan error line 7\n");
}
