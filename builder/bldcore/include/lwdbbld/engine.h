// The indexing engine as the builder drives it: the global engine policy (it reads the
// preference file), the build policy and its field plan, the database policy for opening built
// databases, the progress hooks of a build, the build of one database from one generated
// source file and the field types a database folder declares in "LWDField.def".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace orvane {
class DBInfo;
class OrvanePolicy;
class PrivateBuildDBPolicy;
class PrivateDBPolicy;
}  // namespace orvane

namespace lwdbbld {

// The run's preference file: the one given with /p, else "ovprefs" in the current directory.
std::string PreferencesPath();
// 1 when the run's preference file (or "ovprefs" in the current directory) exists.
int CheckPreferencesFile();
// CheckPreferencesFile, reporting the path looked for when it is missing.
bool RequirePreferencesFile();
// A path as the engine is given it: full, in the system's form with the names as the disk has
// them (the engine maps it to the Linux path itself, once).
std::string EnginePath(const std::string& path);
// Creates the global engine policy once per process; 1 or 0 after the report.
int CreateEnginePolicy();
enum EngineMode : int { kEngineCreate = 0, kEngineMerge = 1, kEngineNoBuildPolicy = 2 };
int InitBuildEngine(int mode);
int InitOpenEngine();
// Deletes the build policy, the database policy and the global engine policy.
void ReleaseEngine();

orvane::OrvanePolicy* EnginePolicy();
orvane::PrivateBuildDBPolicy* BuildPolicy();
orvane::DBInfo* FieldPlan();
// Hands the field plan to a build, which takes it over.
orvane::DBInfo* TakeFieldPlan();
orvane::PrivateDBPolicy* DatabasePolicy();
// The builder's own options as the preference file set them.
int32_t MergeCacheSizeSetting();
const char* IdentityFieldSetting();

// 0 when the stop flag is set (the engine ends its step), else 1 after moving the bar.
int ReportBuildStep(int position);
void InstallBuildCallbacks(void* context);

// The folder in the system's form (or a Linux path); 0 built, -1 failed after the report.
int BuildDatabaseFromSource(const std::string& folder, const std::string& sourceName);
// 1 when no "<root>.<ext>" file is in the folder or one of them is empty.
int DatabaseFilesMissing(const std::string& folder, const std::string& rootName);

// ---- "LWDField.def"
struct FieldTypeEntry {
  std::string name;
  std::string type;
  std::string kind;
  FieldTypeEntry* next = nullptr;
};
struct FieldTypeList {
  std::string heading;            // line 1, not interpreted
  FieldTypeEntry* head = nullptr;  // reverse file order
};
inline constexpr int kUnknownFieldType = -1;
// Type word to code (StringType 0, IntegerType 1, DateType 3), kind word to plan (IndexedField
// 256, AtomizedField 512); kUnknownFieldType for any other word. Case is ignored.
int FieldTypeCode(const std::string& word);
int FieldKindCode(const std::string& word);
// 1 read, 0 cannot be opened. Lines of an unknown type or kind are logged as ignored and set
// the remark 95.
int ReadFieldTypeFile(const std::string& path, FieldTypeList* list);
void FreeFieldTypeList(FieldTypeList* list);
// 0 a line ended by a line feed, 1 the last line without one, 2 end of file with no text.
int ReadTextLine(std::FILE* stream, std::string* text);
// Declares the field types of the folder's "LWDField.def" in the field plan; 1 (also without
// the file), 0 after the report.
int ApplyFieldTypes(const std::string& folder);

}  // namespace lwdbbld
