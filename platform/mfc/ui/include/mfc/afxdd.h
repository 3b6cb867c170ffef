// Dialog data exchange and validation.
#pragma once

#include "mfc/afxwnd.h"

// ---- data exchange

class PEL_EXPORT CDataExchange {
 public:
  CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlgWnd) {}
  // The control of `id` (remembered for the checks that follow); throws when it is missing.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Puts the focus on the last prepared control and throws CUserException.
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
};

PEL_EXPORT void DDX_Text(CDataExchange* pDX, int id, CString& value);
PEL_EXPORT void DDX_Text(CDataExchange* pDX, int id, int& value);
PEL_EXPORT void DDX_Text(CDataExchange* pDX, int id, UINT& value);
PEL_EXPORT void DDX_Text(CDataExchange* pDX, int id, short& value);
PEL_EXPORT void DDX_Text(CDataExchange* pDX, int id, BYTE& value);
PEL_EXPORT void DDX_Text(CDataExchange* pDX, int id, double& value);
PEL_EXPORT void DDX_Check(CDataExchange* pDX, int id, int& value);
// `id` is the first radio button of its group; the value is the checked one's index, or -1.
PEL_EXPORT void DDX_Radio(CDataExchange* pDX, int id, int& value);
PEL_EXPORT void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
PEL_EXPORT void DDX_CBString(CDataExchange* pDX, int id, CString& value);
PEL_EXPORT void DDX_LBIndex(CDataExchange* pDX, int id, int& index);
PEL_EXPORT void DDX_LBString(CDataExchange* pDX, int id, CString& value);
PEL_EXPORT void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Saving: refuses a longer text; loading: limits the edit control to the count.
PEL_EXPORT void DDV_MaxChars(CDataExchange* pDX, const CString& value, int maxChars);
PEL_EXPORT void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
PEL_EXPORT void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
