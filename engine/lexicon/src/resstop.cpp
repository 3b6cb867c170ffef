/*
 * Ends the process over a bad resource: the current handler reports the reason, then exit follows
 * with kResourceStopStatus. A handler that returns therefore cannot resume the caller.
 */
#include "lexicon/resstop.h"

#include <cstdio>
#include <cstdlib>

#include "ovkit/exception.h"

namespace orvane {

namespace {

void ReportAndStop(const char* reason) {
  {
    // Reported through the engine's exception message, as every fatal error is.
    FatalException report(reason, "Fatal Error");
    report.SetRaiseSite(__FILE_NAME__, "0");
    report.Notify();
  }
  std::fprintf(stderr, "Fatal Error: %s\n", reason ? reason : "(No reason given)");
  std::fflush(stderr);
}

ResourceStopHandler handler = &ReportAndStop;

}  // namespace

void StopOnResource(const char* reason) {
  handler(reason);
  std::exit(kResourceStopStatus);
}

ResourceStopHandler SetResourceStopHandler(ResourceStopHandler next) {
  ResourceStopHandler previous = handler;
  // Null reinstates ReportAndStop, so StopOnResource has a function to call.
  handler = next ? next : &ReportAndStop;
  return previous;
}

}  // namespace orvane
