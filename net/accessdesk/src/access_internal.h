// The hand-shake between an access's loader, its cancellers and its resumers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "framing.h"

struct AccessLife {
  std::mutex lock;
  std::condition_variable changed;
  bool ended = false;  // the object is gone
  std::atomic<int> refs{1};
  int loaders = 0;  // loader threads on the object; the last one to end cleans it up
  std::mutex notifyLock;
  std::mutex pushBackLock;
  accessdesk::framing::LoadFraming framing;  // the current load's response, from its loader thread
  std::string origin;  // server of the URL the caller asked for, kept through redirects
  // Under lock: the sockets other than the access's own that its loader waits on (a connect in
  // progress, an FTP connection), and whether the loader has been stopped by force.
  std::vector<ACC_SOCKET> watched;
  bool forced = false;
};

// Marks the access as gone and deletes it; cancellers that still wait only see the mark.
void EndLife(AccessLife* life, CAccessObject* access);
void WakeLoader(CAccessObject* access);
std::mutex& PushBackLock(CAccessObject* access);
// Called under the list lock: the access is live.
void BeginCancelAccess(CAccessObject* access);
// How long a canceller waits for the loader to end before it stops it by force (10 s).
void SetCancelGrace(int milliseconds);
// The access's own socket, set and closed only under its life's lock, so that a canceller
// never shuts down a number the socket layer has handed to another connection.
void SetAccessSocket(CAccessObject* access, ACC_SOCKET s);
// A socket the calling loader thread waits on, shut down when the loader is stopped by force;
// nothing on threads that are no loader. Unwatch before the socket is closed.
void WatchSocket(ACC_SOCKET s);
void UnwatchSocket(ACC_SOCKET s);

// One read of the next block: the count, 0 at the end, -1 on a failure (error fields set).
using ReadFn = int (*)(CAccessObject*, char*, int, void*);
// The loaders' read loop: pushed-back bytes first, then every block through ProcessAccessData.
void ReadLoop(CAccessObject* access, char* buffer, int size, ReadFn read, void* context);
// The end of every loader: the canceller finishes its report first, then the access is cleaned up.
void EndLoader(CAccessObject* access);
using LoaderProc = void (*)(CAccessObject*);
// The loader of a network request target after dial-up; null when the start fails.
LoaderProc NetworkLoader(CAccessObject* access);
// The news loader: one article through a news session.
LoaderProc NewsLoaderProc();
