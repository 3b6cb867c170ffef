// Stands in for the wizard or the scheduler writing a box into the registry from its own
// process: storebox <id> <name> <status> <language>.
#include <cstdio>
#include <cstdlib>

#include "app.h"
#include "boxregistry/boxregistry.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  boxkeeper::SetRegistryRoots();
  DBRecord r = {};
  std::snprintf(r.Name, sizeof r.Name, "%s", argv[2]);
  std::snprintf(r.Path, sizeof r.Path, "D:\\P\\%s", argv[2]);
  r.Inuse = 1, r.Status = std::atoi(argv[3]), r.Lang = std::atoi(argv[4]);
  r.Create = r.LastUpdate = r.LastRefresh = -1;
  return PlLWSL_DBStoreToRegistry(static_cast<DWORD>(std::atoi(argv[1])), &r) == 0 ? 0 : 1;
}
