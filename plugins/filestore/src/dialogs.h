// The source dialogs and the path conversion table of the storage object.
#pragma once

#include <optional>
#include <string>

#include "com/com.h"
#include "win32/types.h"

namespace filestore {

// What the options dialogs edit (ANSI): the filter text is "1" or "0", an optional "<>" entry
// and the patterns; none for all files.
struct OptionValues {
  std::string user, password;
  std::optional<std::string> filter;
};

// What the user left in the dialog when pressing OK.
struct DialogInput {
  std::string user, password, confirmation;
  bool withPatterns = false;   // dialog 105
  bool patternsChosen = false;  // radio 1007
  std::string patterns;         // the combo's text
  bool exclude = false;         // check box 1008
};

// The first finding of the OK check, in the dialog's order, or null.
const char* ValidateOptions(const DialogInput& in);
// The filter text of a combo text and the exclude box.
std::string FilterText(std::string patterns, bool exclude);
// The values after OK (a password left as the placeholder keeps the old one).
void ApplyInput(const DialogInput& in, OptionValues* values);
// The text of a row of the file-type combo, and its patterns.
std::string RowText(int row);
const char* RowPatterns(int row);

// Dialog 109 (userOnly) or 105: S_OK after OK, 1 after Cancel, an error when it cannot be shown.
HRESULT ShowOptionsDialog(HWND owner, bool userOnly, OptionValues* values);
// The folder chooser: the chosen folder, or nothing after Cancel.
std::optional<std::string> ChooseFolder(HWND owner);
// A path in UNC form, or nothing when it has none.
std::optional<std::string> ResolveUncPath(const std::string& path);

HRESULT ConvertTablePath(LPCOLESTR path, LPOLESTR* converted);

}  // namespace filestore
