// CNodePartParser: the structure of one whole message (CR LF lines) as a tree of CNodePart
// records, one per header block, following multipart delimiters and encapsulated messages.
// It never fails on malformed text: what it cannot place becomes the body of the last part.
#pragma once

#include "mailwire/nodetree.h"

class CNodePartParser : public CWnd {
 public:
  CNodePartParser() { Clear(); }
  ~CNodePartParser() override { Clear(); }
  CNodePartParser(const CNodePartParser&) = delete;
  CNodePartParser& operator=(const CNodePartParser&) = delete;

  // 0 for an empty text (the tree left empty), else 1. The records refer to text by offset.
  int ParseMailText(const CString& text, CTreeList& tree);
  void Clear() {
    source = nullptr;
    sourceLength = 0;
  }

  LPCSTR source = nullptr;
  int sourceLength = 0;

 protected:
  struct State;
  void ParseParts(State& state, CTreeList& tree);
  CNodePart* ParseSinglePart(State& state);
  int FindHeader(State& state, int& offset, int& length);
  void ParseHeader(CNodePart& record, int code, const State& state, int offset, int length);
  int FindBody(State& state, int& offset, int& length);
  void SetBody(CNodePart& record, int offset, int length);
  void SetNodeAttr(CNodePart& record);
  static void InheritMime(CNodePart& record, const CTreeItem* parent);
  static void SetDefaultMediaType(CNodePart& record, const CTreeItem* parent);
  static CNodePart* NewNode(const CNodePart& record);
  bool BeginsLine(int at) const;
};

// The number of BinHex blocks of a body that the BinHex reader decodes (0 or 1).
int CountBinHexBlocks(const CString& body);
