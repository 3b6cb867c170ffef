// The frame tests' way into the control's frame records.
#pragma once

#include <string>

#include "pagekit/genfunc.h"
#include "pagepane/htmframe.h"
#include "trailbook/history.h"

namespace {

// The frame's record in the control's frame records, its address changed to url; null when
// there is none.
inline CMarkRecord* PointFrameRecordAt(CRURUrizareCtrl& control, const CHtmFrameWnd& frame, const std::string& url) {
  CMarkRecordList* records = control.GetFrameRecords();
  CMarkRecord* record = records ? FindFrameHistoryRecord(records, frame.m_node.m_nFrameId) : nullptr;
  if (!record) return nullptr;
  GENFreeString(&record->m_pszText[0]);
  record->m_pszText[0] = GENAllocStrcpy(url.c_str());
  return record;
}

}  // namespace
