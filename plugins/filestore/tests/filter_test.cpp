// A document's filter: filterdesk's text, then the creation and last-save times appended.
#include "filterdesk/options.h"
#include "support.h"

namespace {

using pel::testing::ScratchDir;
using pel::testing::WriteFile;

struct Chunk {
  STAT_CHUNK stat;
  std::u16string text;
  PROPVARIANT* value = nullptr;
};

std::vector<Chunk> ReadAll(IFilter* f) {
  ULONG flags = 0;
  EXPECT_EQ(f->Init(IFILTER_INIT_APPLY_INDEX_ATTRIBUTES, 0, nullptr, &flags), S_OK);
  std::vector<Chunk> out;
  Chunk c;
  while (f->GetChunk(&c.stat) == S_OK) {
    c.text.clear();
    c.value = nullptr;
    if (c.stat.flags & CHUNK_TEXT) {
      WCHAR buffer[256];
      ULONG n = 256;
      SCODE r;
      while ((r = f->GetText(&n, buffer)) == S_OK || r == FILTER_S_LAST_TEXT) {
        c.text.append(buffer, n);
        n = 256;
        if (r == FILTER_S_LAST_TEXT) break;
      }
    } else {
      EXPECT_EQ(f->GetValue(&c.value), S_OK);
    }
    out.push_back(c);
  }
  return out;
}

TEST(FilestoreFilter, DocumentTextThenItsTwoDates) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, filterdesk::kAsTextKey, &key), ERROR_SUCCESS);
  RegSetValueExA(key, "1", 0, REG_SZ, reinterpret_cast<const BYTE*>("txt"), 4);
  RegCloseKey(key);
  fst::Registered com;
  ScratchDir dir;
  WriteFile(dir / "a.txt", "日本語\r\n");
  auto root = fst::OpenRoot("file:///" + dir.path());
  IStorageSystem* doc = nullptr;
  ASSERT_EQ(root->NextChild(&doc), S_OK);
  FILETIME written{};
  ASSERT_EQ(doc->GetLastWriteTime(&written), S_OK);
  IFilter* f = nullptr;
  ASSERT_EQ(doc->GetFilter(&f), S_OK);
  for (int pass = 0; pass < 2; ++pass) {  // Init again gives the same chunks
    std::vector<Chunk> chunks = ReadAll(f);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].text, std::u16string(u"日本語\n\0", 5));
    for (ULONG i = 0; i < 3; ++i) EXPECT_EQ(chunks[i].stat.idChunk, i);
    EXPECT_EQ(chunks[1].stat.attribute.guidPropSet, FMTID_Storage);
    EXPECT_EQ(chunks[1].stat.attribute.psProperty.propid, 15u);
    EXPECT_EQ(chunks[2].stat.attribute.guidPropSet, FMTID_SummaryInformation);
    EXPECT_EQ(chunks[2].stat.attribute.psProperty.propid, 13u);
    for (int i = 1; i < 3; ++i) {
      EXPECT_EQ(chunks[i].stat.flags, CHUNK_VALUE);
      ASSERT_NE(chunks[i].value, nullptr);
      EXPECT_EQ(chunks[i].value->vt, VT_FILETIME);
    }
    EXPECT_EQ(CompareFileTime(&chunks[2].value->filetime, &written), 0);
    EXPECT_LE(CompareFileTime(&chunks[1].value->filetime, &written), 0);  // born no later than written
    EXPECT_NE(chunks[1].value->filetime.dwHighDateTime, 0u);
    for (auto& c : chunks) CoTaskMemFree(c.value);
  }
  f->Release();
  doc->Release();
}

TEST(FilestoreFilter, FoldersAndVanishedFilesHaveNoText) {
  fst::Registered com;
  ScratchDir dir;
  CreateDirectoryA((dir / "sub").c_str(), nullptr);
  WriteFile(dir / "gone.txt", "x");
  auto folder = fst::OpenRoot("file:///" + dir.path() + "/sub");
  IFilter* f = reinterpret_cast<IFilter*>(1);
  EXPECT_EQ(folder->GetFilter(&f), FILTERDESK_E_NO_TEXT);
  EXPECT_EQ(f, nullptr);
  auto gone = fst::OpenRoot("file:///" + dir.path() + "/gone.txt");
  DeleteFileA((dir / "gone.txt").c_str());
  EXPECT_EQ(gone->GetFilter(&f), FILTERDESK_E_NO_TEXT);
}

}  // namespace
