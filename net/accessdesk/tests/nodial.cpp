// Every test program starts with automatic dial-up off, as a machine on a network has it: with
// the default (dial when needed) each network access would load the dial-up library and ask for
// a login. The dial-up tests turn it on themselves.
#include <gtest/gtest.h>

#include "accessdesk/accessdesk.h"

namespace {

class NoDialup : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(RegSaveDialupConnect(1)); }
};

const ::testing::Environment* const kNoDialup = ::testing::AddGlobalTestEnvironment(new NoDialup);

}  // namespace
