// A page run through the parser on the caller's thread, its stream filled and closed first.
#pragma once

#include <functional>
#include <string>

#include "pagekit/genbuffer.h"
#include "pagepane/htmparser.h"

// `prepare`, when given, sets the parser up before it runs.
inline void ParsePage(CHtmDocContext& sink, const std::string& page,
                      const std::function<void(CHtmParser&)>& prepare = nullptr) {
  CGenByteStream stream;
  std::string copy = page;
  if (!copy.empty()) stream.SetData(reinterpret_cast<BYTE*>(copy.data()), static_cast<int>(copy.size()));
  stream.SetEOF();
  auto* parser = new CHtmParser(&sink, &stream);
  if (prepare) prepare(*parser);
  parser->Run();
  parser->Release();
}
