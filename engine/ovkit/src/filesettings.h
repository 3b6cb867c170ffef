// The program variables of the file layer (program environment variables), read through one
// place.
#pragma once

namespace orvane::filesettings {

// Declares a valued program variable with its compiled-in default (null: none).
void Declare(const char* name, const char* defaultText);
// The variable's value, or null when no source gives one.
const char* Lookup(const char* name);

}  // namespace orvane::filesettings
