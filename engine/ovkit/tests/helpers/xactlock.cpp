// Runs one transaction on <dir>/<name> that stores a page of 'Z' at the first page of <data
// file>, and writes what stopped it (the exception's printed form) to <report file>.
// Exit: 0 committed, 3 lock not acquired, 1 any other failure.
// Usage: xactlock <dir> <name> <data file> <report file>
#include <fstream>
#include <string>

#include "ovkit/backingstore.h"
#include "ovkit/osfile.h"
#include "ovkit/transact.h"
#include "ovkit/xactlog.h"

using namespace orvane;

namespace {

class PageTransaction : public OrvaneTransaction {
 public:
  PageTransaction(const char* dir, const char* name, const char* data)
      : OrvaneTransaction(32, 1024, dir, name, nullptr), data_(data) {}
  TransactionLog* MakeChanges() override {
    TransactionLog* log = OrvaneTransaction::MakeChanges();
    TransactionLog::current = log;
    {
      OSFile file(data_, 2, 0);
      BackingStore store(&file);
      std::string page(1024, 'Z');
      store.StorePage(1024, page.data(), BackingStore::kRawPage, false);
    }
    TransactionLog::current = nullptr;
    return log;
  }

 private:
  const char* data_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  std::ofstream report(argv[4]);
  try {
    PageTransaction t(argv[1], argv[2], argv[3]);
    return t.PerformTransaction(1) ? 0 : 1;
  } catch (const OrvaneTransaction_CannotAcquireLock& e) {
    e.Print(report);
    return 3;
  } catch (const Exception& e) {
    e.Print(report);
    return 1;
  }
}
