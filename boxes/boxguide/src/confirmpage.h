// The item confirmation page and the read-only list of the box's items that it shares with the
// finish page.
#pragma once

#include <string>
#include <vector>

#include "pages.h"

namespace boxguide {

// A list view that never takes the focus for long and never shows a selection.
class CHFWizItemList : public CListCtrl {
 public:
  afx_msg void OnSetFocus(CWnd* old);
  afx_msg void OnKillFocus(CWnd* next);
  DECLARE_MESSAGE_MAP()
};

// One row of the item list: the row of the sheet it comes from (its icon), the item's name and
// its subfolder mark.
struct ItemRow {
  int row;
  std::string name;
  bool subfolders;
};
// The items the box receives: in mode 1 the rows of the used kinds in the order WWW, mail,
// files, logs; in mode 0 the link collection's.
std::vector<ItemRow> ItemRows(const WizState& state);
// Rows of the sheet whose items the box receives, in that order.
std::vector<int> RowsOfBox(const WizState& state);
// The two columns, the sheet's kind icons and one row per item.
void FillItemList(CHFWizSheet& sheet, CListCtrl& list);

class CHFWizConfirmPage : public CHFWizBoxPage {
 public:
  CHFWizConfirmPage() : CHFWizBoxPage(135) {}
  BOOL OnInitDialog() override;
  afx_msg void OnNext();
  afx_msg void OnBack();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  CHFWizItemList list_;
};

}  // namespace boxguide
