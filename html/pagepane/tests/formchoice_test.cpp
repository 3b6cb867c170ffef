// The choice controls, hidden fields, text areas and selects of pages nginx serves: their
// windows, keys, resets, saved state and what they submit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "loadhelpers.h"
#include "pel/testing.h"
#include "tools.h"
#include "pagepane/htmform.h"
#include "pagepane/htmformctrl.h"
#include "user/controls.h"
#include "user/dialogs.h"

namespace {

// Fixture for these tests: its helpers read the page currently loaded in Top(), so a test calls
// them after Load and fetches its nodes again after loading another page.
class Choices : public Loading {
 protected:
  template <class T>
  std::vector<T*> Nodes() {
    return NodesOf<T>(Top());
  }
  // Returns only the query half of EncodeParam, which is where these GET forms put their pairs;
  // tests of POST forms call EncodeParam themselves to get the body. The check is an EXPECT
  // because a gtest ASSERT cannot be used in a function that returns a value.
  std::string Query(CHtmForm* form) {
    std::string query, body;
    EXPECT_TRUE(form->EncodeParam(query, body, 0));
    return query;
  }
  // Gives one flag per button in the order passed in, so a single comparison covers the whole set:
  // {0, 0, 1, 0} means the third is on and the others are off.
  std::vector<int> Checked(const std::vector<CHtmRadioElement*>& radios) {
    std::vector<int> on;
    for (auto* r : radios) on.push_back(r->GetChecked() ? 1 : 0);
    return on;
  }
};

TEST_F(Choices, RadioGroupsKeysAndReset) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"r.html", "<form action=/x><input type=radio name=r value=1 checked>"
                                       "<input type=radio name=r value=2><input type=radio name=r value=3 checked>"
                                       "<input type=radio name=e></form>"}}));
  ASSERT_TRUE(Load(server.Url("/r.html")));
  auto radios = Nodes<CHtmRadioElement>();
  ASSERT_EQ(radios.size(), 4u);
  EXPECT_STREQ(radios[0]->GetTypeName(), "radio");
  EXPECT_TRUE(radios[0]->IsKindOf(HTM_KIND_CHECKBOX));
  EXPECT_EQ(Checked(radios), (std::vector<int>{0, 0, 1, 0})) << "the last CHECKED stays";
  CHtmForm* form = radios[0]->m_pForm;
  // Encoding already works here, before any control has a window; the e button is unchecked and
  // adds no pair.
  EXPECT_EQ(Query(form), "r=3");
  HWND view = Top().GetViewHwnd();
  // Realize has to come first, since the focus and key steps below are sent to each button's own
  // window.
  for (auto* r : radios) ASSERT_EQ(r->Realize(view, 100, nullptr), 1);
  EXPECT_EQ(radios[0]->m_nWidth, 16);
  EXPECT_EQ(radios[0]->m_nHeight, 16);

  // Arrows move only the focus, wrapping in the group; Space selects.
  SetFocus(radios[2]->Window());
  // From the third r button the next one is the first r button, not radios[3], which follows it in
  // the page but has the name e.
  SendMessageA(radios[2]->Window(), WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(GetFocus(), radios[0]->Window()) << "the walk wraps in the group";
  SendMessageA(radios[0]->Window(), WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(GetFocus(), radios[2]->Window());
  SendMessageA(radios[2]->Window(), WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(GetFocus(), radios[1]->Window());
  EXPECT_EQ(Checked(radios), (std::vector<int>{0, 0, 1, 0})) << "the selection does not follow the focus";
  std::vector<int> events;
  // The hook is shared by all controls and captures a local vector by reference, so it must be
  // cleared before this test ends. A code from any other control is stored negated, so the
  // expected {4} proves the sender as well as the event.
  CHtmFormControl::EventHook() = [&](CHtmFormControl* c, int code, const std::string&) {
    events.push_back(c == radios[1] ? code : -code);
    return 1;
  };
  radios[1]->SetOnClick("c()");
  SendMessageA(radios[1]->Window(), WM_KEYDOWN, VK_SPACE, 0);
  CHtmFormControl::EventHook() = nullptr;
  EXPECT_EQ(Checked(radios), (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(events, (std::vector<int>{4})) << "Space runs the button's click handler";

  // A press released outside the button chooses nothing.
  SendMessageA(radios[0]->Window(), WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
  // The button is 16 pixels wide, so x = 200 lies well outside it; the pair of messages at (2, 2)
  // below is the same press with its release inside.
  SendMessageA(radios[0]->Window(), WM_LBUTTONUP, 0, MAKELPARAM(200, 2));
  EXPECT_EQ(Checked(radios), (std::vector<int>{0, 1, 0, 0}));
  SendMessageA(radios[0]->Window(), WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
  SendMessageA(radios[0]->Window(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(Checked(radios), (std::vector<int>{1, 0, 0, 0}));
  radios[0]->SetChecked(false);
  EXPECT_TRUE(radios[0]->GetChecked()) << "a radio button is not unchecked by itself";

  // The e button is a group of its own, so clicking it leaves r=1 chosen and both names are
  // submitted.
  radios[3]->Click();
  EXPECT_EQ(Query(form), "r=1&e=") << "no VALUE: the name with an empty value";
  form->Reset(true);
  EXPECT_EQ(Checked(radios), (std::vector<int>{0, 0, 1, 0})) << "reset: the default again, e unchecked";

  // Saved state: the pair whose value is the button's own selects it.
  Top().m_document.RestoreFormValues("r=2");
  // The reset had put the choice back on value 3, so this shows the restored pair moving it to the
  // second button.
  EXPECT_EQ(Checked(radios), (std::vector<int>{0, 1, 0, 0}));
}

TEST_F(Choices, CheckBoxesHiddenFieldsAndTextAreas) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"c.html", "<form action=/x><input type=checkbox name=a checked>"
                                       "<input type=checkbox name=b value=B>"
                                       "<input type=hidden name=h value=\"k e\">"
                                       "<textarea name=t>one\ntwo\r\nthree</textarea>"
                                       "<textarea name=w wrap=virtual cols=10 rows=3></textarea>"
                                       "<textarea name=o wrap=odd></textarea></form>"}}));
  ASSERT_TRUE(Load(server.Url("/c.html")));
  auto boxes = Nodes<CHtmCheckBoxElement>();
  auto hidden = Nodes<CHtmHiddenElement>();
  auto areas = Nodes<CHtmTextAreaElement>();
  ASSERT_EQ(boxes.size(), 2u);
  ASSERT_EQ(hidden.size(), 1u);
  ASSERT_EQ(areas.size(), 3u);
  CHtmForm* form = boxes[0]->m_pForm;
  // Box a has no VALUE and sends "on", while the unchecked b sends nothing. The text
  // "one\ntwo\r\nthree" gets a CR before its lone LF but its existing CR LF is not doubled, and
  // the empty areas w and o still send their names.
  EXPECT_EQ(Query(form), "a=on&h=k+e&t=one%0D%0Atwo%0D%0Athree&w=&o=") << "a lone LF becomes CR LF";
  EXPECT_STREQ(boxes[1]->GetPrintText(), "off");
  HWND view = Top().GetViewHwnd();
  // The casts give the braced list one element type, the common base class. The hidden field is
  // left out because it gets no window, as checked further down.
  for (CHtmFormControl* c : {static_cast<CHtmFormControl*>(boxes[0]), static_cast<CHtmFormControl*>(boxes[1]),
                             static_cast<CHtmFormControl*>(areas[0]), static_cast<CHtmFormControl*>(areas[1]),
                             static_cast<CHtmFormControl*>(areas[2])})
    ASSERT_EQ(c->Realize(view, 100, nullptr), 1) << c->GetTypeName();
  // The two clicks swap the boxes: b goes on and sends its VALUE, a goes off and drops out of the
  // query.
  boxes[1]->Click();
  boxes[0]->Click();
  hidden[0]->SetValue("changed");
  hidden[0]->SetScriptValue("changed");
  // The text is put straight into the control's window, so finding t=typed in the query shows that
  // a realized area submits what its window holds.
  SetWindowTextA(areas[0]->Window(), "typed");
  EXPECT_EQ(Query(form), "b=B&h=k+e&t=typed&w=&o=") << "script cannot change a hidden value";
  EXPECT_EQ(hidden[0]->PrepareControl(0, 1001), 0) << "a hidden field takes no room";
  EXPECT_EQ(hidden[0]->Window(), nullptr);

  // Sizes: 20 columns, one row, a horizontal scroll bar unless the lines wrap.
  const DWORD plain = GetWindowLongA(areas[2]->Window(), GWL_STYLE);
  EXPECT_EQ(plain & WS_HSCROLL, static_cast<DWORD>(WS_HSCROLL)) << "an unknown WRAP keeps the scroll bar";
  EXPECT_EQ(GetWindowLongA(areas[1]->Window(), GWL_STYLE) & WS_HSCROLL, 0);
  // Works the height of one text row back out of the one-row area by taking off two borders, 2
  // pixels and the scroll bar. With a border of 1, a bar of 16 and a height of 33, the row is 33 -
  // 2 - 2 - 16 = 13, and the three-row area without a bar must be 39 + 2 + 2 = 43.
  const int line = areas[2]->m_nHeight - 2 * GetSystemMetrics(SM_CYBORDER) - 2 - GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_GT(line, 0);
  EXPECT_EQ(areas[1]->m_nHeight, 3 * line + 2 * GetSystemMetrics(SM_CYBORDER) + 2) << "three rows, no bar";
  EXPECT_GT(areas[2]->m_nWidth, areas[1]->m_nWidth) << "20 columns against 10";

  form->Reset(true);
  // This equals the query taken before any change, so the reset has undone both clicks and the
  // typed text, even though the controls now have windows.
  EXPECT_EQ(Query(form), "a=on&h=k+e&t=one%0D%0Atwo%0D%0Athree&w=&o=");
  EXPECT_STREQ(areas[0]->GetPrintText(), "one\r\ntwo\r\nthree");

  // A pair that is not the box's own unchecks it and is left for the next control.
  Top().m_document.RestoreFormValues("b=B&t=back");
  EXPECT_FALSE(boxes[0]->GetChecked());
  EXPECT_TRUE(boxes[1]->GetChecked());
  EXPECT_EQ(Query(form), "b=B&h=k+e&t=back&w=&o=");
}

TEST_F(Choices, SelectsAsComboAndListBoxes) {
  NEED_NGINX();
  std::string twenty = "<select name=n>";
  // The options have no end tags; each one ends where the next OPTION or the closing SELECT
  // begins.
  for (int i = 0; i < 20; ++i) twenty += "<option>o" + std::to_string(i);
  twenty += "</select>";
  ASSERT_TRUE(server.Serve({{"s.html", "<form action=/x>" + twenty +
                                           "<select name=two><option value=1>one<option selected>b<option selected>c</select>"
                                           "<select name=m multiple size=1><option value=a>A<option value=b>B"
                                           "<option value=c selected>C</select>"
                                           "<select name=l size=2><option>x<option>y</select>"
                                           "<select name=none></select></form>"}}));
  ASSERT_TRUE(Load(server.Url("/s.html")));
  auto selects = Nodes<CHtmSelectElement>();
  ASSERT_EQ(selects.size(), 5u);
  CHtmForm* form = selects[0]->m_pForm;
  // With nothing SELECTED the combo box n falls back to its first option, and in "two" the later
  // of the two flags wins. The list box l has no selected row and sends nothing, whereas the empty
  // combo box still sends its name.
  EXPECT_EQ(Query(form), "n=o0&two=c&m=c&none=");
  EXPECT_FALSE(selects[0]->IsList());
  EXPECT_TRUE(selects[2]->IsList()) << "SIZE=1 with MULTIPLE";
  EXPECT_TRUE(selects[3]->IsList()) << "SIZE=2";
  EXPECT_STREQ(selects[2]->GetTypeName(), "select-multiple");
  // The type name goes with being a list box: this select has no MULTIPLE attribute.
  EXPECT_STREQ(selects[3]->GetTypeName(), "select-multiple");
  HWND view = Top().GetViewHwnd();
  for (auto* s : selects) ASSERT_EQ(s->Realize(view, 100, nullptr), 1);
  // The drop-down is capped at 15 rows, and the select without options below still counts one.
  EXPECT_EQ(selects[0]->m_nVisibleRows, 15) << "twenty options drop down fifteen rows";
  EXPECT_EQ(selects[4]->m_nVisibleRows, 1);
  LONG box[2] = {0, 0};
  selects[0]->GetBoxSize(box);
  // A line of the page makes room for the closed combo box only, not for the list that drops down
  // from it.
  EXPECT_EQ(box[1], selects[0]->m_nClosedHeight) << "the line holds the closed box";
  EXPECT_GT(selects[0]->m_nHeight, 15 * 1);
  EXPECT_EQ(SendMessageA(selects[1]->Window(), CB_GETCURSEL, 0, 0), 2) << "the last SELECTED shows";

  // One pair a selected row, in row order; none when nothing is.
  SendMessageA(selects[2]->Window(), LB_SETSEL, TRUE, 0);
  SendMessageA(selects[2]->Window(), LB_SETSEL, TRUE, 2);
  // LB_SETCURSEL works on single-selection list boxes and LB_SETSEL on multiple-selection ones, so
  // l takes this message in spite of its type name.
  SendMessageA(selects[3]->Window(), LB_SETCURSEL, 1, 0);
  SendMessageA(selects[0]->Window(), CB_SETCURSEL, 7, 0);
  // Rows 0 and 2 of m give two pairs with the same name. Options without a VALUE, such as y and
  // o7, submit their text.
  EXPECT_EQ(Query(form), "n=o7&two=c&m=a&m=c&l=y&none=");
  // A row index of -1 applies LB_SETSEL to every row, so this clears the whole list.
  SendMessageA(selects[2]->Window(), LB_SETSEL, FALSE, -1);
  EXPECT_EQ(Query(form), "n=o7&two=c&l=y&none=");
  EXPECT_STREQ(selects[3]->GetPrintText(), "y\r\n");

  form->Reset(true);
  // Loading and resetting differ when two options are SELECTED: after the load row 2 showed, after
  // the reset it is row 1. Clearing the later flag leaves b as the only default.
  EXPECT_EQ(SendMessageA(selects[1]->Window(), CB_GETCURSEL, 0, 0), 1) << "reset: the first SELECTED";
  EXPECT_FALSE(selects[1]->m_options[2].defaultSelected) << "the later flag is cleared";
  EXPECT_EQ(Query(form), "n=o0&two=b&m=c&none=");

  // Saved state names option texts, not values.
  Top().m_document.RestoreFormValues("n=o3&two=one");
  // The pair two=one matches the text of the first option, which then submits its VALUE, 1. The
  // list m has no saved pair and keeps its selection.
  EXPECT_EQ(Query(form), "n=o3&two=1&m=c&none=");
  Top().m_document.RestoreFormValues("n=o4&two=1");
  // Here "1" is the option's value and not its text, so nothing matches and the choice made by the
  // previous restore stays.
  EXPECT_EQ(Query(form), "n=o4&two=1&m=c&none=") << "a value that is no option text chooses nothing";
}

// Every option shows whole in its box, measured in the control's own font: a combo box's field
// (the layer draws its text from 3 + 2 pixels in and ends it a pixel before the 16-pixel arrow
// that stands 2 in from the right), a list box's rows beside its bar.
TEST_F(Choices, SelectBoxesAreWideEnoughForTheirWidestOption) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"w.html", "<form action=/x>"
                                       "<select name=a><option>one<option>two</select>"
                                       "<select name=b><option>i<option>WWWWWWWW</select>"
                                       "<select name=c><option>日本語の選択肢<option>x</select>"
                                       "<select name=d size=3><option>MMMMMMMMMM<option>ii<option>w<option>v</select>"
                                       "<select name=e></select></form>"}}));
  ASSERT_TRUE(Load(server.Url("/w.html")));
  auto selects = Nodes<CHtmSelectElement>();
  ASSERT_EQ(selects.size(), 5u);
  HWND view = Top().GetViewHwnd();
  HDC dc = GetDC(view);
  for (auto* s : selects) {
    ASSERT_EQ(s->Realize(view, 100, nullptr), 1);
    // A select without a font of its own is measured in the stock GUI font. The previous font is
    // put back into the DC after each measurement, so none of the controls' fonts stays selected
    // when the DC is released.
    HGDIOBJ old =
        SelectObject(dc, s->m_font.font ? static_cast<HGDIOBJ>(s->m_font.font.get()) : GetStockObject(DEFAULT_GUI_FONT));
    int widest = 0;
    for (const auto& o : s->m_options) {
      SIZE size{};
      // The ANSI call takes a length in bytes, which is what size() gives, also for the Japanese
      // option whose characters take more than one byte.
      ASSERT_TRUE(GetTextExtentPoint32A(dc, o.text.c_str(), static_cast<int>(o.text.size()), &size));
      widest = std::max<int>(widest, size.cx);
    }
    SelectObject(dc, old);
    RECT client{};
    GetClientRect(s->Window(), &client);
    // A list box loses 2 pixels on each side. A combo box loses 3 + 2 on the left and 16 + 2 + 1
    // on the right, so a client width of 100 leaves 96 for a list row and 76 for a combo field.
    const int room = s->IsList() ? client.right - 2 - 2 : client.right - 5 - 19;
    // Names the select by its first option in a failure message, since all five run through the
    // same checks.
    SCOPED_TRACE(s->m_options.empty() ? std::string("no options") : s->m_options[0].text);
    EXPECT_GE(room, widest) << "box " << s->m_nWidth;
    LONG box[2] = {0, 0};
    s->GetBoxSize(box);
    EXPECT_EQ(box[0], s->m_nWidth) << "the line holds the box as wide as its window";
  }
  ReleaseDC(view, dc);
  EXPECT_GT(selects[4]->m_nWidth, selects[0]->m_nWidth) << "no options: twenty characters";
}

// Tab in a text area walks the form and types nothing; leaving it runs the change event only
// when its text changed, the blur event always.
TEST_F(Choices, TextAreaFocusTabAndChange) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"t.html", "<form action=/x><textarea name=t>x</textarea>"
                                       "<select name=s><option>a</select></form>"}}));
  ASSERT_TRUE(Load(server.Url("/t.html")));
  auto areas = Nodes<CHtmTextAreaElement>();
  auto selects = Nodes<CHtmSelectElement>();
  ASSERT_EQ(areas.size(), 1u);
  ASSERT_EQ(selects.size(), 1u);
  HWND view = Top().GetViewHwnd();
  ASSERT_EQ(areas[0]->Realize(view, 100, nullptr), 1);
  // The select needs its window too, because Tab is expected to move the focus there.
  ASSERT_EQ(selects[0]->Realize(view, 100, nullptr), 1);
  std::vector<int> events;
  // Records the codes of all controls without telling them apart, so the exact lists below also
  // show that the select raised no event when it took the focus.
  CHtmFormControl::EventHook() = [&](CHtmFormControl*, int code, const std::string&) {
    events.push_back(code);
    return 1;
  };
  areas[0]->SetOnChange("c()");
  areas[0]->SetOnBlur("b()");
  SetFocus(areas[0]->Window());
  // Tab is sent as a character message straight to the area's window, the message that would
  // otherwise insert a tab into the text.
  SendMessageA(areas[0]->Window(), WM_CHAR, VK_TAB, 0);
  EXPECT_EQ(GetFocus(), selects[0]->Window());
  EXPECT_STREQ(areas[0]->GetPrintText(), "x") << "no tab typed";
  EXPECT_EQ(events, (std::vector<int>{3})) << "unchanged: blur only";
  events.clear();
  SetFocus(areas[0]->Window());
  // The text is replaced after the area has the focus again, so the change falls between entering
  // and leaving it.
  SetWindowTextA(areas[0]->Window(), "y");
  SendMessageA(areas[0]->Window(), WM_CHAR, VK_TAB, 0);
  CHtmFormControl::EventHook() = nullptr;
  EXPECT_EQ(events, (std::vector<int>{6, 3})) << "changed: change, then blur";
  EXPECT_EQ(GetFocus(), selects[0]->Window());
}

// The pairs python3 reads from a body: urlencoded, or multipart with its boundary; values as hex.
std::string PythonPairs(const std::string& body, const std::string& boundary) {
  pel::testing::ScratchDir dir("choicepy");
  // The body goes through a file that python opens in binary mode, so its CR LF pairs and
  // non-ASCII bytes reach the parser unaltered.
  pel::testing::WriteFile(dir / "body", body);
  // The email parser needs a header to know the boundary, so the script puts a Content-Type line
  // before the multipart body. Latin-1 maps each byte to one character and back, which keeps the
  // urlencoded values byte for byte.
  pel::testing::WriteFile(dir / "s.py", R"(import sys, email, urllib.parse
raw = open(sys.argv[1], 'rb').read()
if len(sys.argv) > 2:
    m = email.message_from_bytes(b'Content-Type: multipart/form-data; boundary="' + sys.argv[2].encode() + b'"\r\n\r\n' + raw)
    pairs = [(p.get_param('name', header='content-disposition'), p.get_payload(decode=True)) for p in m.get_payload()]
else:
    pairs = [(k, v.encode('latin-1')) for k, v in urllib.parse.parse_qsl(raw.decode('ascii'), keep_blank_values=True, encoding='latin-1')]
print(' '.join(k + '=' + v.hex() for k, v in pairs))
)");
  std::vector<std::string> argv{"/usr/bin/python3", dir / "s.py", dir / "body"};
  // The number of arguments picks the parser: with an empty boundary nothing is added and the
  // script reads the body as urlencoded.
  if (!boundary.empty()) argv.push_back(boundary);
  std::string out;
  // A failed run returns text that cannot match a list of pairs, so the caller's comparison fails
  // and shows what python printed.
  if (!adtest::Tool(argv, "", &out)) return "(python3 failed) " + out;
  return out;
}

// A MULTIPLE list gives one pair a selected row and a text area its CR LF lines, as python3
// reads the bodies; a Shift-JIS value comes back as its bytes.
TEST_F(Choices, ListsAndTextAreasAsPythonReadsThem) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"u.html", "<form method=post action=/x><select name=m multiple>"
                                       "<option selected>a b<option>no<option selected value=\"日本\">c</select>"
                                       "<textarea name=t>l1\nl2</textarea></form>"},
                            {"p.html", "<form method=post enctype=multipart/form-data action=/x><select name=m multiple>"
                                       "<option selected>a b<option>no<option selected value=\"日本\">c</select>"
                                       "<textarea name=t>l1\nl2</textarea></form>"}}));
  // Written as escapes so that the expected Shift-JIS bytes do not depend on the encoding of this
  // source file.
  const std::string sjis = "\x93\xfa\x96\x7b";  // 日本
  std::string hex;
  // The bytes must be unsigned: a negative char would be sign-extended and 0x93 would print as
  // ffffff93 instead of 93. The buffer holds two digits and the terminating NUL.
  for (unsigned char c : sjis) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  // The first option has no VALUE and sends its text, "a b" = 61 20 62; the unselected one is
  // missing. In t the LF between l1 and l2 has become 0d0a, and the final newline comes from
  // python's print.
  const std::string expected = "m=612062 m=" + hex + " t=6c310d0a6c32\n";
  for (const char* page : {"/u.html", "/p.html"}) {
    ASSERT_TRUE(Load(server.Url(page)));
    auto selects = Nodes<CHtmSelectElement>();
    ASSERT_EQ(selects.size(), 1u);
    CHtmForm* form = selects[0]->m_pForm;
    std::string query, body;
    ASSERT_TRUE(form->EncodeParam(query, body, 0));
    // The boundary is read from the form only after EncodeParam has built the body; for the
    // urlencoded page an empty string is passed instead.
    EXPECT_EQ(PythonPairs(body, form->m_nEncoding == HTM_ENC_MULTIPART ? form->m_strBoundary : ""), expected)
        << page << "\n" << body;
  }
}

// Check boxes and radio buttons take their boxes in the lines: two hundred of them wrap.
TEST_F(Choices, ChoiceControlsTakeRoomInTheLines) {
  NEED_NGINX();
  // Both pages start with the same x, so the height of that text cancels out and the difference is
  // due to the controls.
  std::string many = "<form action=/x>x";
  for (int i = 0; i < 100; ++i) many += "<input type=checkbox name=c><input type=radio name=r>";
  many += "</form>";
  ASSERT_TRUE(server.Serve({{"many.html", many}, {"few.html", "<form action=/x>x</form>"}}));
  ASSERT_TRUE(Load(server.Url("/few.html")));
  PumpFor(200);
  const int few = Top().Painter()->ToDevice(Top().m_document.m_store.GetContentSize().cy);
  ASSERT_TRUE(Load(server.Url("/many.html")));
  PumpFor(200);
  const int lots = Top().Painter()->ToDevice(Top().m_document.m_store.GetContentSize().cy);
  // 200 boxes of 13 pixels make 2600, and 2600 / 640 is just over 4 lines. One line is already in
  // the height of the short page, which leaves a growth of at least three lines, 39 pixels.
  EXPECT_GE(lots - few, 3 * 13) << "200 boxes of 13 pixels in 640: at least four lines";
}

// The controls on a page, drawn: FORMCHOICE_DUMP names a folder for the picture.
TEST_F(Choices, FormPageDrawn) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"d.html", "<form action=/x><input type=radio name=r checked><input type=radio name=r>"
                                       "<input type=checkbox name=c checked><input type=checkbox name=d>"
                                       "<textarea name=t rows=3>text\nlines</textarea>"
                                       "<select name=s><option>two<option>one</select>"
                                       "<select name=m multiple><option>a<option selected>b<option>c</select>"
                                       "</form>"}}));
  ASSERT_TRUE(Load(server.Url("/d.html")));
  HWND view = Top().GetViewHwnd();
  int x = 4;
  std::vector<CHtmFormControl*> controls;
  // The walk keeps document order, which the fixed indexes below rely on: 0 is the checked radio
  // button and 3 the unchecked check box.
  for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
    if (auto* c = dynamic_cast<CHtmFormControl*>(n)) controls.push_back(c);
  ASSERT_EQ(controls.size(), 7u);
  for (CHtmFormControl* c : controls) {
    ASSERT_EQ(c->Realize(view, 100, nullptr), 1);
    // The controls are placed by hand in one row, 6 pixels apart and 8 from the top, instead of
    // where the page layout would put them.
    c->MoveControl({x, 8}, TRUE);
    c->ShowControl();
    x += c->m_nWidth + 6;
  }
  // Messages are pumped so that the controls have painted before their pixels are read.
  PumpFor(200);
  HDC dc = GetDC(controls[0]->Window());
  ASSERT_TRUE(dc);
  // The checked radio has its dot; the empty box is white inside.
  EXPECT_EQ(GetPixel(dc, 7, 7) & 0xFFFFFF, 0u);
  ReleaseDC(controls[0]->Window(), dc);
  dc = GetDC(controls[3]->Window());
  EXPECT_EQ(GetPixel(dc, 6, 6) & 0xFFFFFF, 0xFFFFFFu);
  ReleaseDC(controls[3]->Window(), dc);
  const char* dir = std::getenv("FORMCHOICE_DUMP");
  // Without the variable the test ends here, with its pixel checks already done; the rest only
  // writes the picture.
  if (!dir) return;
  RECT r;
  GetWindowRect(view, &r);
  const int w = r.right - r.left, h = 120;
  const std::string ppm = std::string(dir) + "/form.ppm";
  FILE* f = std::fopen(ppm.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  // The window DC covers the whole window including its frame, which matches the width taken from
  // GetWindowRect.
  HDC screen = GetWindowDC(view);
  for (int y = 0; y < h; ++y)
    for (int px = 0; px < w; ++px) {
      const COLORREF v = GetPixel(screen, px, y);
      // A COLORREF keeps red in its lowest byte, so the parts are taken out one by one and written
      // in the R, G, B order that a binary PPM expects.
      const unsigned char rgb[3] = {GetRValue(v), GetGValue(v), GetBValue(v)};
      std::fwrite(rgb, 1, 3, f);
    }
  ReleaseDC(view, screen);
  // Closing the file flushes its buffer, so it has to happen before convert reads the picture.
  std::fclose(f);
  const std::string command = "convert " + ppm + " " + std::string(dir) + "/form.png";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
