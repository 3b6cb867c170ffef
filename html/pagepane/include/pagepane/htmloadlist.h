// A frame's load list: the loaders it has in flight, their counters and the start of its page
// request.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "pagepane/api.h"
#include "pagepane/htmloader.h"

// Arguments of a page request, as navigation passes them on.
struct PAGEPANE_API HtmPageRequest {
  std::string url;
  DWORD flags = 0;
  std::string post;
  LONG postLength = 0;
  std::string target;
  CAccessObject* access = nullptr;
  std::string location;
  LONG posX = 0, posY = 0;
  std::string anchor;
};

class PAGEPANE_API CHtmLoadList {
 public:
  explicit CHtmLoadList(CHtmFrameNode* owner);
  ~CHtmLoadList();
  CHtmLoadList(const CHtmLoadList&) = delete;
  CHtmLoadList& operator=(const CHtmLoadList&) = delete;

  // The list takes a reference of its own.
  void Add(CHtmLoader* loader);
  int Remove(CHtmLoader* loader);
  // With a reference for the caller (null when none has the serial).
  CHtmLoader* FindByRequest(DWORD serial);
  void AbortAll(int endCode);
  void SetPercent(LONG percent);
  void AddTotals(LONG* sums);
  int GetCount();
  CHtmLoadCounter GetCounters();
  void CountReceived(CHtmLoader* loader);
  void CountProgress(CHtmLoader* loader);
  CHtmPageLoader* StartPageLoad(const HtmPageRequest& request, CHtmDocument* document);
  // A loader for the reference's image unless the image has one or already reached its end.
  CHtmImageLoader* AddImageLoader(CHtmImageReference* reference);
  // The list a notification's user value names, with a reference on the loader of the serial,
  // or null when the list is gone or has no such loader.
  static CHtmLoader* FindLive(LPARAM list, DWORD serial);

  CHtmFrameNode* m_pOwner;

 private:
  std::vector<CHtmLoader*> m_loaders;
  std::recursive_mutex m_lock;
  CHtmLoadCounter m_counter;
};
