#include <gtest/gtest.h>

#include <sstream>

#include "ovpol/options.h"

using namespace orvane;

TEST(ProgramOptions, Placeholder) { SUCCEED(); }
