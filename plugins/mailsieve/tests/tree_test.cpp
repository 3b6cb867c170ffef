// The mail tree over the analyzer stand-ins: accounts, folders and msgid#n documents, escaped
// message ids, news mode with each enclosure cut once, a client without accounts, the text
// filter's chunks, options and the access check.
#include <sys/stat.h>

#include "support.h"

namespace {

using mailtest::Children;
using mailtest::MailSpec;
using mailtest::NameOf;
using mailtest::PathOf;
using mailtest::Paths;
using pel::com::ComPtr;
using pel::testing::ScratchDir;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
// UTF-8 as the system's text.
std::string Sys(const char8_t* s) { return *pel::cp932::FromUtf8(U8(s)); }

class MailTree : public testing::Test {
 protected:
  void SetUp() override {
    store_ = dir_ / "imail";
    ASSERT_EQ(mkdir(store_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((store_ + "/Mail").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((store_ + "/Mail/Inbox.sbd").c_str(), 0700), 0);
    mailtest::WriteMbox(store_ + "/Mail/Inbox",
                        {{"a1@example.jp", U8(u8"会議の件"), "Sat, 14 Mar 2026 09:30:00 +0900", {U8(u8"明日の会議は延期です。\n")}},
                         {"x/y#z@example.jp", "two parts", "", {"first part\n", "second part\n"}},
                         {"", "no id", "", {"never listed\n"}},
                         {"news@example.jp", "news", "",
                          {U8(u8"NEWS\n=== 一\n野球の結果\n=== 二\n天気の予報\n=== 三\n株価\n")}}});
    mailtest::WriteMbox(store_ + "/Mail/Inbox.sbd/Old", {{"old@example.jp", "old", "", {"old mail\n"}}});
    mailtest::SetStore("imail", store_);
    pel::testing::WriteFile(dir_ / "cut.ini",
                            "[SECTION NEWS sports]\nHEAD = \"NEWS\"\nDELIMITA = \"===\"\n"
                            "[SECTION SYS CHGWORD]\nCHGWORD = \"second\", \"2nd\"\n");
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\pagecutter", &h), ERROR_SUCCESS);
    std::string path = dir_ / "cut.ini";
    RegSetValueExA(h, "DefinitionFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()), DWORD(path.size() + 1));
    RegCloseKey(h);
  }
  ComPtr<IStorageSystem> Open(const std::string& url, HRESULT expected = S_OK) {
    ComPtr<IStorageSystem> s = mailtest::Create(u"PL.PLSObjectHFMailerIM.1");
    if (s) {
      EXPECT_EQ(s->Open(mailtest::Wide(url).c_str()), expected) << url;
    }
    return s;
  }
  ScratchDir dir_;
  std::string store_;
  mailtest::Registered registered_;
};

TEST_F(MailTree, AccountsFoldersAndDocuments) {
  ComPtr<IStorageSystem> root = Open("x-mail-imail:///");
  EXPECT_EQ(NameOf(root.Get()), "Internet Mail");
  FILETIME t{};
  EXPECT_EQ(root->GetLastWriteTime(&t), S_FALSE);
  EXPECT_EQ(Paths(root.Get()), std::vector<std::string>{"Mail/"});

  ComPtr<IStorageSystem> inbox = Open("x-mail-imail:///Mail/Inbox");
  EXPECT_EQ(NameOf(inbox.Get()), "Inbox");
  EXPECT_EQ(Paths(inbox.Get()), (std::vector<std::string>{"Mail/Inbox/Old/", "Mail/Inbox//a1@example.jp#0",
                                                          "Mail/Inbox//x%2Fy%23z@example.jp#0",
                                                          "Mail/Inbox//x%2Fy%23z@example.jp#1",
                                                          "Mail/Inbox//news@example.jp#0"}));
  // An escaped message id opens its document; the system words apply in plain mode.
  ComPtr<IStorageSystem> second = Open("x-mail-imail:///Mail/Inbox//x%2Fy%23z@example.jp#1");
  ComPtr<IFilter> filter;
  ASSERT_EQ(second->GetFilter(filter.Out()), S_OK);
  ASSERT_TRUE(filter);
  EXPECT_EQ(mailtest::FirstText(filter.Get()), "2nd part\n");
  Open("x-mail-imail:///Mail/Inbox//missing@example.jp#0", E_FAIL);
  Open("x-mail-imail:///Mail/Nothing/", E_FAIL);
  Open("x-mail-imail:///Nobody/", E_FAIL);

  // The document of the dated mail: its time, and its chunks: text, subject, sender,
  // addressees, then the two times.
  ComPtr<IStorageSystem> dated = Open("x-mail-imail:///Mail/Inbox//a1@example.jp#0");
  ASSERT_EQ(dated->GetLastWriteTime(&t), S_OK);
  SYSTEMTIME st{};
  FileTimeToSystemTime(&t, &st);
  EXPECT_EQ(st.wYear, 2026);
  EXPECT_EQ(st.wHour, 0);
  EXPECT_EQ(st.wMinute, 30);
  ASSERT_EQ(dated->GetFilter(filter.Out()), S_OK);
  EXPECT_EQ(mailtest::FirstText(filter.Get(), 4), Sys(u8"明日の会議は延期です。\n"));
  std::vector<std::string> texts;
  int values = 0;
  STAT_CHUNK chunk{};
  while (filter->GetChunk(&chunk) == S_OK) {
    if (chunk.flags & CHUNK_TEXT) {
      WCHAR buffer[256];
      ULONG n = 255;
      SCODE r = filter->GetText(&n, buffer);
      EXPECT_EQ(r, FILTER_S_LAST_TEXT);
      texts.push_back(*pel::cp932::FromUtf16(std::u16string(buffer, n)));
    } else {
      PROPVARIANT* v = nullptr;
      ASSERT_EQ(filter->GetValue(&v), S_OK);
      EXPECT_EQ(v->vt, VT_FILETIME);
      CoTaskMemFree(v);
      ++values;
    }
  }
  EXPECT_EQ(texts, (std::vector<std::string>{Sys(u8"会議の件"), "Sato <sato@example.jp>", "Suzuki <suzuki@example.jp>"}));
  EXPECT_EQ(values, 2);

  // No date: the fixed time, and no time chunks.
  ComPtr<IStorageSystem> undated = Open("x-mail-imail:///Mail/Inbox//x%2Fy%23z@example.jp#0");
  ASSERT_EQ(undated->GetLastWriteTime(&t), S_OK);
  FileTimeToSystemTime(&t, &st);
  EXPECT_EQ(st.wYear, 1980);
  EXPECT_EQ(st.wMonth, 2);
  EXPECT_EQ(st.wDay, 21);
}

TEST_F(MailTree, NewsModeCutsEachEnclosureOnce) {
  ComPtr<IStorageSystem> inbox = Open("x-mail-imail:///Mail/Inbox/");
  const char block[] = "/NEWS sports";
  HMODULE analyzer = GetModuleHandleA("mailreader-imail.so");
  ASSERT_NE(analyzer, nullptr);
  auto calls = reinterpret_cast<long (*)()>(GetProcAddress(analyzer, "MailReader_EnclosePathCalls"));
  ASSERT_NE(calls, nullptr);
  ASSERT_EQ(inbox->SetOptions(nullptr, nullptr, sizeof block, reinterpret_cast<const BYTE*>(block)), S_OK);
  long before = calls();
  ASSERT_EQ(inbox->Open(u"x-mail-imail:///Mail/Inbox/"), S_OK);
  std::vector<ComPtr<IStorageSystem>> children = Children(inbox.Get());
  std::vector<std::string> news;
  std::vector<std::string> texts;
  for (auto& c : children) {
    std::string path = PathOf(c.Get());
    if (path.find("news@") == std::string::npos) continue;
    news.push_back(path);
    ComPtr<IFilter> filter;
    ASSERT_EQ(c->GetFilter(filter.Out()), S_OK);
    ASSERT_TRUE(filter);
    texts.push_back(mailtest::FirstText(filter.Get()));
  }
  EXPECT_EQ(news, (std::vector<std::string>{"Mail/Inbox//news@example.jp#0#0", "Mail/Inbox//news@example.jp#0#1",
                                            "Mail/Inbox//news@example.jp#0#2", "Mail/Inbox//news@example.jp#0#3"}));
  EXPECT_EQ(texts, (std::vector<std::string>{"NEWS\n", Sys(u8"野球の結果\n"), Sys(u8"天気の予報\n"), Sys(u8"株価\n")}));
  // Five enclosures: four in the folder (the mail without an id gives none) and one in the
  // sub-folder listed when its object was made; each asked for and cut once, while listing.
  // The documents' filters take the items cut then.
  EXPECT_EQ(calls() - before, 5);
  // "/NEWS " alone leaves news mode off.
  const char off[] = "/NEWS ";
  ASSERT_EQ(inbox->SetOptions(nullptr, nullptr, sizeof off, reinterpret_cast<const BYTE*>(off)), S_OK);
  ASSERT_EQ(inbox->Open(u"x-mail-imail:///Mail/Inbox/"), S_OK);
  EXPECT_EQ(Paths(inbox.Get()).back(), "Mail/Inbox//news@example.jp#0");
}

TEST_F(MailTree, ClientWithoutAccountsListingSwitchAndAccess) {
  const std::string ns = dir_ / "ns";
  ASSERT_EQ(mkdir(ns.c_str(), 0700), 0);
  mailtest::WriteMbox(ns + "/Inbox", {{"n1@example.jp", "hi", "", {"netscape mail\n"}}});
  mailtest::SetStore("netscape", ns);
  ComPtr<IStorageSystem> root = mailtest::Create(u"PL.PLSObjectHFMailerNS3.1");
  ASSERT_EQ(root->Open(u"x-mail-netscape:///"), S_OK);
  EXPECT_EQ(NameOf(root.Get()), "Netscape Mail");
  std::vector<ComPtr<IStorageSystem>> folders = Children(root.Get());
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(PathOf(folders[0].Get()), "Inbox/");
  EXPECT_EQ(Paths(folders[0].Get()), std::vector<std::string>{"Inbox//n1@example.jp#0"});

  // Listing switched off: folders only.
  ComPtr<IStorageOptions> options;
  ASSERT_EQ(root->QueryInterface(IID_IStorageOptions, options.OutVoid()), S_OK);
  ASSERT_EQ(options->SetListing(0), S_OK);
  ASSERT_EQ(root->Open(u"x-mail-netscape:///Inbox/"), S_OK);
  EXPECT_EQ(Paths(root.Get()), std::vector<std::string>{});

  // The user name and password go to the analyzer and come back through the options.
  ASSERT_EQ(root->SetOptions(u"sato", u"secret", 0, nullptr), S_OK);
  LPOLESTR user = nullptr, password = nullptr;
  LONG number = 0;
  ASSERT_EQ(options->GetOptions(&user, &password, &number, nullptr), S_OK);
  EXPECT_EQ(mailtest::Narrow(user), "sato");
  CoTaskMemFree(user);
  CoTaskMemFree(password);

  LONG granted = 0, kind = 1;
  EXPECT_EQ(root->CheckAccess(&granted, &kind), S_OK);
  EXPECT_EQ(granted, 1);
  // A client whose store is not there: open fails.
  mailtest::SetStore("quillmer", dir_ / "missing");
  ComPtr<IStorageSystem> none = mailtest::Create(u"PL.PLSObjectHFMailerPLK.1");
  EXPECT_EQ(none->Open(u"x-mail-quillmer:///"), E_FAIL);
  LONG count = 0;
  EXPECT_EQ(none->GetChildCount(&count), E_FAIL);
}

TEST_F(MailTree, BlankEnclosuresStoresWithoutAccountsAndTextPieces) {
  const std::string quill = dir_ / "quill";
  ASSERT_EQ(mkdir(quill.c_str(), 0700), 0);
  mailtest::SetStore("quillmer", quill);
  // A store with no account: the root lists nothing and nothing below it opens.
  ComPtr<IStorageSystem> root = mailtest::Create(u"PL.PLSObjectHFMailerPLK.1");
  ASSERT_EQ(root->Open(u"x-mail-quillmer:///"), S_OK);
  EXPECT_EQ(Paths(root.Get()), std::vector<std::string>{});
  EXPECT_EQ(root->Open(u"x-mail-quillmer:///Mail/"), E_FAIL);

  ASSERT_EQ(mkdir((quill + "/Box").c_str(), 0700), 0);
  mailtest::WriteMbox(quill + "/Box/In", {{"blank@x", "blank", "", {"  \n \n"}}, {"ten@x", "", "", {"abcdefghij"}}});
  // The analyzer reads the store's folders once per binding: a new root object sees the new ones.
  root = mailtest::Create(u"PL.PLSObjectHFMailerPLK.1");
  ASSERT_EQ(root->Open(u"x-mail-quillmer:///Box/In//blank@x#0"), S_OK);
  ComPtr<IFilter> filter;
  EXPECT_EQ(root->GetFilter(filter.Out()), S_OK);
  EXPECT_FALSE(filter);

  // Ten characters and a line end in pieces of four; then an empty subject still has its chunk.
  ASSERT_EQ(root->Open(u"x-mail-quillmer:///Box/In//ten@x#0"), S_OK);
  ASSERT_EQ(root->GetFilter(filter.Out()), S_OK);
  ASSERT_TRUE(filter);
  ULONG flags = 0;
  ASSERT_EQ(filter->Init(0, 0, nullptr, &flags), S_OK);
  STAT_CHUNK chunk{};
  ASSERT_EQ(filter->GetChunk(&chunk), S_OK);
  WCHAR buffer[5];
  std::vector<ULONG> counts;
  std::vector<SCODE> answers;
  for (int i = 0; i < 3; ++i) {
    ULONG n = 4;
    answers.push_back(filter->GetText(&n, buffer));
    counts.push_back(n);
  }
  EXPECT_EQ(counts, (std::vector<ULONG>{4, 4, 3}));
  EXPECT_EQ(answers, (std::vector<SCODE>{S_OK, S_OK, FILTER_S_LAST_TEXT}));
  ULONG n = 4;
  EXPECT_EQ(filter->GetText(&n, buffer), FILTER_E_END_OF_CHUNKS);
  ASSERT_EQ(filter->GetChunk(&chunk), S_OK);
  EXPECT_EQ(chunk.attribute.psProperty.propid, 2u);
  n = 4;
  EXPECT_EQ(filter->GetText(&n, buffer), FILTER_S_LAST_TEXT);
  EXPECT_EQ(n, 0u);
}

}  // namespace
