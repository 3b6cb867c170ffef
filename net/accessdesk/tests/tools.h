// Running the real tools the tests compare against.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"

#include "pel/testing.h"

namespace adtest {

// The standard output of a tool fed `input`; the test skips when the tool is missing.
inline bool Tool(const std::vector<std::string>& argv, const std::string& input, std::string* out) {
  pel::testing::ScratchDir dir("tool");
  pel::testing::RunOptions o;
  o.input = input;
  o.feedInput = true;
  auto run = pel::testing::RunCaptured(argv, dir.path(), o);
  if (run.code != 0) return false;
  *out = run.out;
  return true;
}

// What an access delivered: its data, type, end report (1 while it runs) and error fields.
struct Result {
  std::mutex lock;
  std::condition_variable changed;
  std::string data, type;
  int end = 1;  // 1: not yet
  int error = 0;
  int status = 0;
  std::string text;
};

// The notify procedure that fills a Result (its address is the first user value).
inline BOOL CALLBACK Note(CAccessObject* a, const char* data, int count, LPARAM user, LPARAM) {
  auto* r = reinterpret_cast<Result*>(user);
  std::lock_guard<std::mutex> hold(r->lock);
  if (count > 0) {
    r->data.append(data, static_cast<size_t>(count));
    r->type = a->contentType ? a->contentType : "";
  } else {
    r->end = count;
    r->error = static_cast<int>(a->errorCode);
    r->status = static_cast<int>(a->statusCode);
    r->text = a->errorText ? a->errorText : "";
    if (r->type.empty() && a->contentType) r->type = a->contentType;
  }
  r->changed.notify_all();
  return TRUE;
}

// Starts an access of `url` whose notify procedure `note` fills `r` (its address the first user
// value), and waits at most `seconds` for its end.
template <class R>
void FetchWith(const std::string& url, DWORD flags, AccessNotifyProc note, R& r, int seconds,
               const char* body = nullptr, int length = 0) {
  CAccessObject* a = RequestURL(url.c_str(), flags, body, length, nullptr, 0, note, reinterpret_cast<LPARAM>(&r), 0);
  ASSERT_NE(nullptr, a) << url;
  std::unique_lock<std::mutex> hold(r.lock);
  r.changed.wait_for(hold, std::chrono::seconds(seconds), [&r] { return r.end != 1; });
}

}  // namespace adtest
