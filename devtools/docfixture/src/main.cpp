// docfixture workbook FILE TEXT...  a workbook with one text cell per row in column 0
// docfixture addressbook FILE TEXT... an "DU RededevAdorez" book, entries from row 19, column 3
// docfixture document FILE TEXT       a word-processor document with that body
// docfixture report FILE TEXT         a report with that body
// Texts are taken in the terminal's UTF-8. Exit status: 0, 2 for bad usage, 1 when writing failed.
#include <cstdio>
#include <cstring>

#include "docfixture/docfixture.h"
#include "win32/codepage.h"
#include "win32/process.h"

namespace {

std::u16string Wide(const std::string& cp932) { return pel::cp932::ToUtf16(cp932).value_or(u"?"); }

}  // namespace

int main() {
  const std::vector<std::string>& args = pel::win32::ProgramArguments();
  if (args.size() == 2 && args[1] == "--help") {
    fputs("usage: docfixture workbook|addressbook|document|report FILE TEXT...\n"
          "Writes a synthetic document of the maker's spreadsheet, address-book, word-processor or report\n"
          "format holding the texts, to try the search sub-engines by hand.\n",
          stdout);
    return 0;
  }
  if (args.size() >= 2 && !args[1].empty() && args[1][0] == '-') fprintf(stderr, "docfixture: unknown option %s\n", args[1].c_str());
  if (args.size() < 4) {
    fprintf(stderr, "usage: docfixture workbook|addressbook|document|report FILE TEXT...\n");
    return 2;
  }
  const std::string& kind = args[1];
  const std::string& file = args[2];
  bool ok = false;
  if (kind == "workbook" || kind == "addressbook") {
    docfixture::Workbook book;
    bool address = kind == "addressbook";
    if (address) book.kind = docfixture::kRededevAdorez, book.major = 1, book.streamVersion = 1;
    for (size_t i = 3; i < args.size(); ++i)
      book.cells.push_back({0, address ? 3 : 0, int(i - 3) + (address ? 19 : 0), Wide(args[i])});
    ok = docfixture::WriteWorkbook(file, book);
  } else if (kind == "document" || kind == "report") {
    docfixture::Document doc;
    if (kind == "report") doc.kind = docfixture::kLedgerwick, doc.major = 2, doc.minor = 0;
    doc.sheets.push_back(docfixture::TextSheet(Wide(args[3])));
    ok = docfixture::WriteDocument(file, doc);
  } else {
    fprintf(stderr, "docfixture: unknown kind %s\n", kind.c_str());
    return 2;
  }
  if (!ok) fprintf(stderr, "docfixture: %s could not be written\n", file.c_str());
  return ok ? 0 : 1;
}
