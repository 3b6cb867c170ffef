// Element and table operations on pages from nginx: a table's readiness through its cells (and
// the layout's wait for it), the element mark with its state words, the area object, and image
// elements that share another's image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loadhelpers.h"
#include "pagepane/htmimagemap.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmtable.h"

namespace {

// A node that is ready only when told, counting how often it is asked.
class LateNode : public CHtmPlainNode {
 public:
  LateNode() : CHtmPlainNode(HTM_KIND_SPACE) {}
  int IsReady() override {
    ++asked;
    return ready;
  }
  int ready = 1, asked = 0;
};

// Links a node behind the last child of a cell's content, as a later part of the parse would.
void AppendToCell(CHtmCellContent* content, CHtmNode* node) {
  if (content->m_pLastChild) content->m_pLastChild->m_pNext = node;
  else content->m_pFirstChild = node;
  content->m_pLastChild = node;
}

// Unlinks the test's nodes again before the page frees its own.
void Unlink(CHtmCellContent* content, CHtmNode* before) {
  CHtmNode* n = content->m_pFirstChild;
  if (n == before) {
    content->m_pFirstChild = content->m_pLastChild = nullptr;
    content->m_pReadyFrom = nullptr;
    return;
  }
  while (n && n->m_pNext != before) n = n->m_pNext;
  if (n) n->m_pNext = nullptr;
  content->m_pLastChild = n;
  content->m_pReadyFrom = nullptr;
}

// A 1 x 1 GIF.
const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                       "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02" "D\x01\x00;",
                       43);

class ElementOps : public Loading {
 protected:
  template <class T>
  std::vector<T*> All() {
    std::vector<T*> out;
    for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
      if (auto* t = dynamic_cast<T*>(n)) out.push_back(t);
    return out;
  }
};

TEST_F(ElementOps, ATableIsReadyWhenEveryCellIs) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"t.html",
                             "<html><body><table border=1><tr><td colspan=2>top<tr><td>a<td>"
                             "<table><tr><td>inner one<td>inner two</table></table><p>after</body></html>"}}));
  ASSERT_TRUE(Load(server.Url("/t.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  const std::vector<CHtmTable*> tables = All<CHtmTable>();
  ASSERT_EQ(tables.size(), 1u);
  CHtmTable* outer = tables[0];
  CHtmTableCell* holder = outer->GetCell(1, 1);
  ASSERT_TRUE(holder && holder->content);
  CHtmTable* inner = nullptr;
  for (CHtmNode* n = holder->content->m_pFirstChild; n; n = n->m_pNext)
    if (auto* t = dynamic_cast<CHtmTable*>(n)) inner = t;
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(outer->IsReady(), 1) << "a parsed page is ready throughout";
  // The spanning cell fills two slots and is one cell at its origin.
  EXPECT_EQ(outer->GetCell(0, 0), outer->GetCell(0, 1));

  // A node still waiting in the inner table's second cell holds both tables back.
  CHtmCellContent* second = inner->GetCell(0, 1)->content.get();
  LateNode early, late;
  late.ready = 0;
  AppendToCell(second, &early);
  AppendToCell(second, &late);
  EXPECT_EQ(inner->IsReady(), 0);
  EXPECT_EQ(outer->IsReady(), 0);
  const int earlyAsked = early.asked;
  EXPECT_EQ(earlyAsked, 1) << "the test resumes at the node that stopped it";
  EXPECT_EQ(late.asked, 2);

  // The layout waits at the table until it is ready.
  CHtmBlockStore store;
  ASSERT_TRUE(store.Open());
  ASSERT_NE(store.CreateRootBlock(), kHtmNone);
  ASSERT_TRUE(store.SelectBlock(store.Root()));
  CHtmLayout layout(store);
  CHtmPlainNode lead(HTM_KIND_SPACE);
  lead.m_pNext = outer;
  EXPECT_EQ(layout.LayoutRange(&lead, outer, false), 0);
  EXPECT_EQ(layout.PausedAt(), outer);
  late.ready = 1;
  layout.Resume(false);
  EXPECT_EQ(layout.PausedAt(), nullptr);
  EXPECT_EQ(outer->IsReady(), 1);
  EXPECT_EQ(early.asked, earlyAsked) << "a node found ready is not asked again";
  lead.m_pNext = nullptr;
  Unlink(second, &early);
}

TEST_F(ElementOps, MarkFlagAndStateWords) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"m.html", "<html><body>text<img src=i.gif width=4 height=4>more</body></html>"}}));
  ASSERT_TRUE(Load(server.Url("/m.html")));
  std::vector<CHtmElement*> elements = All<CHtmElement>();
  ASSERT_GE(elements.size(), 2u);
  for (CHtmElement* e : elements) {
    SCOPED_TRACE(e->m_nKind);
    ASSERT_EQ(e->GetFlagWord(), 0u);
    EXPECT_EQ(e->ClearMarkFlag(), 0) << "nothing to clear";
    e->m_dwFlagWord = 0x1;  // other bits of the word stay as they are
    EXPECT_EQ(e->SetMarkFlag(), 1);
    EXPECT_EQ(e->GetFlagWord(), 0x9u);
    EXPECT_EQ(e->m_dwStateWords[0], 1u);
    EXPECT_EQ(e->SetMarkFlag(), 0) << "the state word is taken";
    EXPECT_EQ(e->ClearMarkFlag(), 1);
    EXPECT_EQ(e->GetFlagWord(), 0x1u);
    EXPECT_EQ(e->m_dwStateWords[0], 0u);
    // A second state word in use refuses the mark; without the mark clearing leaves the words.
    e->m_dwStateWords[1] = 5;
    EXPECT_EQ(e->SetMarkFlag(), 0);
    EXPECT_EQ(e->GetFlagWord(), 0x1u);
    e->m_dwStateWords[0] = 3;
    EXPECT_EQ(e->ClearMarkFlag(), 0);
    EXPECT_EQ(e->m_dwStateWords[0], 3u);
    e->m_dwFlagWord = 0;
    e->m_dwStateWords[0] = e->m_dwStateWords[1] = 0;
  }
}

TEST_F(ElementOps, TheAreaObjectIsMadeOnFirstUse) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"a.html", "<html><body><img src=i.gif usemap=\"#m\" width=9 height=9>"
                                       "<map name=m><area coords=\"0,0,4,4\" href=x.html></map></body></html>"}}));
  ASSERT_TRUE(Load(server.Url("/a.html")));
  std::vector<CHtmImageElement*> images = All<CHtmImageElement>();
  ASSERT_EQ(images.size(), 1u);
  CHtmImageElement* image = images[0];
  EXPECT_EQ(image->MapArea(), nullptr);
  CHtmMapArea* area = image->GetMapArea();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(image->GetMapArea(), area);
  EXPECT_EQ(area->LinkIndex(), -1);
  EXPECT_EQ(area->ObjectId(), 0u);
  area->SetLinkIndex(0);
  area->SetObjectId(230);
  EXPECT_EQ(image->MapArea()->LinkIndex(), 0);
  EXPECT_EQ(image->MapArea()->ObjectId(), 230u);
  area->SetLinkIndex(-7);
  EXPECT_EQ(area->LinkIndex(), -1) << "no negative index but none";
}

TEST_F(ElementOps, SharedImagesAndKnownSizes) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"s.html", "<html><body><img src=a.gif width=20 height=10><img src=b.gif width=20>"
                                       "<img src=c.gif height=5><img src=d.gif></body></html>"},
                            {"a.gif", kGif}}));
  ASSERT_TRUE(Load(server.Url("/s.html")));
  std::vector<CHtmImageElement*> images = All<CHtmImageElement>();
  ASSERT_EQ(images.size(), 4u);
  const bool known[] = {true, false, false, false};
  for (size_t i = 0; i < images.size(); ++i) EXPECT_EQ(images[i]->SizeKnown(), known[i]) << i;

  CHtmImageElement* page = images[0];
  CHtmLink* link = page->GetSourceLink();
  ASSERT_NE(link, nullptr);
  const std::string url = link->GetFullURL();
  EXPECT_EQ(page->AttachSharedImage(images[1]->GetSourceLink(), 1), 0) << "it has an image of its own";
  EXPECT_EQ(page->GetSharedImage(), nullptr);
  {
    CHtmImageElement shared;
    shared.m_pDocument = &Top().m_document;
    EXPECT_EQ(shared.AttachSharedImage(nullptr, 1), 0);
    ASSERT_EQ(shared.AttachSharedImage(link, 7), 1);
    EXPECT_EQ(shared.AttachSharedImage(images[1]->GetSourceLink(), 8), 0) << "one shared image";
    ASSERT_NE(shared.GetSharedImage(), nullptr);
    EXPECT_EQ(shared.GetSharedImage()->value, 7u);
    EXPECT_EQ(shared.GetSourceLink(), link);
    // The shared image keeps its address.
    EXPECT_EQ(shared.SetSource(server.Url("/b.gif").c_str()), 0);
    EXPECT_EQ(std::string(link->GetFullURL()), url);
    // It loads the page's picture: the same cache record.
    CHtmImageReference* ref = shared.LoadImage(page->m_dwWindowKey, nullptr, nullptr, 0);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->image, page->GetImage());
    // A copy of the element shares it too.
    CHtmImageElement copy(&shared);
    EXPECT_EQ(copy.GetSourceLink(), link);
    EXPECT_EQ(copy.GetSharedImage()->value, 7u);
  }
  // The counted references are given back: the page's own link still answers.
  EXPECT_EQ(std::string(page->GetSourceLink()->GetFullURL()), url);
  EXPECT_EQ(page->SetSource(server.Url("/b.gif").c_str()), 1) << "an image of its own changes";
}

}  // namespace
