// The finish page: the summary of the wizard's choices, and on Exit the box with its sources,
// its schedules and, when asked, a build the scheduler runs at once.
#pragma once

#include <string>

#include "confirmpage.h"
#include "pages.h"

namespace boxguide {

// "しない", or "更新"/"再作成", a blank and the timing ("毎週水曜日 6時5分").
std::string ScheduleSummary(const WizState& state);
// The wizard's message for a failure the box model reports with one of the manager's ids.
UINT WizardMessageOf(UINT managerMessage);

class CHFWizFinishPage : public CHFWizBoxPage {
 public:
  CHFWizFinishPage() : CHFWizBoxPage(138) {}
  // The copies of the sources in the box model go with the page: their accounts are wiped.
  ~CHFWizFinishPage() override;
  BOOL OnInitDialog() override;
  afx_msg void OnExit();
  afx_msg void OnBack();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  // The box and its sources; the box, or null when it could not be created (message shown).
  boxmodel::CInfoBox* CreateTheBox();
  void OfferScheduler();
  void CreateSchedules(int boxId);
  CHFWizItemList list_;
};

}  // namespace boxguide
