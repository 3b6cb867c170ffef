// An access record that no access manager thread runs: what a notification carries for the
// tests and fuzz targets that call the notification procedure themselves. accessdesk keeps its
// constructor to itself, so the record is zero-filled storage of the right size and alignment
// (a cancel, suspend or push-back finds it among no live accesses and does nothing).
#pragma once

#include <cstring>
#include <string>

#include "accessdesk/accessdesk.h"

class FakeAccess {
 public:
  FakeAccess() { std::memset(bytes_, 0, sizeof bytes_); }
  FakeAccess(const FakeAccess&) = delete;
  FakeAccess& operator=(const FakeAccess&) = delete;
  CAccessObject* get() { return reinterpret_cast<CAccessObject*>(bytes_); }
  void SetType(const std::string& type) {
    type_ = type;
    get()->contentType = type_.data();
  }
  void SetHeader(const std::string& header) {
    header_ = header;
    get()->responseHeader = header_.data();
  }
  void SetSize(int size) { get()->dataSize = size; }

 private:
  alignas(CAccessObject) unsigned char bytes_[sizeof(CAccessObject)];
  std::string type_, header_;
};
