#include "lwdbbld/resources.h"

namespace lwdbbld {

namespace {

struct Entry {
  int id;
  const char* text;
};

// The reasons of the left-out-file log fill 38 bytes each, so the URLs line up.
constexpr Entry kStrings[] = {
    {kStrCountingFiles, "対象ファイルの数を求めています..."},
    {kStrBuilding, "データベース作成中..."},
    {kStrBuildingMergePart, "マージ用データベース作成中..."},
    {kStrMerging, "データベースをマージ中..."},
    {kStrRemovingStale, "データベースの不要データを削除中..."},
    {kStrBackingUp, "データベースバックアップ中..."},
    {kStrReasonSizeLimit, "容量をオーバーしました。              "},
    {kStrReasonDamaged, "ファイルが壊れている可能性があります。"},
    {kStrReasonTooLarge, "ファイルのサイズが大きすぎます。      "},
    {kStrReasonNotTarget, "対象外のファイルです。                "},
    {kKeyCacheOptions, "SOFTWARE\\Pellucrane\\LWDBBLD\\CacheOptions"},
    {kKeyOptions, "SOFTWARE\\Pellucrane\\LWDBBLD\\options"},
    {kKeyOtherOptions, "SOFTWARE\\Pellucrane\\LWDBBLD\\otherOptions"},
    {kKeyBuilder, "SOFTWARE\\Pellucrane\\LWDBBLD"},
    {kKeyPreferences, "SOFTWARE\\Pellucrane\\LWDBBLD\\Preferences"},
    {kKeyMergeCacheOptions, "SOFTWARE\\Pellucrane\\LWDBBLD\\CacheOptions\\Merge"},
};

}  // namespace

const char* LoadBuilderString(int id) {
  for (const Entry& e : kStrings)
    if (e.id == id) return e.text;
  return "";
}

}  // namespace lwdbbld
