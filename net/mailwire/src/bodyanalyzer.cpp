#include "mailwire/bodyanalyzer.h"

#include <algorithm>
#include <vector>

namespace {

CString Media(const CTreeItem* node) {
  const CNodePart* part = CBodyAnalyzer::GetNodeInfo(node);
  return part ? part->mediaType : CString();
}

bool Lower(const CString& s, const char* what) { return s.CompareNoCase(what) == 0; }

CPartPtrList* CopyGroup(const CPartPtrList* from) {
  CPartPtrList* g = new CPartPtrList;
  for (POSITION p = from->m_list.GetHeadPosition(); p;) g->m_list.AddTail(from->m_list.GetNext(p));
  return g;
}

CTreeItem* FirstOf(const CPartPtrList* g) {
  return g->m_list.IsEmpty() ? nullptr : static_cast<CTreeItem*>(g->m_list.GetHead());
}

}  // namespace

CNodePart* CBodyAnalyzer::GetNodeInfo(const CTreeItem* node) {
  if (!node || !node->payload || !node->payload->IsKindOf(RUNTIME_CLASS(CNodePart))) return nullptr;
  return static_cast<CNodePart*>(node->payload);
}

int CBodyAnalyzer::IsUnder(const CTreeItem* top, const CTreeItem* node) {
  for (const CTreeItem* n = node; n; n = n->parent)
    if (n == top) return 1;
  return 2;
}

void CBodyAnalyzer::ClearGroups(CObList& groups) {
  for (POSITION p = groups.GetHeadPosition(); p;) delete groups.GetNext(p);
  groups.RemoveAll();
}

void CBodyAnalyzer::SortGroups(CObList& groups) {
  std::vector<CObject*> all;
  for (POSITION p = groups.GetHeadPosition(); p;) all.push_back(groups.GetNext(p));
  auto serial = [](CObject* g) {
    CTreeItem* first = FirstOf(static_cast<CPartPtrList*>(g));
    return first ? first->serial : -1;
  };
  std::stable_sort(all.begin(), all.end(), [&](CObject* a, CObject* b) { return serial(a) < serial(b); });
  groups.RemoveAll();
  for (CObject* g : all) groups.AddTail(g);
}

BOOL CBodyAnalyzer::FlushSingles(CTreeItem*, CPtrList& pending, CObList& groups) {
  for (POSITION p = pending.GetHeadPosition(); p;) {
    CPartPtrList* g = new CPartPtrList;
    g->m_list.AddTail(pending.GetNext(p));
    groups.AddHead(g);
  }
  pending.RemoveAll();
  return TRUE;
}

BOOL CBodyAnalyzer::FlushAlternatives(CTreeItem* container, CPtrList& pending, CObList& groups) {
  return FlushSingles(container, pending, groups);
}

BOOL CBodyAnalyzer::MergeRelated(CTreeItem* container, CPtrList& pending, CObList& groups) {
  for (POSITION p = pending.GetHeadPosition(); p;) {
    POSITION at = p;
    CTreeItem* q = static_cast<CTreeItem*>(pending.GetNext(p));
    if (IsUnder(container, q) != 1) continue;
    bool joined = false;
    for (POSITION gp = groups.GetHeadPosition(); gp;) {
      CPartPtrList* g = static_cast<CPartPtrList*>(groups.GetNext(gp));
      CTreeItem* first = FirstOf(g);
      if (!first || IsUnder(container, first) != 1) continue;
      if (q->next == first) g->m_list.AddHead(q);
      else g->m_list.AddTail(q);
      joined = true;
    }
    if (!joined) {
      CPartPtrList* g = new CPartPtrList;
      g->m_list.AddTail(q);
      groups.AddHead(g);
    }
    pending.RemoveAt(at);
  }
  return TRUE;
}

BOOL CBodyAnalyzer::AddPending(CTreeItem* node, CPtrList& pending) {
  const CNodePart* part = GetNodeInfo(node);
  if (part && part->nodeAttr != 1 && part->nodeType != 3) pending.AddHead(node);
  return TRUE;
}

BOOL CBodyAnalyzer::BuildGroups(CTreeItem* top, const CObArray& nodes, CObList& groups) {
  (void)top;
  CPtrList pending;
  CObList working;
  for (INT_PTR i = 0; i < nodes.GetSize(); ++i) {
    CTreeItem* node = static_cast<CTreeItem*>(nodes[i]);
    CString media = Media(node);
    if (Lower(media, "multipart/alternative")) FlushAlternatives(node, pending, working);
    else if (Lower(media, "multipart/related")) MergeRelated(node, pending, working);
    else if (media.Find("multipart") >= 0) FlushSingles(node, pending, working);
    else AddPending(node, pending);
  }
  FlushSingles(nullptr, pending, working);
  if (working.IsEmpty() && nodes.GetSize() > 0) {
    CPartPtrList* g = new CPartPtrList;
    g->m_list.AddTail(nodes[0]);
    working.AddTail(g);
  }
  for (POSITION p = working.GetHeadPosition(); p;) groups.AddHead(CopyGroup(static_cast<CPartPtrList*>(working.GetNext(p))));
  ClearGroups(working);
  SortGroups(groups);
  return TRUE;
}

BOOL CBodyAnalyzer::ClassifyGroups(CTreeItem* top, const CObList& groups, CObList& mainGroups, CObList& attachGroups) {
  CTreeItem* body = top;
  while (body) {
    CString media = Media(body);
    bool container = !Lower(media, "multipart/alternative") && !Lower(media, "multipart/related") &&
                     (media.Find("multipart") >= 0 || Lower(media, "message/rfc822"));
    if (!container || !body->firstChild) break;
    body = body->firstChild;
  }
  for (POSITION p = groups.GetHeadPosition(); p;) {
    const CPartPtrList* g = static_cast<const CPartPtrList*>(groups.GetNext(p));
    CTreeItem* first = FirstOf(g);
    bool main = first && body && IsUnder(body, first) == 1;
    for (POSITION q = g->m_list.GetHeadPosition(); q;)
      if (CNodePart* part = GetNodeInfo(static_cast<CTreeItem*>(g->m_list.GetNext(q)))) part->nodeKind = main ? 1 : 2;
    (main ? mainGroups : attachGroups).AddTail(CopyGroup(g));
  }
  for (POSITION p = mainGroups.GetHeadPosition(); p;) {
    const CPartPtrList* g = static_cast<const CPartPtrList*>(mainGroups.GetNext(p));
    for (POSITION q = g->m_list.GetHeadPosition(); q;) {
      const CNodePart* part = GetNodeInfo(static_cast<CTreeItem*>(g->m_list.GetNext(q)));
      if (part && part->itemCount >= 2) attachGroups.AddHead(CopyGroup(g));
    }
  }
  return TRUE;
}

BOOL CBodyAnalyzer::ChooseMainGroup(const CObList& mainGroups, CPtrArray& mainNodes) {
  mainNodes.RemoveAll();
  const CPartPtrList *html = nullptr, *plain = nullptr, *first = nullptr;
  for (POSITION p = mainGroups.GetHeadPosition(); p;) {
    const CPartPtrList* g = static_cast<const CPartPtrList*>(mainGroups.GetNext(p));
    if (!first) first = g;
    const CNodePart* part = GetNodeInfo(FirstOf(g));
    CString type = part ? part->contentType.SpanExcluding(";\r") : CString();
    type.Trim();
    if (!html && (Lower(type, "text/htm") || Lower(type, "text/html"))) html = g;
    if (Lower(type, "text/plain")) plain = g;
  }
  const CPartPtrList* chosen = html ? html : plain ? plain : first;
  if (chosen)
    for (POSITION p = chosen->m_list.GetHeadPosition(); p;) mainNodes.Add(chosen->m_list.GetNext(p));
  return TRUE;
}

int CBodyAnalyzer::CountAttachments(const CObList& attachGroups) {
  int count = 0;
  for (POSITION p = attachGroups.GetHeadPosition(); p;) {
    const CPartPtrList* g = static_cast<const CPartPtrList*>(attachGroups.GetNext(p));
    for (POSITION q = g->m_list.GetHeadPosition(); q;) {
      const CNodePart* part = GetNodeInfo(static_cast<CTreeItem*>(g->m_list.GetNext(q)));
      if (!part) continue;
      if (part->nodeKind == 2) count += part->itemCount;
      else if (part->nodeKind == 1 && part->itemCount) count += part->itemCount - 1;
    }
  }
  return count;
}

BOOL CBodyAnalyzer::Analyze(CTreeList& tree, CObList& groups, CObList& mainGroups, CObList& attachGroups,
                            CPtrArray& mainNodes, int& attachCount) {
  ClearGroups(groups);
  ClearGroups(mainGroups);
  ClearGroups(attachGroups);
  mainNodes.RemoveAll();
  attachCount = 0;
  CTreeItem* top = tree.GetFirstRoot();
  if (!top) return FALSE;
  CObArray nodes;
  CTreeList::CollectPostOrder(top, nodes);
  BuildGroups(top, nodes, groups);
  ClassifyGroups(top, groups, mainGroups, attachGroups);
  ChooseMainGroup(mainGroups, mainNodes);
  attachCount = CountAttachments(attachGroups);
  return TRUE;
}
