// The view inside a frame of the test's own, on a collection file of a scratch folder, with
// message boxes answered by script.
#pragma once

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "linkshelf.h"
#include "pel/dialogscript.h"
#include "pel/testing.h"

namespace linkshelf_test {

// A message box of any caption (not the editor's dialogs, which hold edit 1027, nor a file
// dialog), answered with `button`; its text goes to `text` when given.
pel::testing::DialogStep Answer(int button, std::string* text = nullptr);
// The file dialog titled `title`, answered with `path` and OK.
pel::testing::DialogStep Pick(const std::string& title, const std::string& path);

// The collection file of folder "A" holding site ("t", "http://x/").
inline constexpr char kFolderAndSite[] =
    "<!DOCTYPE Vorn HFDBManager-HTMLoutput-file>\r\n<HTML>\r\n<H1>HFDBManager URL List</H1>\r\n<DL>\r\n"
    "<DT><H3 FOLDER=\"A\">A</H3>\r\n<DL>\r\n"
    "<DT><A HREF=\"http://x/\">t</A><PLSKIFF_LAYER=\"1\" PLSKIFF_SAMESITE=\"1\" PLSKIFF_PARENT=\"0\">\r\n"
    "</DL>\r\n</DL>\r\n</HTML>\r\n";

// A folder of the test's own, removed at the end.
struct Scratch {
  std::string dir = pel::testing::TempFolder() + "/case";
  Scratch() { mkdir(dir.c_str(), 0700); }
  ~Scratch() { pel::testing::RemoveTree(dir); }
};

// A frame that notes each pop-up menu's items (id, enabled) as the command route sets them up.
class MenuFrame : public CFrameWnd {
 public:
  std::vector<std::pair<UINT, bool>> items;

 protected:
  afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  DECLARE_MESSAGE_MAP()
};

struct Host : Scratch {
  std::string path = dir + "/links.htm";
  MenuFrame* frame = nullptr;
  CLinkshelfView* view = nullptr;
  explicit Host(const std::string& collection = "");
  ~Host();
  CLinkTree& Tree() { return view->Tree(); }
  void AddFolderAndSite();
  std::string Caption() const;
};

// The items of a tree in visiting order, each as its depth in blanks and its text.
std::vector<std::string> Outline(CLinkCollection& tree);
// The first item whose text is `text`, in visiting order.
HTREEITEM ItemNamed(CLinkCollection& tree, const std::string& text);

}  // namespace linkshelf_test
