// The engine's libraries are built with hidden symbols: what other libraries and programs use
// is marked with ORV_API, so the dynamic loader has only those to look up and each library
// binds the rest of its own code and data at link time.
#pragma once

#define ORV_API __attribute__((visibility("default")))
