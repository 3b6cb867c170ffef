// The format definition (stdfscan.def) of the sources the builder generates, as a database
// folder of the tests and benchmarks declares it.
#pragma once

namespace bldtest {

inline constexpr const char* kSourceFormat =
    "DEFINE \"<!DOCTYPE PLDATA>\" {\n"
    "  StartDocument \"<doc>\" EndDocument \"</doc>\"\n"
    "  Title \"<title>\" Body \"<body>\" au \"<au>\"\n"
    "  _url \"<_url>\" /ATOMIZEDSTRING\n"
    "  _size \"<_size>\" /INTEGER\n"
    "  _lastsavedtm \"<_lastsavedtm>\" /INTEGER\n"
    "  protocol \"<protocol>\" host \"<host>\" file \"<file>\" createddate \"<createddate>\" dt \"<dt>\" /SKIPNUMBERS\n"
    "}\n";

}  // namespace bldtest
