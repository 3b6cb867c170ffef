// Runs a test's body in a child process, for bodies that change process-wide state read once
// (option variables, the environment a library reads at its first use), so that the tests after
// it see the state they would see alone, in whatever order or process they run.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace pel::testing {

template <class Body>
void InChildProcess(Body body) {
  fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    body();
    fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's failures are shown above";
}

}  // namespace pel::testing
