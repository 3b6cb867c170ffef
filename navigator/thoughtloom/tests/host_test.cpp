// thoughtloom as its hosts use it.
#include <gtest/gtest.h>
