// The session objects driven late-bound by DISPID over an in-memory backend: opening
// databases, queries and document sets, related words, closing and the hand-off file.
#include <cstdio>
#include <functional>

#include "pel/testing.h"
#include "support.h"
#include "win32/windows.h"

using namespace vixtest;
namespace vix = orvane::vix;

namespace {

// Each test gets its own backend, server and search session named "Work". Folders added or
// switches set on the backend therefore last for one test, and no database is open until the test
// opens it.
class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = std::make_shared<FakeBackend>();
    // A document's number is its place in this list. "sun" scores 1 in document 0 and 2 in
    // document 1, while "trains" holds only "train" and matches neither "sun" nor "rain".
    backend_->folders["C:\\boxes\\weather"] = {
        {"rain and sun", {"rain", "sun"}}, {"sunny days", {"sun", "sun", "cloud"}}, {"trains", {"train"}}};
    backend_->folders["C:\\boxes\\other"] = {{"sun dial", {"sun", "dial", "dial"}}};
    rs_ = ComPtr<IDispatch>(vix::NewRunSession(pel::com::ProcessModule(), vix::Language::kJapanese, backend_), false);
    ss_ = Method(rs_.Get(), vix::rs::kCreateSearchSession, Args{"Work"});
    ASSERT_TRUE(ss_);
  }
  // For folders expected to open: Method records a test failure on any other HRESULT, so tests of
  // refusals go through Call instead.
  ComPtr<IDispatch> Open(const std::string& folder) { return Method(ss_.Get(), vix::ss::kOpenDatabase, Args{folder}); }
  // Runs one whole search in the order the session needs: text, build, search. Answers the number
  // of hits, 0 for a search that ran and found nothing, and -1 when the search did not answer
  // true, as with no database open. Even then the call itself must return S_OK.
  LONG Query(const std::string& q) {
    Put(ss_.Get(), vix::ss::kQuery, Args{q});
    Long(ss_.Get(), vix::ss::kBuildQuery, DISPATCH_METHOD);
    Outcome o;
    Call(o, ss_.Get(), vix::ss::kSearch, DISPATCH_METHOD);
    EXPECT_EQ(o.hr, S_OK);
    if (o.value.vt != VT_BOOL || !o.value.boolVal) return -1;
    ComPtr<IDispatch> result = Prop(ss_.Get(), vix::ss::kResult);
    return result ? Long(result.Get(), vix::ds::kCount) : -1;
  }
  // Reaches the last search's hits the way a viewer does, through a viewer session made for the
  // same session name, "Work". Each call makes a new viewer session, and the set it returns stays
  // with the search that was current then.
  ComPtr<IDispatch> Documents() {
    ComPtr<IDispatch> ssv = Method(rs_.Get(), vix::rs::kCreateViewerSession, Args{"Work", "DocView"});
    return ssv ? Prop(ssv.Get(), vix::ssv::kDocuments) : ComPtr<IDispatch>();
  }
  // The titles of the last search's hits, best first.
  std::vector<std::string> RankedTitles(LONG count) {
    ComPtr<IDispatch> ds = Documents();
    std::vector<std::string> titles;
    // Positions in a document set count from 1. Field reads answer for the current document, so
    // the position is put first each time.
    for (LONG n = 1; n <= count; ++n) {
      Put(ds.Get(), vix::ds::kCurrent, Args().Add(Long(n)));
      titles.push_back(Text(ds.Get(), vix::ds::kFieldText, DISPATCH_METHOD, Args{"title"}));
    }
    return titles;
  }

  // Shared with the server, so a test can change folders or the hit order after SetUp and look at
  // what reached the backend.
  std::shared_ptr<FakeBackend> backend_;
  ComPtr<IDispatch> rs_, ss_;
};

}  // namespace

// With both boxes open, "sun dial" gives 1 for "rain and sun", 2 for "sunny days" and 1 + 2 = 3
// for "sun dial", whose words hold "dial" twice. The best hit thus comes from the box opened
// second, which shows that the ranking runs across databases.
TEST_F(Session, QueryRanksHitsOfEveryOpenDatabaseAndTheDocumentSetWalksThem) {
  ComPtr<IDispatch> db = Open("C:\\boxes\\weather");
  ASSERT_TRUE(db);
  EXPECT_EQ(Text(db.Get(), vix::db::kFolder), "C:\\boxes\\weather");
  EXPECT_EQ(Text(db.Get(), vix::db::kName), "db:C:\\boxes\\weather");
  EXPECT_EQ(Long(db.Get(), vix::db::kOpen), -1);  // VARIANT_TRUE
  ASSERT_TRUE(Open("C:\\boxes\\other"));
  EXPECT_EQ(Long(Prop(ss_.Get(), vix::ss::kDatabases).Get(), vix::dc::kCount), 2);

  EXPECT_EQ(Query("sun dial"), 3);
  ComPtr<IDispatch> ds = Documents();
  ASSERT_TRUE(ds);
  EXPECT_EQ(Long(ds.Get(), vix::ds::kCount), 3);
  EXPECT_EQ(Long(ds.Get(), vix::ds::kCurrent), 1);
  // Scores 3 (sun dial), 2 (sunny days), 1 (rain and sun).
  const char* titles[] = {"sun dial", "sunny days", "rain and sun"};
  // Starts above every score here, so the first comparison passes and each later one demands a
  // strictly lower score.
  double last = 1e9;
  for (LONG n = 1; n <= 3; ++n) {
    Put(ds.Get(), vix::ds::kCurrent, Args().Add(Long(n)));
    EXPECT_EQ(Text(ds.Get(), vix::ds::kFieldText, DISPATCH_METHOD, Args{"title"}), titles[n - 1]);
    double score = Double(ds.Get(), vix::ds::kScore);
    EXPECT_LT(score, last);
    last = score;
  }
  // The loop left position 3 current, which is document 0 of the weather box; the file name shows
  // that the hit still leads back to its own database.
  EXPECT_EQ(Text(ds.Get(), vix::ds::kFieldText, DISPATCH_METHOD, Args{"file"}), "db:C:\\boxes\\weather\\0.txt");
  // A field the database does not know reads as empty text with S_OK, not as an error.
  EXPECT_EQ(Text(ds.Get(), vix::ds::kFieldText, DISPATCH_METHOD, Args{"author"}), "");
  EXPECT_EQ(Text(ds.Get(), vix::ds::kText), "rain sun ");
  // The viewer's document: the current one alone.
  ComPtr<IDispatch> doc = Prop(ds.Get(), vix::ds::kDocument);
  ASSERT_TRUE(doc);
  EXPECT_EQ(Long(doc.Get(), vix::ds::kCount), 1);
  EXPECT_EQ(Text(doc.Get(), vix::ds::kFieldText, DISPATCH_METHOD, Args{"title"}), "rain and sun");
  // What a viewer highlights, and whose set it is.
  for (IDispatch* set : {ds.Get(), doc.Get()}) {
    // The terms come joined by a tab, and the one-document set carries the same terms as the full
    // set it was taken from.
    EXPECT_EQ(Text(set, vix::ds::kQueryTerms), "sun\tdial");
    EXPECT_EQ(Text(set, vix::ds::kProgId), "PL.Vix.RunSession.1");
  }

  // A later query leaves the document set handed out before as it was.
  EXPECT_EQ(Query("train"), 1);
  EXPECT_EQ(Long(ds.Get(), vix::ds::kCount), 3);
  EXPECT_EQ(Long(Documents().Get(), vix::ds::kCount), 1);
  EXPECT_EQ(Query("nothing"), 0);
  // A set with hits starts at position 1; an empty one answers 0 here without raising.
  EXPECT_EQ(Long(Documents().Get(), vix::ds::kCurrent), 0);
}

// Only t2 holds "x" twice and scores 2; the other three tie at 1. The "more" box was opened first,
// so m0 precedes t0 and t1, although the backend hands the "ties" hits out as t2, t1, t0.
TEST_F(Session, EqualScoresRankInDatabaseOrderThenDocumentOrder) {
  backend_->folders["C:\\boxes\\ties"] = {{"t0", {"x"}}, {"t1", {"x"}}, {"t2", {"x", "x"}}};
  backend_->folders["C:\\boxes\\more"] = {{"m0", {"x"}}};
  backend_->reverseHits = true;
  ASSERT_TRUE(Open("C:\\boxes\\more"));
  ASSERT_TRUE(Open("C:\\boxes\\ties"));
  ASSERT_EQ(Query("x"), 4);
  EXPECT_EQ(RankedTitles(4), (std::vector<std::string>{"t2", "m0", "t0", "t1"}));
}

// Hits that already come best first (one run of equal scores across both boxes, each box's
// last document first) still rank in database order, then document order.
TEST_F(Session, EqualScoresHandedOutBestFirstStillRankInDatabaseThenDocumentOrder) {
  backend_->folders["C:\\boxes\\flat"] = {{"f0", {"x"}}, {"f1", {"x"}}, {"f2", {"x"}}};
  backend_->folders["C:\\boxes\\more"] = {{"m0", {"x"}}, {"m1", {"x"}}};
  backend_->reverseHits = true;
  ASSERT_TRUE(Open("C:\\boxes\\more"));
  ASSERT_TRUE(Open("C:\\boxes\\flat"));
  // The hits arrive as m1, m0 and f2, f1, f0, all scoring 1. A ranking that took an already
  // descending list as finished would keep that order and fail below.
  ASSERT_EQ(Query("x"), 5);
  EXPECT_EQ(RankedTitles(5), (std::vector<std::string>{"m0", "m1", "f0", "f1", "f2"}));
}

// More hits than a search ranks at once, with runs of equal scores in both boxes and the hits
// handed out worst first: every position answers as a full sort of the model does, whichever
// position is read first (the first page, the last hit, the first hit past the ranked head).
TEST_F(Session, ManyHitsRankAsAFullSortWhicheverPositionIsReadFirst) {
  // One expected hit. The box is the place in the opening order, and score, box and document
  // together give every hit a distinct rank.
  struct Model {
    int score;
    int box;
    int doc;
    std::string title;
  };
  std::vector<Model> model;
  const struct {
    const char* folder;
    int documents;
  } boxes[] = {{"C:\\boxes\\big", 230}, {"C:\\boxes\\small", 45}};
  for (int b = 0; b < 2; ++b) {
    auto& docs = backend_->folders[boxes[b].folder];
    for (int d = 0; d < boxes[b].documents; ++d) {
      // Multiplying by 7 scatters the scores: documents 0 to 4 of the big box score 1, 3, 5, 2, 4.
      // Every five documents cover all five scores, so each score has 46 hits in the big box and 9
      // in the small one, 55 in all. Positions 1 to 55 are therefore one run of equal scores, and
      // 32 and 33 both fall inside it.
      const int score = (d * 7 + b) % 5 + 1;
      const std::string title = std::string(b ? "s" : "b") + std::to_string(d);
      // The fake backend counts matching words, so repeating "x" as often as the score gives the
      // document exactly that score.
      docs.push_back({title, std::vector<std::string>(size_t(score), "x")});
      model.push_back({score, b, d, title});
    }
  }
  // No two entries compare equal, so the sort has one possible outcome and needs no stable
  // variant.
  std::sort(model.begin(), model.end(), [](const Model& a, const Model& b) {
    return a.score != b.score ? a.score > b.score : a.box != b.box ? a.box < b.box : a.doc < b.doc;
  });
  backend_->reverseHits = true;
  // The boxes must be opened in the order of the model's box numbers, since that order settles
  // ties.
  ASSERT_TRUE(Open(boxes[0].folder));
  ASSERT_TRUE(Open(boxes[1].folder));
  const LONG count = LONG(model.size());
  for (LONG first : {LONG(1), count, LONG(33), LONG(32), LONG(150)}) {
    // A new search for each starting position gives a new set; a set already read elsewhere could
    // no longer show what reading this position first does.
    ASSERT_EQ(Query("x"), count);
    ComPtr<IDispatch> ds = Documents();
    // The chosen position is read first and then again in its turn, so its answer must also hold
    // after the others have been read.
    std::vector<LONG> order{first};
    for (LONG n = 1; n <= count; ++n) order.push_back(n);
    for (LONG n : order) {
      Put(ds.Get(), vix::ds::kCurrent, Args().Add(Long(n)));
      const Model& want = model[size_t(n - 1)];
      // Fatal on purpose: one wrong rank usually shifts its neighbours, and five rounds of 276
      // reads would bury the first mismatch.
      ASSERT_EQ(Text(ds.Get(), vix::ds::kFieldText, DISPATCH_METHOD, Args{"title"}), want.title)
          << "position " << n << ", position " << first << " read first";
      ASSERT_EQ(Double(ds.Get(), vix::ds::kScore), double(want.score)) << "position " << n;
    }
  }
}

// A refused folder must raise with its name in the description and leave the session's list empty.
// Call is used because the other helpers would count the expected exception as a test failure.
TEST_F(Session, OpeningAMissingFolderRaisesNamingItAndOpensNothing) {
  Outcome o;
  Call(o, ss_.Get(), vix::ss::kOpenDatabase, DISPATCH_METHOD, Args{"C:\\boxes\\gone"});
  EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
  EXPECT_NE(o.error.find("C:\\boxes\\gone"), std::string::npos) << o.error;
  EXPECT_EQ(Long(Prop(ss_.Get(), vix::ss::kDatabases).Get(), vix::dc::kCount), 0);
  Outcome empty;
  Call(empty, ss_.Get(), vix::ss::kOpenDatabase, DISPATCH_METHOD, Args{""});
  EXPECT_EQ(empty.hr, DISP_E_EXCEPTION);

  // The same folder twice (either separator, any case) is one database, opened once.
  ASSERT_TRUE(Open("C:\\boxes\\weather"));
  // The fake backend finds folders by their exact spelling and would refuse this one. The session
  // must therefore recognise the folder itself and answer with the database it already has,
  // without asking the backend again.
  ComPtr<IDispatch> again = Open("c:/BOXES/weather\\");
  ASSERT_TRUE(again);
  EXPECT_EQ(Long(Prop(ss_.Get(), vix::ss::kDatabases).Get(), vix::dc::kCount), 1);
  EXPECT_EQ(backend_->opened.size(), 1u);
}

// With two hits the valid positions are 1 and 2. Position 2 is made current first, so a refused
// change that fell back to the start would be noticed.
TEST_F(Session, ACurrentDocumentOutsideTheSetFailsAndKeepsTheCurrentOne) {
  ASSERT_TRUE(Open("C:\\boxes\\weather"));
  ASSERT_EQ(Query("sun"), 2);
  ComPtr<IDispatch> ds = Documents();
  ASSERT_TRUE(ds);
  Put(ds.Get(), vix::ds::kCurrent, Args().Add(Long(2)));
  // Both edges are covered: 0 lies just below the first position and 3 just past the last.
  for (LONG n : {0, -1, 3, 1000000}) {
    Outcome o;
    Call(o, ds.Get(), vix::ds::kCurrent, DISPATCH_PROPERTYPUT, Args().Add(Long(n)));
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION) << n;
    EXPECT_NE(o.error.find(std::to_string(n)), std::string::npos) << o.error;
    EXPECT_EQ(Long(ds.Get(), vix::ds::kCurrent), 2);
  }
  // An empty set has no current document to read.
  EXPECT_EQ(Query("nothing"), 0);
  ComPtr<IDispatch> none = Documents();
  // Reading a document's content from an empty set raises, while its count and current position
  // answer 0.
  for (DISPID id : {vix::ds::kText, vix::ds::kDocument, vix::ds::kScore}) {
    Outcome o;
    Call(o, none.Get(), id, DISPATCH_PROPERTYGET);
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION) << id;
  }
}

TEST_F(Session, RelatedWordsComeBestFirstWithoutTheQueryWords) {
  ASSERT_TRUE(Open("C:\\boxes\\weather"));
  ASSERT_TRUE(Open("C:\\boxes\\other"));
  // The related-word run as the navigator makes it.
  Put(ss_.Get(), vix::ss::kQuery, Args{"sun"});
  Long(ss_.Get(), vix::ss::kBuildQuery, DISPATCH_METHOD);
  // Has to be set before the search: it sends that search's hits to the related result instead of
  // the query's own result.
  Put(ss_.Get(), vix::ss::kRelatedRun, Args().Add(Bool(true)));
  Put(ss_.Get(), vix::ss::kCondition, Args{""});
  Put(ss_.Get(), vix::ss::kFilter, Args{""});
  Outcome searched;
  Call(searched, ss_.Get(), vix::ss::kSearch, DISPATCH_METHOD);
  ASSERT_EQ(searched.value.vt, VT_BOOL);
  EXPECT_TRUE(searched.value.boolVal);
  EXPECT_EQ(Long(Prop(ss_.Get(), vix::ss::kRelatedResult).Get(), vix::ds::kCount), 3);
  EXPECT_EQ(Long(Prop(ss_.Get(), vix::ss::kResult).Get(), vix::ds::kCount), 0) << "the query's result is apart";

  pel::com::Variant target;
  VARIANT ref;
  VariantInit(&ref);
  // The words come back through an argument, so the variant passed is a reference to target.
  // Clearing the argument list does not clear what a VT_BYREF variant points to, and target keeps
  // the object after the call.
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &target;
  EXPECT_EQ(Long(ss_.Get(), vix::ss::kRelatedWords, DISPATCH_METHOD, Args().Add(ref)), 3);
  ASSERT_EQ(target.vt, VT_DISPATCH);
  // Borrowed from target, which must outlive every use of this pointer.
  IDispatch* words = target.pdispVal;
  ASSERT_EQ(Long(words, vix::wc::kCount), 3);
  // sun sun cloud: 2; sun dial dial: 1 + 1; rain: 1 (each word scored by its documents' scores).
  std::vector<std::pair<std::string, double>> got;
  for (LONG i = 1; i <= 3; ++i) {
    ComPtr<IDispatch> w = Method(words, vix::wc::kItem, Args().Add(Long(i)));
    ASSERT_TRUE(w);
    got.push_back({Text(w.Get(), vix::w::kWord), Double(w.Get(), vix::w::kScore)});
  }
  // "cloud" and "dial" tie at 2, so only their scores are compared and either may come first.
  // "rain", with 1, is last for certain.
  EXPECT_GE(got[0].second, got[1].second);
  EXPECT_GE(got[1].second, got[2].second);
  EXPECT_EQ(got[2].first, "rain");
  for (auto& [word, score] : got) EXPECT_NE(word, "sun");
  Outcome beyond;
  Call(beyond, words, vix::wc::kItem, DISPATCH_METHOD, Args().Add(Long(4)));
  EXPECT_EQ(beyond.hr, DISP_E_EXCEPTION);
}

// Closing takes the database out of the session's own list, but the object held by the caller
// still answers, and the list of all databases keeps it, marked as not open.
TEST_F(Session, AClosedDatabaseLeavesTheSessionButStaysListedByTheServer) {
  ComPtr<IDispatch> db = Open("C:\\boxes\\weather");
  ASSERT_TRUE(db);
  Method(db.Get(), vix::db::kClose);
  EXPECT_EQ(Long(db.Get(), vix::db::kOpen), 0);
  EXPECT_EQ(Long(Prop(ss_.Get(), vix::ss::kDatabases).Get(), vix::dc::kCount), 0);
  ComPtr<IDispatch> all = Method(ss_.Get(), vix::ss::kAllDatabases);
  ASSERT_EQ(Long(all.Get(), vix::dc::kCount), 1);
  // The list takes a folder as well as a number for its item.
  ComPtr<IDispatch> listed = Method(all.Get(), vix::dc::kItem, Args{"C:\\boxes\\weather"});
  ASSERT_TRUE(listed);
  EXPECT_EQ(Long(listed.Get(), vix::db::kOpen), 0);
  // Nothing open: the search fails.
  EXPECT_EQ(Query("sun"), -1);
}

TEST_F(Session, TheSavedQueryGoesToTheUsersTemporaryFolderUnderABareName) {
  ASSERT_TRUE(Open("C:\\boxes\\weather"));
  // The last argument decides how long the setting holds: 1 keeps it until it is set again, 0 for
  // one search.
  Method(ss_.Get(), vix::ss::kSetOption, Args{"InputMode"}.Add(Long(2)).Add(Long(1)));
  Put(ss_.Get(), vix::ss::kQuery, Args{"晴れの日\r\n\r\n天気"});
  Put(rs_.Get(), vix::rs::kSaveTitle, Args{""});
  VARIANT session;
  VariantInit(&session);
  session.vt = VT_DISPATCH;
  session.pdispVal = ss_.Get();
  ss_->AddRef();  // the argument list releases it
  // The helper converts the answer to a number, and VARIANT_TRUE becomes -1.
  EXPECT_EQ(Long(rs_.Get(), vix::rs::kSaveQuery, DISPATCH_METHOD, Args{"TL000.QLX"}.Add(session)), -1);
  char temp[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, temp);
  ASSERT_GT(n, 0u);
  // GetTempPathA ends the path with a backslash, so the bare name is appended directly.
  std::string path = std::string(temp, n) + "TL000.QLX";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  char buf[1024];
  DWORD got = 0;
  ReadFile(h, buf, sizeof buf, &got, nullptr);
  CloseHandle(h);
  // Deleted before the contents are checked, so a failed expectation leaves no file behind.
  DeleteFileA(path.c_str());
  std::string body(buf, got);
  EXPECT_NE(body.find("[Query]\r\n"), std::string::npos) << body;
  // The query's line breaks are written as the characters \r\n, which keeps the whole text on one
  // line of the file. Backslashes in the database's folder are doubled for the same kind of
  // escaping.
  EXPECT_NE(body.find("\r\nText=晴れの日\\r\\n\\r\\n天気\r\n"), std::string::npos) << body;
  EXPECT_NE(body.find("\r\nDatabase1=C:\\\\boxes\\\\weather\r\n"), std::string::npos) << body;
  EXPECT_NE(body.find("\r\nInputMode=2\r\nCondition=\r\nFilter=\r\n"), std::string::npos) << body;

  // Without a session object nothing is written.
  Outcome o;
  // The number 0 stands where the session object belongs; the answer is a plain false.
  Call(o, rs_.Get(), vix::rs::kSaveQuery, DISPATCH_METHOD, Args{"TL001.QLX"}.Add(Long(0)));
  ASSERT_EQ(o.value.vt, VT_BOOL);
  EXPECT_FALSE(o.value.boolVal);
}

// The mode starts at 2. Set with a last argument of 0, it returns to 2 after one search; set with
// 1, it survives the search.
TEST_F(Session, TheInputModeHoldsUntilSetAgainOrForOneSearchAndUnknownSettingsAreRefused) {
  ASSERT_TRUE(Open("C:\\boxes\\weather"));
  EXPECT_EQ(Long(ss_.Get(), vix::ss::kInputMode), 2);
  Method(ss_.Get(), vix::ss::kSetOption, Args{"InputMode"}.Add(Long(1)).Add(Long(0)));
  EXPECT_EQ(Long(ss_.Get(), vix::ss::kInputMode), 1);
  Query("sun");
  EXPECT_EQ(Long(ss_.Get(), vix::ss::kInputMode), 2) << "set for one search";
  // The setting's name is matched without regard to case.
  Method(ss_.Get(), vix::ss::kSetOption, Args{"inputmode"}.Add(Long(1)).Add(Long(1)));
  Query("sun");
  EXPECT_EQ(Long(ss_.Get(), vix::ss::kInputMode), 1);
  for (const char* name : {"InputMode", "NoSuchSetting"}) {
    Outcome o;
    // One thing is wrong in each call: "InputMode" gets 0, which is out of range, and the unknown
    // name gets 1, which would be a valid mode.
    Call(o, ss_.Get(), vix::ss::kSetOption, DISPATCH_METHOD, Args{name}.Add(Long(name[0] == 'I' ? 0 : 1)).Add(Long(1)));
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION) << name;
  }
  EXPECT_EQ(Long(ss_.Get(), vix::ss::kInputMode), 1);
}

// The preference file must reach the backend as soon as it is put, before any database is opened.
// After Terminate the objects already handed out still answer, with the database closed and the
// session's list empty.
TEST_F(Session, ThePreferenceFileReachesTheEngineAndTerminateClosesEverything) {
  Put(rs_.Get(), vix::rs::kPreferenceFile, Args{"C:\\prefs\\japanese.prf"});
  Put(rs_.Get(), vix::rs::kInteractive, Args().Add(Bool(false)));
  EXPECT_EQ(backend_->preferenceFile, "C:\\prefs\\japanese.prf");
  ComPtr<IDispatch> db = Open("C:\\boxes\\weather");
  Method(rs_.Get(), vix::rs::kTerminate);
  EXPECT_EQ(Long(db.Get(), vix::db::kOpen), 0);
  EXPECT_EQ(Long(Prop(ss_.Get(), vix::ss::kDatabases).Get(), vix::dc::kCount), 0);
}

// The server's own refusals are said in its language: English in the English server.
TEST_F(Session, EachServerRefusesInItsOwnLanguage) {
  // One refusal and its full text in both languages. The session is a parameter because each
  // language runs the same calls on a server of its own.
  struct Case {
    const char* what;
    std::function<void(IDispatch* ss, Outcome& o)> call;
    std::string japanese, english;
  } cases[] = {
      {"an unknown setting",
       [](IDispatch* ss, Outcome& o) {
         Call(o, ss, vix::ss::kSetOption, DISPATCH_METHOD, Args{"NoSuchSetting"}.Add(Long(1)).Add(Long(1)));
       },
       "検索の設定 NoSuchSetting はありません。", "there is no search setting NoSuchSetting"},
      {"an input mode out of range",
       [](IDispatch* ss, Outcome& o) {
         Call(o, ss, vix::ss::kSetOption, DISPATCH_METHOD, Args{"InputMode"}.Add(Long(0)).Add(Long(1)));
       },
       "入力モード 0 は使えません (1: すべての語, 2: 文章)。", "input mode 0 cannot be used (1: all words, 2: sentence)"},
      {"a database number out of range",
       [](IDispatch* ss, Outcome& o) {
         // Number 7 is asked of a list holding one database, hence the range "1 to 1" in the
         // words. The temporary list object lives until the call has returned.
         Call(o, Prop(ss, vix::ss::kDatabases).Get(), vix::dc::kItem, DISPATCH_PROPERTYGET, Args().Add(Long(7)));
       },
       "データベースの番号が範囲外です: 7 (1〜1)", "database number out of range: 7 (1 to 1)"},
  };
  for (vix::Language language : {vix::Language::kJapanese, vix::Language::kEnglish}) {
    // A separate server per language over the shared backend; the fixture's own Japanese server
    // takes no part here.
    ComPtr<IDispatch> rs(vix::NewRunSession(pel::com::ProcessModule(), language, backend_), false);
    Put(rs.Get(), vix::rs::kInteractive, Args().Add(Bool(false)));
    ComPtr<IDispatch> ss = Method(rs.Get(), vix::rs::kCreateSearchSession, Args{"Work"});
    ASSERT_TRUE(ss);
    ASSERT_TRUE(Method(ss.Get(), vix::ss::kOpenDatabase, Args{"C:\\boxes\\weather"}));
    const bool english = language == vix::Language::kEnglish;
    for (const Case& c : cases) {
      Outcome o;
      c.call(ss.Get(), o);
      EXPECT_EQ(o.hr, DISP_E_EXCEPTION) << c.what;
      EXPECT_EQ(o.error, english ? c.english : c.japanese) << c.what;
    }
  }
}
