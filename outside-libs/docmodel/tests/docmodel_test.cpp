// A document loaded from a file through vessel, and the document object that hands out its
// handle.
#include <gtest/gtest.h>

#include "com/com.h"
#include "docmodel/docmodel.h"
#include "pel/testing.h"
#include "win32/codepage.h"

TEST(DocModel, LoadsTheTextOfAFileAndClosesIt) {
  pel::testing::ScratchDir dir;
  pel::testing::WriteFile(dir / "a.txt", "晴れの日\r\n");
  VesselHandle file = VESSEL_NONE;
  std::u16string path = *pel::cp932::ToUtf16(dir / "a.txt");
  ASSERT_EQ(VesselOpenFile(VESSEL_NONE, 0x10006, reinterpret_cast<const WCHAR*>(path.c_str()), &file), 0);
  int32_t doc = DocModelCreate();
  ASSERT_NE(doc, 0);
  ASSERT_NE(DocModelLoad(doc, file), 0);
  const char* text = nullptr;
  uint32_t size = 0;
  ASSERT_NE(DocModelText(doc, &text, &size), 0);
  EXPECT_EQ(std::string(text, size), "晴れの日\r\n");
  DocModelClose(doc);
  EXPECT_EQ(DocModelText(doc, &text, &size), 0);
  EXPECT_EQ(DocModelLoad(doc, file), 0) << "a closed document takes nothing";
  VesselCloseFile(file);
  EXPECT_EQ(DocModelLoad(DocModelCreate(), file), 0) << "a closed file gives no text";
}

TEST(DocModel, TheDocumentObjectIsCreatedByItsProgIdAndAnswersItsHandle) {
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("libdocmodel.so")}), 0);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"PL.Document.1", &clsid), S_OK);
  IPlDocument* doc = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPlDocument, reinterpret_cast<void**>(&doc)),
            S_OK);
  const char* text = nullptr;
  uint32_t size = 1;
  EXPECT_NE(DocModelText(doc->DocumentHandle(), &text, &size), 0);
  EXPECT_EQ(size, 0u);
  doc->Release();
  CoUninitialize();
}
