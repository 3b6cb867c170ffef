// Box folders: the box folder with its database, the web folder of collected pages and the
// preference file the builder reads. Each operation records what it did and undoes it when a
// later step fails; a failed file operation becomes one of the manager's messages.
#pragma once

#include <string>

#include "win32/windows.h"

namespace boxmodel {

class BoxModelContext;
class CInfoBox;

// Failure kinds, in the order the message rule names them.
enum FailureKind {
  kFileCreation = 0, kFileOpen, kFileCopy, kFileDeletion, kFolderCreation, kFolderDeletion, kDefaultDataPath,
  kDataPathList, kDataPathLibrary, kFolderListing
};

// The template's text with its first DataPath line replaced by "DataPath\t= " + value; the
// other lines as they stand.
std::string FilledTemplate(const std::string& text, const std::string& value);

// The message for a failure: `code` 3308, a data-path library code (negative), or 0 with the
// system error `error`.
UINT MessageForFailure(int kind, long code, DWORD error);

// Removes a tree without following symbolic links; refuses an empty path, "/", the home
// folder and any path that is not strictly below `within`. The first failure is reported
// through kind and error.
struct TreeFailure {
  int kind = -1;
  DWORD error = 0;
};
bool RemoveTreeWithin(const std::string& path, const std::string& within, TreeFailure* failure);

class CBoxFolder {
 public:
  enum Done {
    kDataRootMade = 0x001, kBoxFolderMade = 0x002, kWebFolderMade = 0x004, kFieldFileCopied = 0x008,
    kPrefWritten = 0x020, kBoxFolderMoved = 0x040, kWebFolderMoved = 0x080, kWebPathSet = 0x100,
    kListAppended = 0x200, kLibraryAdded = 0x400
  };

  int language = 1;
  std::string parent, name, dataRoot, boxFolder, webFolder, oldBoxFolder, oldWebFolder, oldWebPath;
  int done = 0;
  int boxId = 0;
  UINT message = 0;

  CBoxFolder(int language, const std::string& parent, const std::string& name);
  // From an existing box folder: parent = grandparent, data root = parent.
  CBoxFolder(const std::string& existingBoxFolder, int language);
  ~CBoxFolder();
  CBoxFolder(const CBoxFolder&) = delete;
  CBoxFolder& operator=(const CBoxFolder&) = delete;

  bool CreateFolders(int id);
  bool RegisterFolders(int id);
  bool Move(int id, const std::string& newName, int newLanguage);
  bool RemoveOld();
  bool RemoveTrees();
  bool DatabaseIncomplete() const;
  // Writes `folder`\Lwspref from the language's template.
  bool WritePreferenceFile(const std::string& folder);
  // Undoes what `done` names now (the destructor does it for an operation left unfinished).
  void Abandon();

 private:
  void Compute();
  void Fail(int kind, long code, DWORD error);
  bool MakeBoxFolder();
  bool RegisterDataRoot();
  bool MakeWebFolder(int id);
};

// The document-level operations; on failure the document's pending message is set.
CInfoBox* CreateNewBox(BoxModelContext& doc, const std::string& name, const std::string& parent, int language,
                       bool buildAtExit);
CInfoBox* RegisterExistingBox(BoxModelContext& doc, const std::string& boxFolder, int language);
bool RenameBox(BoxModelContext& doc, CInfoBox& box, const std::string& newName, int newLanguage);
bool DeleteBoxFolders(BoxModelContext& doc, const std::string& boxFolder, int language);

}  // namespace boxmodel
