// The rules of the options dialogs: the file-type rows, the OK check and the filter text.
#include <cstring>

#include "dialogs.h"
#include "win32/codepage.h"

namespace filestore {
namespace {

constexpr char kPlaceholder[] = "**************";

struct Row {
  const char* name;
  const char* patterns;
};
// The maker's own word-processor and spreadsheet patterns lead rows 0 and 5.
constexpr Row kRows[9] = {
    {"文書", "*.swd,*.swt,*.txt,*.doc,*.dot,*.rtf"},
    {"Scrivlet", "*.swd,*.swt"},
    {"ﾃｷｽﾄ", "*.txt"},
    {"HTML", "*.htm*"},
    {"Word", "*.doc,*.dot"},
    {"表計算", "*.grd,*.grt,*.grx,*.xls,*.wk?,*.wj?,*.slk"},
    {"Gridlore", "*.grd,*.grt,*.grx"},
    {"ﾌﾟﾚｾﾞﾝﾃｰｼｮﾝ", "*.ppt,*.prz,*.pre"},
    {"PDF", "*.pdf"},
};

size_t Utf16Length(const std::string& s) { return pel::cp932::ToUtf16(s).value_or(u"").size(); }

}  // namespace

const char* RowPatterns(int row) { return row >= 0 && row < 9 ? kRows[row].patterns : ""; }

std::string RowText(int row) {
  return std::string(kRows[row].name) + " " + "ﾌｧｲﾙ" + "(" + kRows[row].patterns + ")";
}

const char* ValidateOptions(const DialogInput& in) {
  if (in.user.size() >= 1024 || Utf16Length(in.user) > 512) return "ユーザー名が長すぎます。";
  for (const std::string* p : {&in.password, &in.confirmation})
    if (p->size() >= 1024 || Utf16Length(*p) > 512) return "パスワードが長すぎます。";
  if (in.password != in.confirmation)
    return "パスワードを確認できませんでした。パスワードと確認パスワードを一致させてください。";
  if (in.user.empty() && !in.password.empty()) return "ユーザー名を入力してください。";
  if (in.withPatterns && in.patternsChosen && in.patterns.empty()) return "ファイル名を指定してください。";
  return nullptr;
}

std::string FilterText(std::string patterns, bool exclude) {
  // "<>" at the start or after "," or "(", followed by the end, "," or ")", goes with one comma.
  bool noExtension = false;
  for (size_t at = patterns.find("<>"); at != std::string::npos; at = patterns.find("<>", at + 1)) {
    bool before = at == 0 || patterns[at - 1] == ',' || patterns[at - 1] == '(';
    size_t end = at + 2;
    bool after = end == patterns.size() || patterns[end] == ',' || patterns[end] == ')';
    if (!before || !after) continue;
    noExtension = true;
    if (end < patterns.size() && patterns[end] == ',')
      patterns.erase(at, 3);
    else if (at > 0 && patterns[at - 1] == ',')
      patterns.erase(at - 1, 3);
    else
      patterns.erase(at, 2);
    break;
  }
  for (int row = 0; row < 9; ++row)
    if (patterns == RowText(row)) patterns = kRows[row].patterns;
  std::string text = exclude ? "0" : "1";
  if (noExtension) text += patterns.empty() ? "<>" : "<>,";
  return text + patterns;
}

void ApplyInput(const DialogInput& in, OptionValues* values) {
  values->user = in.user;
  if (in.password != kPlaceholder) values->password = in.password;
  if (!in.withPatterns) return;
  if (in.patternsChosen)
    values->filter = FilterText(in.patterns, in.exclude);
  else
    values->filter.reset();
}

}  // namespace filestore
