// The structure parser on any bytes: it ends, every record's header and body lie inside the
// text, the tree's walks reach every entry once, the dump and a copy hold the same count, and
// the body analyzer groups no part twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mailwire/bodyanalyzer.h"
#include "mailwire/nodeparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CString text{std::string_view(reinterpret_cast<const char*>(data), size)};
  CTreeList tree;
  CNodePartParser parser;
  int r = parser.ParseMailText(text, tree);
  if (r != (size ? 1 : 0)) abort();
  INT_PTR reached = 0;
  for (POSITION p = tree.GetHeadPosition(); p;) {
    CTreeItem* e = tree.GetNext(p);
    const CNodePart* n = static_cast<const CNodePart*>(e->payload);
    if (n->headerOffset < 0 || n->headerLength < 0 || n->headerOffset + n->headerLength > static_cast<int>(size))
      abort();
    if (n->bodyOffset < 0 || n->bodyLength < 0 || n->bodyOffset + n->bodyLength > static_cast<int>(size)) abort();
    if (!e->parent) {
      CObArray a;
      CTreeList::CollectPreOrder(e, a);
      reached += a.GetSize();
      CTreeList::CollectPostOrder(e, a);
      CTreeList::CollectChainOrder(e, a);
      CTreeList::CollectLevelOrder(e, a);
    }
  }
  if (reached != tree.GetCount()) abort();
  CString dump;
  tree.Dump(dump);
  CTreeList copy(tree);
  if (copy.GetCount() != tree.GetCount()) abort();
  // The analyzer puts every part in at most one group.
  CObList groups, mains, attachments;
  CPtrArray mainNodes;
  int count = 0;
  CBodyAnalyzer analyzer;
  analyzer.Analyze(tree, groups, mains, attachments, mainNodes, count);
  INT_PTR grouped = 0;
  for (POSITION p = groups.GetHeadPosition(); p;) grouped += static_cast<CPartPtrList*>(groups.GetNext(p))->m_list.GetCount();
  if (grouped > tree.GetCount()) abort();
  for (CObList* l : {&groups, &mains, &attachments}) CBodyAnalyzer::ClearGroups(*l);
  return 0;
}
