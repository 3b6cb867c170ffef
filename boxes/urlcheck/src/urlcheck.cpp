/*
 * Two checks on a URL that keep no state; the job-file check runs the fetch check first and
 * searches for keys only in a URL that passed it.
 */
#include "urlcheck/urlcheck.h"

#include <cctype>

namespace urlcheck {
namespace {

// The casts keep bytes above 0x7F from reaching toupper as negative values, which is undefined.
bool ContainsNoCase(std::string_view text, std::string_view key) {
  if (key.size() > text.size()) return false;
  for (size_t i = 0; i + key.size() <= text.size(); ++i) {
    size_t j = 0;
    while (j < key.size() &&
           std::toupper(static_cast<unsigned char>(text[i + j])) == std::toupper(static_cast<unsigned char>(key[j])))
      ++j;
    if (j == key.size()) return true;
  }
  return false;
}

}  // namespace

bool IsFetchableUrl(std::string_view url) {
  // The explicit length 3 keeps the NUL in the set; without it the literal would end there.
  if (url.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  for (std::string_view scheme : {"http://", "ftp://", "gopher://", "file://"})
    if (url.substr(0, scheme.size()) == scheme) return true;
  return false;
}

bool IsJobFileUrl(std::string_view url) {
  if (!IsFetchableUrl(url)) return false;
  for (std::string_view key : {"FLAGFILE:", "LOGFILE:", "SAVEDIR:", "URL:", "LEVEL:", "SEARCHALL:", "IMAGE:",
                               "BACKGROUND:", "FRAME:", "META:"})
    if (ContainsNoCase(url, key)) return false;
  return true;
}

}  // namespace urlcheck
