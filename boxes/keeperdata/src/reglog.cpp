// The report of one registration-info operation and its file HFPORT.LOG.
#include <cstdio>

#include "keeperdata/regfile.h"
#include "regutil.h"
#include "win32/owned.h"

using pel::win32::UniqueHandle;

namespace keeperdata {
namespace {

const char* const kMessages[] = {
    "セキュリティのためユーザ情報を削除して登録しました。取り込み先で再設定して下さい。",
    "過去の日時なので[Schedule]セクションを無視しました。",
    "登録済みURLと同一なので上書きしました。",
    "未登録のCutterなので自動選択に修正しました。",
    "Type情報が見つからないので[Source]セクションを無視しました。",
    "Type情報が不正なので[Source]セクションを無視しました。",
    "WebType情報が見つからないので[Source]セクションを無視しました。",
    "WebType情報が不正なので[Source]セクションを無視しました。",
    "URL情報が見つからないので[Source]セクションを無視しました。",
    "Name情報が見つからないので[Source]セクションを無視しました。",
    "不正なURLなので[Source]セクションを無視しました。",
    "作成元を示す通信ログ設定の登録に失敗したので[Source]セクションを無視しました。",
    "ID情報が見つからないので[BBSLog]セクションを無視しました。",
    "Name情報が見つからないので[BBSLog]セクションを無視しました。",
    "Path情報が見つからないので[BBSLog]セクションを無視しました。",
    "登録済み通信ログと同じ名前なので[BBSLog]セクションを無視しました。",
    "Command情報が見つからないので[Schedule]セクションを無視しました。",
    "Command情報が不正なので[Schedule]セクションを無視しました。",
    "Time情報が見つからないので[Schedule]セクションを無視しました。",
    "Type情報が見つからないので[Schedule]セクションを無視しました。",
    "Type情報が不正なので[Schedule]セクションを無視しました。",
    "日付書式が不正なので[Schedule]セクションを無視しました。",
    "DayOfWeek情報が見つからないので[Schedule]セクションを無視しました。",
    "DayOfWeek情報が不正なので[Schedule]セクションを無視しました。",
    "作成元登録上限数に達したので[Source]セクションを無視しました。",
    "登録済みスケジュールと同一なので[Schedule]セクションを無視しました。",
    "作成元の登録に失敗しました。",
    "通信ログ設定の登録に失敗しました。",
};

std::string Format(const char* pattern, const std::string& a, const std::string& b) {
  std::vector<char> buf(a.size() + b.size() + 256);
  std::snprintf(buf.data(), buf.size(), pattern, a.c_str(), b.c_str());
  return buf.data();
}

}  // namespace

const char* RegistrationLog::MessageText(int number) {
  if (number < 0 || number >= static_cast<int>(sizeof kMessages / sizeof kMessages[0])) return nullptr;
  return kMessages[number];
}

RegistrationLog::RegistrationLog(std::string folder) : folder_(std::move(folder)) {
  if (folder_.empty()) {
    folder_ = detail::ReadString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "Pllib32userLWHf")
                  .value_or("");
  }
}

void RegistrationLog::Begin(const std::string& line) {
  path_.clear();
  if (folder_.empty()) return;
  std::string path = folder_;
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  path += "HFPORT.LOG";
  UniqueHandle h(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return;
  DWORD put;
  bool ok = WriteFile(h.get(), line.data(), static_cast<DWORD>(line.size()), &put, nullptr) && put == line.size();
  h.reset();
  if (ok) path_ = path;
}

// Each line is appended and the file closed again, so nothing holds it between operations.
bool RegistrationLog::Append(const std::string& line) {
  if (path_.empty()) return false;
  UniqueHandle h(CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return false;
  DWORD put = 0;
  bool ok = SetFilePointer(h.get(), 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
            WriteFile(h.get(), line.data(), static_cast<DWORD>(line.size()), &put, nullptr) && put == line.size();
  return ok;
}

void RegistrationLog::BeginExport(const std::string& box, const std::string& file) {
  Begin(Format("情報ボックス%sからファイル%sへ書き出し\r\n", box, file));
}

void RegistrationLog::BeginImport(const std::string& file, const std::string& box) {
  Begin(Format("ファイル%sから情報ボックス%sへ取り込み\r\n", file, box));
}

void RegistrationLog::BeginCreate(const std::string& file, const std::string& box) {
  Begin(Format("ファイル%sから情報ボックス%sを作成\r\n", file, box));
}

// Without the log file a message is counted only.
void RegistrationLog::Add(const std::string& line) {
  ++count_;
  if (Append(line)) text_ += line;
}

void RegistrationLog::Message(const std::string& file, int line, int number) {
  const char* text = MessageText(number);
  char num[16];
  std::snprintf(num, sizeof num, "%d", line);
  Add(file + "(" + num + ") : " + (text ? text : "") + "\r\n");
}

void RegistrationLog::Renamed(const std::string& file, int line, const std::string& from, const std::string& to) {
  char num[16];
  std::snprintf(num, sizeof num, "%d", line);
  Add(file + "(" + num + "): " + Format("情報ボックス名を%sから%sに修正しました。\r\n", from, to));
}

}  // namespace keeperdata
