// The registration-info commands: export the current box to a file, import a file into it,
// and create a box from a file. The operations work on the document's box model and run
// without windows; the commands add the three file dialogs and the report dialog.
#pragma once

#include <string>

#include "dlg_misc.h"
#include "document.h"
#include "keeperdata/regfile.h"
#include "mfc/afxwin.h"

namespace boxkeeper {

// The box as the file carries it: sources in the box's order, one-off runs marked.
keeperdata::PortBox ToPortBox(const CInfoBox& box);

// An import changes the open box (stored when the import ends) and the machine's
// communication-log definitions.
class BoxImportTarget : public keeperdata::ImportTarget {
 public:
  BoxImportTarget(CKVTLDBDoc& doc, CInfoBox& box) : doc_(doc), box_(box) {}
  int SourceCount() const override;
  bool RemoveSource(const std::string& url) override;
  bool AddSource(const keeperdata::PortSource& source) override;
  std::vector<keeperdata::PortSchedule> Schedules() const override;
  bool AddSchedule(const keeperdata::PortSchedule& schedule) override;
  std::vector<keeperdata::LogDefinition> LogDefinitions() const override;
  int AddLogDefinition(const keeperdata::LogDefinition& definition) override;

 private:
  CKVTLDBDoc& doc_;
  CInfoBox& box_;
};

// What one operation gives the command: the message to show on failure, else the report.
struct PortOutcome {
  bool ok = false;
  UINT message = 0;
  std::string report;
  int count = 0;
};

// `log` empty: HFPORT.LOG goes to the machine's folder.
PortOutcome ExportCurrentBox(CKVTLDBDoc& doc, const std::string& path, const std::string& logFolder = {});
PortOutcome ImportIntoCurrentBox(CKVTLDBDoc& doc, const std::string& path, const std::string& logFolder = {});

// What the create dialog hands back.
struct CreateRequest {
  std::string file;
  std::string name;          // the name to use
  std::string nameInFile;    // empty when the name was taken unchanged
  int nameLine = 0;
  std::string folder;        // parent folder of the new box
  int language = 1;
  bool buildAtExit = true;
};
// Creates the box (the document's message shown when that fails), selects it and imports the
// file into it.
PortOutcome CreateBoxFromFile(CKVTLDBDoc& doc, const CreateRequest& request, const std::string& logFolder = {});

// The file dialogs' common part: the file types, the default extension, the custom template
// and its context help. `helpTopic` is the dialog's own topic.
class CRegistrationFileDlg : public CFileDialog {
 public:
  CRegistrationFileDlg(BOOL open, UINT templateId, const char* title, UINT helpTopic, const std::string& initial,
                       CWnd* parent);
  INT_PTR DoModal() override;

  // Called on the file name the user confirmed (the default extension added); false keeps
  // the dialog open.
  virtual bool Accept(HWND fileDialog, const std::string& path);
  virtual void InitTemplate(HWND child) { (void)child; }
  virtual void TemplateCommand(HWND child, UINT id) { (void)child, (void)id; }
  std::string chosen;

 protected:
  static UINT_PTR CALLBACK Hook(HWND child, UINT msg, WPARAM wParam, LPARAM lParam);
  std::string title_, initial_;
  UINT helpTopic_;
};

class CDBExportDlg : public CRegistrationFileDlg {
 public:
  CDBExportDlg(const std::string& initial, CWnd* parent);
};

class CDBImportDlg : public CRegistrationFileDlg {
 public:
  CDBImportDlg(const std::string& initial, CWnd* parent);
};

class CDBImportNewDlg : public CRegistrationFileDlg {
 public:
  CDBImportNewDlg(CKVTLDBDoc& doc, CWnd* parent);
  bool Accept(HWND fileDialog, const std::string& path) override;
  void InitTemplate(HWND child) override;
  void TemplateCommand(HWND child, UINT id) override;

  // Reads the file once per path; false after showing why it cannot be used.
  bool ReadFile(HWND fileDialog, const std::string& path);

  CreateRequest request;
  std::string lastRead;

 private:
  CKVTLDBDoc& doc_;
  HWND child_ = nullptr;
};

// The three commands as the menu runs them.
void RunExportCommand(CKVTLDBDoc& doc);
void RunImportCommand(CKVTLDBDoc& doc);
void RunCreateCommand(CKVTLDBDoc& doc);

}  // namespace boxkeeper
