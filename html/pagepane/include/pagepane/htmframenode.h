// One frame of the control's frame tree, with its load list.
#pragma once

#include <vector>

#include "pagepane/api.h"
#include "pagepane/htmloadlist.h"

class CHtmDocument;
class CHtmFrameWnd;
class CRURUrizareCtrl;

// One frame of the control's frame tree; embedded in its frame window.
class PAGEPANE_API CHtmFrameNode {
 public:
  explicit CHtmFrameNode(CHtmFrameWnd* wnd);
  ~CHtmFrameNode();
  CHtmFrameNode(const CHtmFrameNode&) = delete;
  CHtmFrameNode& operator=(const CHtmFrameNode&) = delete;

  CRURUrizareCtrl* GetControl();
  CHtmDocument* GetDocument();
  void SumTotals(LONG* sums);
  int CountLoadsRecursive();
  void NotifyTree(int endCode);
  CHtmFrameNode* FindByName(const char* name);
  CHtmFrameNode* FindById(LONG id);
  CHtmFrameNode* FindByWindow(HWND hwnd);
  // The loader of the request id anywhere below this node, with a reference for the caller.
  CHtmLoader* FindLoader(DWORD serial);
  // Frames whose document has an address, looking through those without one.
  int CountAddressedFrames();
  CHtmFrameNode* FindAddressedAncestor();
  // Every frame below this one loads its page again (flags plus 0x10).
  void ReloadFrames();
  // Links the node under the parent frame's node; a frame id of 0 draws a new one.
  void Init(CHtmFrameWnd* frame, CHtmFrameWnd* parentFrame, LONG frameId);
  // Takes the node out of its parent's children.
  void Unlink();
  // The end of the pages of this frame and those below: parent first, children last first.
  void FinishPages();

  CHtmFrameWnd* m_pWnd;
  LONG m_nFrameId = 0;
  CHtmFrameNode* m_pParent = nullptr;
  std::vector<CHtmFrameNode*> m_children;
  CHtmLoadList m_loadList;
  char* m_pszFramesetLoad = nullptr;    // GEN heap; run as event 11 at the page's end
  char* m_pszFramesetUnload = nullptr;  // GEN heap; run as event 13 at the next reset
  LONG m_nSecurityLevel = 0;
};
