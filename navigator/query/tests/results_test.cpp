// The result side of the session: summary records from a document set (own file or a
// temporary file in the summary folder) and the result list's selection clicks.
#include <sys/stat.h>

#include "com/dispatch.h"
#include "digestcall/digestcall.h"
#include "fixture.h"
#include "user/dialogs.h"
#include "win32/codepage.h"
#include "win32/path.h"

namespace {

// A document set with fixed documents: its current document, text and fields, as the server's
// document set answers them.
struct FakeDocument {
  // The test fills these by position, so their order is part of its data.
  std::string file, title, author, date, text;
};

pel::com::ServerModule g_fakes;

// Answers the session's dispatch calls from a fixed list. The text and the fields belong to the
// current document, so Current has to be set before either is read.
class FakeDocumentSet : public pel::com::DispatchObject<FakeDocumentSet> {
 public:
  explicit FakeDocumentSet(std::vector<FakeDocument> docs) : DispatchObject(g_fakes), docs_(std::move(docs)) {}
  int32_t GetCurrent() { return current_; }
  void SetCurrent(int32_t n) { current_ = n; }
  std::string GetText() { return Doc().text; }
  // Field names compare exactly, and an unknown one gives an empty text instead of an error.
  std::string FieldText(std::string name) {
    const FakeDocument& d = Doc();
    if (name == "file") return d.file;
    if (name == "title") return d.title;
    if (name == "author") return d.author;
    if (name == "PubDate") return d.date;
    return {};
  }
  static std::span<const pel::com::DispatchEntry> DispatchEntries() {
    // The table is static because the returned span only points at it.
    static const pel::com::DispatchEntry table[] = {
        pel::com::DispProperty<&FakeDocumentSet::GetText>(u"Text", qvvix::ds::kText),
        pel::com::DispProperty<&FakeDocumentSet::GetCurrent, &FakeDocumentSet::SetCurrent>(u"Current",
                                                                                            qvvix::ds::kCurrent),
        pel::com::DispMethod<&FakeDocumentSet::FieldText>(u"FieldText", qvvix::ds::kFieldText),
    };
    return table;
  }

 private:
  const FakeDocument& Doc() {
    static const FakeDocument none;
    // Current counts from 1: with three documents, 3 reads docs_[2], while 0 or 4 reads the shared
    // empty document. The sign is tested before the cast, which would turn a negative number into
    // a huge one.
    return current_ >= 1 && size_t(current_) <= docs_.size() ? docs_[size_t(current_ - 1)] : none;
  }
  std::vector<FakeDocument> docs_;
  int32_t current_ = 1;
};

// A failed conversion becomes "?", which matches none of the expected texts.
std::string Narrow(const char16_t* wide) { return pel::cp932::FromUtf16(wide).value_or("?"); }

TEST(SummaryRecords, OwnFilesAsTheyAreOthersThroughATemporaryFileFieldsCut) {
  pel::testing::FreshStateRoot root;
  pel::testing::ScratchDir dir("qvquery-summary");
  const std::string work = dir.path();
  // The upper-case ending is deliberate: the file must still be taken as it is, while the .doc
  // below has to go through a temporary file.
  pel::testing::WriteFile(work + "/page.HTML", "<html><title>t</title>x</html>");
  pel::testing::WriteFile(work + "/letter.doc", "binary");
  // The summary folder is found through this registry value. Only "user" is created here; "Summ"
  // below it appears along with the temporary file.
  ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regtool"), "set",
                                         "HKLM\\SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "pllib32User", "sz",
                                         work + "/user"}));
  ASSERT_EQ(0, pel::testing::RunProgram({"/bin/mkdir", "-p", work + "/user"}));
  // Folder and file name together add 265 characters to the work path, yet each part stays short
  // enough for the file system.
  const std::string deep = work + "/" + std::string(130, 'a');
  ASSERT_EQ(0, pel::testing::RunProgram({"/bin/mkdir", "-p", deep}));
  pel::testing::WriteFile(deep + "/" + std::string(130, 'b') + ".txt", "z");
  const std::string seventy(70, 'T');
  const std::string longDate(40, '9');
  auto* set = new FakeDocumentSet({{work + "/page.HTML", seventy, "", "1999/01/02", "unused"},
                                   {work + "/letter.doc", "", "山田", longDate, "本文の漢字"},
                                   {deep + "/" + std::string(130, 'b') + ".txt", "x", "y", "", "z"}});
  qvtest::RecordingSession s;
  s.ds.Attach(set);
  // The test gives up its own reference here; from now on the fake lives through s.ds, until the
  // release at the end.
  set->Release();

  SummaryDocRecord r{};
  // -1 is neither answer, so the check proves that the flag is written: 0 means the document's own
  // file, 1 a temporary one.
  int32_t flag = -1;
  ASSERT_EQ(s.MakeSummaryRecord(1, &r, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(Narrow(r.path), work + "/page.HTML");
  // 70 characters are cut to 62, and the date below from 40 to 31. Empty titles and authors are
  // replaced by fixed words.
  EXPECT_EQ(Narrow(r.title), seventy.substr(0, 62));
  EXPECT_EQ(Narrow(r.author), "NO_AUTHOR");
  EXPECT_STREQ(r.date, "1999/01/02");

  // The record is reused without clearing, so anything left over from the first document would
  // show.
  ASSERT_EQ(s.MakeSummaryRecord(2, &r, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(Narrow(r.title), "NO_TITLE");
  EXPECT_EQ(Narrow(r.author), "山田");
  EXPECT_EQ(std::string(r.date), longDate.substr(0, 31));
  const std::string temporary = Narrow(r.path);
  // rfind with position 0 tests for a prefix only. The rest of the file name is not fixed.
  EXPECT_EQ(pel::win32::ToLinuxPath(temporary).value_or("").rfind(work + "/user/Summ/THL", 0), 0u) << temporary;
  EXPECT_EQ(pel::testing::ReadFile(pel::win32::ToLinuxPath(temporary).value_or("")), "本文の漢字");
  struct stat st {};
  ASSERT_EQ(::stat(pel::win32::ToLinuxPath(temporary).value_or("").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the text of a document is its owner's alone";

  // An own file whose name does not fit the record is never handed on cut short.
  int made = s.MakeSummaryRecord(3, &r, &flag);
  // Both outcomes are accepted: refusal, or a temporary copy. Flag 0 would mean that the long path
  // itself was put in the record.
  EXPECT_TRUE(made == -1 || (made == 0 && flag == 1)) << made << " " << flag;
  // Without a summary folder a document without its own file cannot be summarized.
  ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regtool"), "delete",
                                         "HKLM\\SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "pllib32User"}));
  // The same document succeeded above, so the missing folder value is the only difference.
  EXPECT_EQ(s.MakeSummaryRecord(2, &r, &flag), -1);
  s.ds.Release();
}

TEST(RowSelection, ClicksPlainWithShiftAndWithCtrl) {
  CQvIntSelection set;
  int current = -1;
  QvResultListClick(set, current, 5, 0);
  EXPECT_EQ(set.Items(), std::vector<int>{5});
  // Shift selects from the current row 5 to the clicked 2, and then 2 becomes the current row.
  // With the keys below, the anchor stays where it was.
  QvResultListClick(set, current, 2, 1);
  EXPECT_EQ(set.Items(), (std::vector<int>{5, 4, 3, 2}));
  EXPECT_EQ(current, 2);
  // Ctrl takes out the clicked 3 and leaves the others in their order.
  QvResultListClick(set, current, 3, 2);
  EXPECT_EQ(set.Items(), (std::vector<int>{5, 4, 2}));
  QvResultListClick(set, current, 9, 7);  // another kind: the set stays, the current row moves
  EXPECT_EQ(set.Items(), (std::vector<int>{5, 4, 2}));
  EXPECT_EQ(current, 9);
  // Shift with the down arrow twice from 1: the anchor stays at 1.
  CQvIntSelection keys;
  int anchor = 1;
  QvResultListClick(keys, anchor, 1, 0);
  QvResultListKey(keys, anchor, 2, VK_DOWN, 1);
  EXPECT_EQ(keys.Items(), (std::vector<int>{1, 2}));
  // Each Shift step rebuilds the range from the anchor. Had the anchor followed to 2, this would
  // give {2, 3}.
  QvResultListKey(keys, anchor, 3, VK_DOWN, 1);
  EXPECT_EQ(keys.Items(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(anchor, 1);
}

}  // namespace
