// A test in which the library's messages go to a hook of the test and its dialogs are driven.
#pragma once

#include <gtest/gtest.h>

#include "phoneline/phoneline.h"
#include "user/dialogs.h"
#include "user/messages.h"
#include "user/user.h"

struct DrivenTest : ::testing::Test {
  static void Drive(pel::phoneline::MessageHook hook) {
    pel::phoneline::SetMessageHook(hook);
    pel::phoneline::SetDialogsDriven(true);
  }
  void TearDown() override {
    // A dial that connected on NT 4.0 started the monitor; it goes with the test.
    if (HWND monitor = FindWindowA("RasmonWndClass", nullptr)) PostMessageA(monitor, WM_CLOSE, 0, 0);
    pel::phoneline::SetMessageHook(nullptr);
    pel::phoneline::SetDialogsDriven(false);
  }
};
