// CBodyAnalyzer: which parts of a parsed message make up the readable body (main groups, one
// per body form, a related bundle being one group), which are attachments, the form to show
// and the number of attached files. Groups are CPartPtrList of tree entries.
#pragma once

#include "mailwire/containers.h"
#include "mailwire/nodetree.h"

class CBodyAnalyzer : public CWnd {
 public:
  // The lists receive new groups they own afterwards; 0 for an empty tree.
  BOOL Analyze(CTreeList& tree, CObList& groups, CObList& mainGroups, CObList& attachGroups, CPtrArray& mainNodes,
               int& attachCount);
  static void ClearGroups(CObList& groups);
  BOOL BuildGroups(CTreeItem* top, const CObArray& nodes, CObList& groups);
  BOOL ClassifyGroups(CTreeItem* top, const CObList& groups, CObList& mainGroups, CObList& attachGroups);
  BOOL ChooseMainGroup(const CObList& mainGroups, CPtrArray& mainNodes);
  int CountAttachments(const CObList& attachGroups);
  static CNodePart* GetNodeInfo(const CTreeItem* node);
  // The steps of BuildGroups over the pending parts (newest first) and the working groups.
  static BOOL FlushSingles(CTreeItem* container, CPtrList& pending, CObList& groups);
  BOOL FlushAlternatives(CTreeItem* container, CPtrList& pending, CObList& groups);
  BOOL MergeRelated(CTreeItem* container, CPtrList& pending, CObList& groups);
  static BOOL AddPending(CTreeItem* node, CPtrList& pending);
  // 1 when top is the node or one of its ancestors, else 2.
  static int IsUnder(const CTreeItem* top, const CTreeItem* node);
  static void SortGroups(CObList& groups);
};
