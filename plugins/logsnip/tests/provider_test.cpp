// The log cutter's tree: definitions, log files and items, addresses, the filter's pieces and
// values, the access check, and the item files it leaves behind (none).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "support.h"

namespace {

using logtest::Children;
using logtest::NameOf;
using logtest::Open;
using pel::com::ComPtr;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

class LogCutter : public testing::Test {
 protected:
  void SetUp() override {
    logs_ = dir_ / "logs";
    CreateDirectoryA(logs_.c_str(), nullptr);
    WriteFile(dir_ / "cut.ini",
              "[SECTION LOG chat]\nHEAD = \"CHAT\"\nDELIMITA = \"----\"\n"
              "[SECTION LOG mail]\nHEAD = \"MAIL\"\nDELIMITAN = \"From \"\n"
              "[SECTION NEWS other]\nHEAD = \"\"\n");
    logtest::SetDefinitionFile(dir_ / "cut.ini");
    logtest::SetDefinition("0", logs_, "log", "LOG 自動選択");
    WriteFile(logs_ + "/a.log", "CHAT\nabcdefghij\n----\n日本語の行\n");
    WriteFile(logs_ + "/b.log", "MAIL\nFrom x\nFrom y\n");
    WriteFile(logs_ + "/c.txt", "CHAT\nnot listed\n");
  }
  std::string WorkFolder() const { return pel::testing::TempFolder() + "/HFWork.$$$"; }
  void TearDown() override {
    for (const std::string& name : logtest::FilesIn(WorkFolder())) DeleteFileA((WorkFolder() + "/" + name).c_str());
    RemoveDirectoryA(WorkFolder().c_str());
  }

  ScratchDir dir_;
  std::string logs_;
  logtest::Registered registered_;
};

TEST_F(LogCutter, TreeOfLogFilesAndItemsAndNoItemFileLeft) {
  {
    ComPtr<IStorageSystem> root = Open("x-Log:///0");
    EXPECT_EQ(NameOf(root.Get()), "0/");
    LONG count = 0;
    EXPECT_EQ(root->GetChildCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    FILETIME t{};
    EXPECT_EQ(root->GetLastWriteTime(&t), E_FAIL);
    std::vector<ComPtr<IStorageSystem>> files = Children(root.Get());
    ASSERT_EQ(files.size(), 2u);
    // In addresses the separators of a Linux path are written as "\\".
    std::string encoded = logs_ + "/a.log";
    for (char& c : encoded)
      if (c == '/') c = '\\';
    EXPECT_EQ(NameOf(files[0].Get()), "0/" + encoded + "/");
    std::vector<ComPtr<IStorageSystem>> items = Children(files[0].Get());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(NameOf(items[0].Get()), logs_ + "/a.log");
    EXPECT_EQ(Children(files[1].Get()).size(), 3u);
    EXPECT_FALSE(logtest::FilesIn(WorkFolder()).empty());

    // An item: no children, the log file's time, six properties.
    IStorageSystem* none = reinterpret_cast<IStorageSystem*>(1);
    EXPECT_EQ(items[0]->NextChild(&none), S_OK);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(items[0]->GetLastWriteTime(&t), S_OK);
    FULLPROPSPEC property{};
    DWORD type = 0;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(items[0]->NextProperty(&property, &type), S_OK);
    EXPECT_EQ(items[0]->NextProperty(&property, &type), E_FAIL);
    EXPECT_EQ(items[0]->ResetProperties(), S_OK);
    EXPECT_EQ(items[0]->NextProperty(&property, &type), S_OK);
    EXPECT_EQ(property.psProperty.propid, 19u);

    // After the last child S_FALSE again and again; a reset lists (and cuts) anew.
    IStorageSystem* child = nullptr;
    EXPECT_EQ(root->NextChild(&child), S_FALSE);
    EXPECT_EQ(root->NextChild(&child), S_FALSE);
    EXPECT_EQ(root->ResetChildren(), S_OK);
    EXPECT_EQ(Children(root.Get()).size(), 2u);
  }
  // The walk is over: its item files are gone.
  EXPECT_EQ(logtest::FilesIn(WorkFolder()), std::vector<std::string>{});
}

// An update opens each changed item by its address, after the walk that cut its log has
// removed the item files: the item still gives its text (from a new cut) and its log's time, on
// a fresh object and on one opened at another address before; an item the log no longer holds
// gives none.
TEST_F(LogCutter, AnItemOpenedByItsAddressAfterTheWalkGivesItsText) {
  std::vector<std::string> addresses;
  {
    ComPtr<IStorageSystem> root = Open("x-Log:///0");
    std::vector<ComPtr<IStorageSystem>> files = Children(root.Get());
    ASSERT_FALSE(files.empty());
    for (auto& item : Children(files[0].Get())) addresses.push_back("x-Log:///" + logtest::PathOf(item.Get()));
  }
  ASSERT_EQ(addresses.size(), 2u);
  ASSERT_EQ(logtest::FilesIn(WorkFolder()), std::vector<std::string>{});
  ComPtr<IStorageSystem> reused = Open("x-Log:///0");
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    for (bool fresh : {true, false}) {
      ComPtr<IStorageSystem> item = fresh ? Open(address) : reused;
      if (!fresh) {
        ASSERT_EQ(item->Open(logtest::Wide(address).c_str()), S_OK);
      }
      FILETIME t{};
      EXPECT_EQ(item->GetLastWriteTime(&t), S_OK);
      ComPtr<IFilter> filter;
      ASSERT_EQ(item->GetFilter(filter.Out()), S_OK);
      ASSERT_TRUE(filter);
      EXPECT_EQ(logtest::FirstText(filter.Get()), address == addresses[0] ? "CHAT\r\nabcdefghij\r\n" : "日本語の行\r\n");
    }
  }
  // Cut short: the log holds one item now.
  WriteFile(logs_ + "/a.log", "CHAT\nabcdefghij\n");
  ComPtr<IStorageSystem> gone = Open(addresses[1]);
  ComPtr<IFilter> filter;
  ASSERT_EQ(gone->GetFilter(filter.Out()), S_OK);
  ASSERT_TRUE(filter);
  EXPECT_EQ(logtest::FirstText(filter.Get()), "");
}

TEST_F(LogCutter, AWorkFolderOfAnotherUserIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "making a folder of another user needs root";
  ASSERT_EQ(mkdir(WorkFolder().c_str(), 0777), 0);
  ASSERT_EQ(chown(WorkFolder().c_str(), 65534, 65534), 0);
  const char* home = getenv("PELLUCRANE_HOME");
  ASSERT_NE(home, nullptr);
  const std::string fallback = std::string(home) + "/tmp/HFWork.$$$";
  {
    ComPtr<IStorageSystem> root = Open("x-Log:///0");
    // Both log files cut (two items and three): their items in the state root's folder.
    std::vector<ComPtr<IStorageSystem>> files = Children(root.Get());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Children(files[0].Get()).size(), 2u);
    EXPECT_EQ(logtest::FilesIn(WorkFolder()), std::vector<std::string>{});
    EXPECT_EQ(logtest::FilesIn(fallback).size(), 5u);
    struct stat st {};
    ASSERT_EQ(stat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  EXPECT_EQ(logtest::FilesIn(fallback), std::vector<std::string>{});
}

TEST_F(LogCutter, Addresses) {
  EXPECT_EQ(NameOf(Open("x-Log:///00/").Get()), "00/");
  Open("x-Log:///abc", E_FAIL);
  Open("x-Log:///", E_FAIL);
  Open("x-Log:///-0", E_FAIL);
  ComPtr<IStorageSystem> failed = Open("x-Log:///abc", E_FAIL);
  LONG count = 0;
  EXPECT_EQ(failed->GetChildCount(&count), E_FAIL);

  // A log-file node's own address opens it again, and an extension with a dot lists the same.
  logtest::SetDefinition("7", logs_, ".log", "LOG chat");
  ComPtr<IStorageSystem> root = Open("x-Log:///7");
  std::vector<ComPtr<IStorageSystem>> files = Children(root.Get());
  ASSERT_EQ(files.size(), 2u);
  LPOLESTR scheme = nullptr, host = nullptr, path = nullptr;
  ASSERT_EQ(files[0]->GetUrlParts(&scheme, &host, &path), S_OK);
  std::string url = logtest::Narrow(scheme) + ":///" + logtest::Narrow(path);
  EXPECT_EQ(logtest::Narrow(host), "");
  CoTaskMemFree(scheme);
  CoTaskMemFree(host);
  CoTaskMemFree(path);
  ComPtr<IStorageSystem> again = Open(url);
  EXPECT_EQ(again->GetChildCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  // A number that names no definition lists nothing.
  EXPECT_EQ(Children(Open("x-Log:///9").Get()).size(), 0u);
}

TEST_F(LogCutter, FilterGivesTheTextInPiecesThenTwoTimes) {
  ComPtr<IStorageSystem> root = Open("x-Log:///0");
  std::vector<ComPtr<IStorageSystem>> files = Children(root.Get());
  ASSERT_FALSE(files.empty());
  std::vector<ComPtr<IStorageSystem>> items = Children(files[0].Get());
  ASSERT_EQ(items.size(), 2u);
  ComPtr<IFilter> unset;
  EXPECT_EQ(items[0]->QueryInterface(IID_IFilter, unset.OutVoid()), E_NOINTERFACE);

  ComPtr<IFilter> filter;
  ASSERT_EQ(items[0]->GetFilter(filter.Out()), S_OK);
  ASSERT_TRUE(filter);
  ULONG flags = 9;
  ASSERT_EQ(filter->Init(0, 0, nullptr, &flags), S_OK);
  EXPECT_EQ(flags, 0u);
  STAT_CHUNK chunk{};
  ASSERT_EQ(filter->GetChunk(&chunk), S_OK);
  EXPECT_EQ(chunk.flags, CHUNK_TEXT);
  EXPECT_EQ(chunk.locale, 0x411u);
  EXPECT_EQ(chunk.attribute.psProperty.propid, 19u);
  // "CHAT\r\nabcdefghij\r\n": 18 bytes in pieces of 8.
  WCHAR buffer[9];
  std::u16string text;
  SCODE answers[3];
  for (SCODE& a : answers) {
    ULONG n = 8;
    a = filter->GetText(&n, buffer);
    text.append(buffer, n);
  }
  EXPECT_EQ(answers[0], S_OK);
  EXPECT_EQ(answers[1], S_OK);
  EXPECT_EQ(answers[2], FILTER_S_LAST_TEXT);
  EXPECT_EQ(text, u"CHAT\r\nabcdefghij\r\n");
  ULONG n = 8;
  EXPECT_EQ(filter->GetText(&n, buffer), FILTER_E_END_OF_CHUNKS);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(filter->GetChunk(&chunk), S_OK);
    EXPECT_EQ(chunk.flags, CHUNK_VALUE);
    EXPECT_EQ(chunk.attribute.psProperty.propid, i == 0 ? 13u : 15u);
    PROPVARIANT* value = nullptr;
    ASSERT_EQ(filter->GetValue(&value), S_OK);
    EXPECT_EQ(value->vt, VT_FILETIME);
    CoTaskMemFree(value);
  }
  EXPECT_EQ(filter->GetChunk(&chunk), FILTER_E_END_OF_CHUNKS);
  ComPtr<IFilter> kept;
  EXPECT_EQ(items[0]->QueryInterface(IID_IFilter, kept.OutVoid()), S_OK);

  // A piece never ends inside a double-byte character; a buffer of one takes its first byte.
  ComPtr<IFilter> second;
  ASSERT_EQ(items[1]->GetFilter(second.Out()), S_OK);
  ASSERT_EQ(second->Init(0, 0, nullptr, &flags), S_OK);
  ASSERT_EQ(second->GetChunk(&chunk), S_OK);
  n = 3;
  EXPECT_EQ(second->GetText(&n, buffer), S_OK);
  EXPECT_EQ(std::u16string(buffer, n), u"日");
  n = 1;
  EXPECT_EQ(second->GetText(&n, buffer), S_OK);
  EXPECT_EQ(n, 1u);
}

TEST_F(LogCutter, AccessCheckWritesItsVerdict) {
  logtest::SetDefinition("5", dir_ / "missing", "log", "LOG 自動選択");
  ComPtr<IStorageSystem> readable = Open("x-Log:///0"), unreadable = Open("x-Log:///5");
  struct Case {
    IStorageSystem* node;
    LONG kind;
    LONG granted;
  } cases[] = {{readable.Get(), 1, 1}, {unreadable.Get(), 1, 0}, {readable.Get(), 2, 0}};
  for (const Case& c : cases) {
    for (LONG preset : {0, 1}) {
      LONG granted = preset, kind = c.kind;
      EXPECT_EQ(c.node->CheckAccess(&granted, &kind), S_OK);
      EXPECT_EQ(granted, c.granted) << "kind " << c.kind << " preset " << preset;
    }
  }
  std::vector<ComPtr<IStorageSystem>> files = Children(readable.Get());
  ASSERT_FALSE(files.empty());
  LONG granted = 0, kind = 1;
  EXPECT_EQ(files[0]->CheckAccess(&granted, &kind), S_OK);
  EXPECT_EQ(granted, 1);
}

}  // namespace
