// Failure messages of file, archive and memory exceptions.
#include "mfc/ui_hooks.h"
#include "trailbook/internal.h"
#include "trailbook/trailbook.h"

namespace trailbook {
void ShowMessage(LPCSTR text) { pel::mfc::ShowMessageBox(text, 0 /* MB_OK */); }
}  // namespace trailbook

using trailbook::ShowMessage;

void ReportMemoryException() { ShowMessage("メモリを取得できませんでした。"); }

LPCSTR GetArchiveExceptionText(CArchiveException* e) {
  static const char* const texts[] = {
      nullptr,
      "特定できないエラーです。",
      "入力用にオープンしたアーカイブへ書き込もうとしました。",
      "オブジェクトの読み込み中にファイルの終わりに到達しました。",
      "出力用にオープンしたアーカイブから読み込もうとしました。",
      "ファイル フォーマットが正しくありません。",
      "誤った形式のオブジェクトにオブジェクトを読み込もうとしました。",
      "クラスのバージョンが異なるオブジェクトを読み込もうとしました。",
  };
  if (!e || e->m_cause < 1 || e->m_cause > 7) return nullptr;
  return texts[e->m_cause];
}

LPCSTR GetFileExceptionText(CFileException* e) {
  static const char* const texts[] = {
      nullptr,
      "特定できないエラーです。",
      "ファイルが見つかりません。",
      "不正なパスです。",
      "オープンしているファイルが多すぎます。",
      "アクセスが拒否されました。",
      "不正なファイルハンドルです。",
      "作業中のディレクトリは削除できません。",
      "ディレクトリがいっぱいです。",
      "ファイルポインタの設定エラーです。",
      "ハードウェアのエラーです。",
      "すでに共有拒否でオープンされています。",
      "共有領域はロック済みです。",
      "ディスクがいっぱいです。",
      "ファイルの終わりに到達しました。",
  };
  if (!e || e->m_cause < 1 || e->m_cause > 14) return nullptr;
  return texts[e->m_cause];
}

namespace {
void AddCause(CString& text, LPCSTR cause) {
  if (!cause) return;
  text += "\n（";
  text += cause;
  text += "）";
}
}  // namespace

void ReportArchiveException(CArchiveException* e) {
  CString text("シリアライズできませんでした。");
  AddCause(text, GetArchiveExceptionText(e));
  ShowMessage(text);
}

void ReportFileError(int kind, CString fileName, CFileException* e) {
  static const char* const tails[] = {" をオープンできませんでした。", " から読み込めませんでした。",
                                      " に保存できませんでした。"};
  if (kind < 0 || kind > 2) return;
  CString text = fileName + tails[kind];
  AddCause(text, GetFileExceptionText(e));
  ShowMessage(text);
}
