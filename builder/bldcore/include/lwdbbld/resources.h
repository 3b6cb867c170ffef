// The builder's string table: dialog texts, the left-out reasons and the registry key paths.
#pragma once

namespace lwdbbld {

enum StringId : int {
  kStrCountingFiles = 1,
  kStrBuilding = 3,
  kStrBuildingMergePart = 4,
  kStrMerging = 5,
  kStrRemovingStale = 6,
  kStrBackingUp = 7,
  kStrReasonSizeLimit = 8,
  kStrReasonDamaged = 9,
  kStrReasonTooLarge = 10,
  kStrReasonNotTarget = 11,
  kStrReasonUnreadable = 12,
  kStrReasonFolderUnreadable = 13,
  kKeyCacheOptions = 21,
  kKeyOptions = 22,
  kKeyOtherOptions = 23,
  kKeyBuilder = 24,
  kKeyPreferences = 25,
  kKeyMergeCacheOptions = 26,
};

// The text of a string resource (CP932), or the empty text for an unknown number.
const char* LoadBuilderString(int id);

}  // namespace lwdbbld
