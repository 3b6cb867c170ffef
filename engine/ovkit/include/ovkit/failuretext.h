// What an engine failure says to a user: the programs whose messages are Japanese tell the
// failures of files in Japanese, with the cause of the error number in Japanese too; the
// others keep the exception's own English words.
#pragma once

#include <string>

#include "ovkit/api.h"

namespace orvane {

class Exception;

// The failure as one line. A file failure names shownFile instead of its own file when one is
// given (the name by which the user knows the same file).
ORV_API std::string FailureText(const Exception& e, bool japanese, const char* shownFile = nullptr);

// The Japanese words of one of the engine's file failure texts ("Missing document text file"...);
// null for a text without Japanese words.
ORV_API const char* JapaneseFailureWords(const char* english);

}  // namespace orvane
