// The page cutter: splits a text (a document read through vessel, or a text in memory) into
// items, as a section of a definition file describes. Texts are Shift-JIS.
//
// Calling order: Init first; GetSectionList and GetSystemChangeWord at any time after; for each
// input StartCut, then Cut until the result is empty, then EndCut (a new StartCut ends an open
// cut itself).
#pragma once

#include "mfc/afx.h"

#define PAGECUTTER_API PEL_EXPORT

class CHFNewsCutEngine;

// Error codes of GetErrorCode.
enum CutError : long {
  kCutOk = 0,
  kCutCannotOpen = 1,     // definition file, input document or item file
  kCutSyntax = 2,         // definition file (the error line says where), or a header directive
  kCutNoSection = 3,      // no section, or no HEAD pattern matched the input
  kCutNoTempNames = 4,    // the output folder cannot take temporary file names
  kCutWriteFailed = 6,
};

// Derived from CObject without a run-time class of its own.
class PAGECUTTER_API CHFNewsCut : public CObject {
 public:
  CHFNewsCut();
  ~CHFNewsCut() override;
  CHFNewsCut(const CHFNewsCut&) = delete;
  CHFNewsCut& operator=(const CHFNewsCut&) = delete;

  // Reads the definition file (null: "pagecutter.ini" in the current folder), keeping only the
  // sections whose names begin with `prefix` (null: all). 1 when read; 0 when the file cannot
  // be opened, on a syntax error, or when sections are loaded already.
  int Init(const char* definitionFile, const char* prefix);
  // The section names in file order (the list is emptied first); their number.
  int GetSectionList(CStringArray* names);
  // With a document path: cuts that document into item files in the folder `outputOrText`.
  // Without one: `outputOrText` is the text itself. `section` null or unknown chooses the
  // section by the HEAD patterns. -1 input not usable; 0 no section; else the section's
  // 1-based number. `chosen` receives the chosen section's name (empty when none).
  int StartCut(const char* document, const char* outputOrText, const char* section, CString* chosen);
  // The next item: into a file (its path in *itemFile) or, with a null itemFile, as text. 1,
  // with an empty result when no item is left; 0 when the item file cannot be created or
  // writing fails.
  int Cut(CString* itemFile);
  int Cut(CString* itemFile, CString* text);
  int EndCut();
  // The first error since Init; the definition-file line it stopped at in *line.
  long GetErrorCode(long* line);
  // The pairs of the section "SYS CHGWORD": 1 when it exists, else 0.
  int GetSystemChangeWord(CStringArray& find, CStringArray& replace);

 private:
  CHFNewsCutEngine* engine_ = nullptr;
};
