// The URLs that may reach the web collector. It fetches "http://", "ftp://", "gopher://" and
// "file://" (compared as written, so "HTTP://" is not one of them); it is an HTTP/1.0 client
// without TLS, so "https://" is refused. A URL never holds a CR, LF or NUL: its job file is
// read line by line.
#pragma once

#include <string_view>

namespace urlcheck {

// One of the collector's schemes, and no CR, LF or NUL.
bool IsFetchableUrl(std::string_view url);

// For a "URL: " line of the collector's job file: fetchable, and free of every key the
// collector looks for in a line ("FlagFile:", "LogFile:", "SaveDir:", "URL:", "Level:",
// "SearchAll:", "Image:", "BackGround:", "Frame:", "Meta:", in any case), since a key inside a
// URL would redirect where the collector writes.
bool IsJobFileUrl(std::string_view url);

}  // namespace urlcheck
