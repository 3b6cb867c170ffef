// The options of the manager without their dialog: the builder-settings store (a table of
// registry values below HKLM "SOFTWARE\Pellucrane\LWDBBLD"), the text-extension list of the
// filter library, the work folder, and the checks and spin steps the options dialog applies.
#pragma once

#include <string>
#include <vector>

#include "win32/windows.h"

namespace keeperdata {

class CBuilderSettingsStore {
 public:
  enum Type { kText = 1, kDword = 4 };
  struct Row {
    int id;
    std::string subkey;  // below the base path, with its leading backslash
    std::string value;
    int type;
    std::string defaultText;
  };
  enum Id { kCacheSize = 16 };

  // HKLM, "SOFTWARE\Pellucrane\LWDBBLD" and the builder's table.
  CBuilderSettingsStore();
  // The table is copied and sorted by id; without one the store has no rows.
  void SetRoot(HKEY root, const std::string& basePath, const std::vector<Row>* table = nullptr);

  // Always 0: an unreadable value gives the default, an unknown id 0.
  int Get(int id, DWORD* out) const;
  // The registry result, or -1 for an unknown id or a key that cannot be opened.
  LONG Set(int id, DWORD value) const;

  // The values of the key (the text-extension instance): data joined with "," in
  // enumeration order.
  void GetExtensions(std::string* out) const;
  LONG DeleteExtensions() const;
  // Splits at commas, blanks and tabs and writes one value per token (name = data); returns
  // the number of tokens.
  int SetExtensions(const std::string& text) const;

  static std::vector<Row> BuilderTable();

 private:
  const Row* Find(int id) const;

  HKEY root_ = HKEY_LOCAL_MACHINE;
  std::string base_;
  std::vector<Row> rows_;
};

// The text-extension store: HKLM "SOFTWARE\Pellucrane\Common\filterdesk\AsText".
CBuilderSettingsStore ExtensionStore();

constexpr unsigned kMinCacheKB = 4000;
constexpr unsigned kMaxCacheKB = 262136;

struct OptionsValues {
  std::string workFolder;  // "TempDir"
  std::string extensions;  // joined with ","
  unsigned cacheKB = 0;    // CacheSize x 8
};

OptionsValues ReadOptions();

// The checks of OK in their order: work folder trimmed (and its trailing backslash removed),
// 3272 when empty, 3273 when nothing is at that path; then the cache text as an unsigned
// decimal within 4000..262136, else 3238. Returns 0 when accepted; *control names the field
// to focus (1028 folder, 1004 cache).
int CheckOptions(OptionsValues* values, const std::string& cacheText, int* control);

// Writes TempDir, rewrites the extension key from the text, and CacheSize = KB / 8.
bool WriteOptions(const OptionsValues& values);

// The spin arrows on the cache field: the next value from the last one exchanged.
unsigned SpinCacheValue(unsigned lastValue, int delta);

// A folder picked with the browse button: 0, or 3274 when it is not on a fixed local drive.
int CheckPickedWorkFolder(const std::string& folder);

// The home-page address (HKLM "SOFTWARE\Pellucrane\Common\HomePageURL" value "LWHF", else
// the built-in one), and the tutorial player (empty when its folder is not set) with the
// state of its menu item.
std::string HomePageAddress();
std::string TutorialProgram();
bool TutorialEnabled();

}  // namespace keeperdata
