// A static control that keeps a full path and shows it shortened to fit its width.
#pragma once

#include <string>

#include "mfc/afxwin.h"

class PEL_EXPORT CHFFileStatic : public CStatic {
 public:
  // Keeps the path and shows it shortened.
  void SetWindowTextA(LPCSTR path);
  // Both forms give the full path.
  void GetWindowTextA(CString& text) const;
  int GetWindowTextA(LPSTR buffer, int size) const;
  int GetWindowTextLengthA() const { return static_cast<int>(path_.size()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
