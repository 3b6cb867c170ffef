// The control windows of a form page where the layout puts them, the file input with its
// picker (driven from inside its modal loop as a user would) on an HTTP form and a mail form,
// and the shortcut files a drop on the view opens.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "com/dragdrop.h"
#include "com/shelllink.h"
#include "formhelpers.h"
#include "gdi/gdi.h"
#include "pagepane/htmimage.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmview.h"
#include "pel/dialogscript.h"
#include "pel/pngread.h"
#include "user/commdlg.h"
#include "user/dragfiles.h"

namespace {

class FileInputs : public FormPage {
 protected:
  void TearDown() override {
    HtmFormStandIns::Message() = nullptr;
    HtmMailStandIns::Confirm() = nullptr;
    CHtmFormControl::EventHook() = nullptr;
    FormPage::TearDown();
  }
  // The controls of the page's first form, table cells' included.
  std::vector<CHtmFormControl*> Controls() {
    CHtmForm* form = Top().m_document.FindForm(0);
    return form ? form->m_controls : std::vector<CHtmFormControl*>{};
  }
  // The window's rectangle in the view's client coordinates.
  RECT InView(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(Top().GetViewHwnd(), &a);
    ScreenToClient(Top().GetViewHwnd(), &b);
    return {a.x, a.y, b.x, b.y};
  }
  // Where the layout put the control's block, in the view.
  RECT BlockInView(CHtmNode* node) {
    CHtmDocument& doc = Top().m_document;
    HtmBlockEntry e;
    if (!doc.m_store.ReadBlockEntry(doc.m_pLayout->NodeBlock(node), &e)) return {-1, -1, -1, -1};
    return Top().View().Painter().BlockRectToClient(e.placed);
  }
  void Paint() {
    InvalidateRect(Top().GetViewHwnd(), nullptr, TRUE);
    UpdateWindow(Top().GetViewHwnd());
    PumpFor(100);
  }
};

// The user clicks the file button (its own window's click) and types a name in the picker.
void PickThroughTheDialog(CHtmFileElement* input, const std::string& path, int button = IDOK) {
  ASSERT_TRUE(input->Window());
  const bool ran = pel::testing::DialogScript::Run({{"ファイルの選択", [&](HWND dlg) {
                                                       pel::testing::DialogScript::Type(dlg, edt1, path);
                                                       pel::testing::DialogScript::Click(dlg, button);
                                                       return true;
                                                     }}},
                                                   [&] { SendMessageA(input->Window(), BM_CLICK, 0, 0); });
  EXPECT_TRUE(ran) << "the picker opened";
}

// Every control of a form page stands where the layout left it room, shows while its place is
// in view and follows the view when it scrolls; clicks and selection changes reach the elements.
TEST_F(FileInputs, ControlWindowsStandWhereTheLayoutPutsThem) {
  NEED_NGINX();
  std::string page = "<form action=/found><p>Name: <input name=a value=taro> and <select name=s><option>one"
                     "<option selected>two</select> then <input type=checkbox name=c checked> box "
                     "<input type=radio name=r checked> radio<br><textarea name=t rows=2>area\ntext</textarea> "
                     "<input type=submit name=go value=Send> <input type=reset> <input type=file name=f> "
                     "<select name=l size=3><option>x<option>y<option>z</select></p>"
                     "<table border=1><tr><td>Cell: <input name=cell size=6 value=in></td></tr></table>";
  page += Paragraphs(6000);
  page += "<p>far: <input name=far value=end></form>";
  ASSERT_TRUE(server.Serve({{"page.html", page}}));
  ASSERT_TRUE(Load(server.Url("/page.html")));
  Paint();
  std::vector<CHtmFormControl*> controls = Controls();
  ASSERT_EQ(controls.size(), 11u);
  CHtmFormControl* far = controls.back();
  RECT client{};
  GetClientRect(Top().GetViewHwnd(), &client);
  std::vector<RECT> seen;
  for (CHtmFormControl* c : controls) {
    SCOPED_TRACE(c->GetTypeName());
    ASSERT_TRUE(c->Window()) << "placed controls have their windows";
    EXPECT_EQ(GetParent(c->Window()), Top().GetViewHwnd());
    if (c == far) {
      EXPECT_FALSE(IsWindowVisible(c->Window())) << "out of view: hidden";
      continue;
    }
    EXPECT_TRUE(IsWindowVisible(c->Window()));
    const RECT w = InView(c->Window()), b = BlockInView(c);
    EXPECT_LE(std::abs(w.left - b.left), 1);
    EXPECT_LE(std::abs(w.top - b.top), 1);
    EXPECT_NEAR(b.right - b.left, c->m_nWidth, 4) << "the line left the window's width";
    for (const RECT& other : seen) {
      RECT meet{};
      EXPECT_FALSE(IntersectRect(&meet, &w, &other)) << "controls never overlap";
    }
    seen.push_back(w);
  }
  // The words before and after a control stay clear of it: "Name:" ends left of the edit.
  EXPECT_GT(InView(controls[0]->Window()).left, 30);

  // The page as a person sees it.
  pel::testing::ScratchDir dir{"formpng"};
  const std::string png = dir / "form.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(Top().GetViewHwnd(), png));
  if (const char* keep = std::getenv("PAGEPANE_FORM_DUMP")) std::system(("cp " + png + " " + keep).c_str());
  pel::testing::Picture picture;
  ASSERT_TRUE(pel::testing::ReadPng(png, &picture));
  // The edit's white face stands where its window is, inside its sunken edge.
  const RECT edit = InView(controls[0]->Window());
  EXPECT_EQ(picture.At(edit.right - 6, (edit.top + edit.bottom) / 2), RGB(255, 255, 255));

  // A click on the submit button's window submits with the button's pair.
  host.requests.clear();
  SendMessageA(controls[5]->Window(), BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !host.requests.empty(); }));
  EXPECT_NE(host.requests[0].url.find("/found?a=taro&s=two&c=on&r=&t=area%0D%0Atext&go=Send&=&cell=in&far=end"), std::string::npos)
      << host.requests[0].url;
  // A selection change of the list box runs the change handler.
  std::vector<int> events;
  CHtmFormControl::EventHook() = [&](CHtmFormControl* c, int code, const std::string&) {
    if (c == controls[8] || c == controls[1]) events.push_back(code);
    return 1;
  };
  for (CHtmFormControl* select : {controls[8], controls[1]}) {
    SCOPED_TRACE(select->IsKindOf(HTM_KIND_SELECT) && static_cast<CHtmSelectElement*>(select)->IsList() ? "list" : "combo");
    events.clear();
    select->SetOnChange("changed()");
    SetFocus(select->Window());
    // The combo box shows its last option: the user goes up; in the list, down.
    SendMessageA(select->Window(), WM_KEYDOWN, select == controls[1] ? VK_UP : VK_DOWN, 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), 6), 1) << "onchange ran once";
  }

  // Scrolled to the end: the far field shows at its place, the first ones hide.
  Top().View().ScrollVert(7, 0);
  Paint();
  EXPECT_TRUE(IsWindowVisible(far->Window()));
  EXPECT_FALSE(IsWindowVisible(controls[0]->Window()));
  const RECT w = InView(far->Window()), b = BlockInView(far);
  EXPECT_LE(std::abs(w.top - b.top), 1);
  EXPECT_GE(w.top, 0);
  EXPECT_LT(w.top, client.bottom);
}

// An image button loads its SRC and takes WIDTH and HEIGHT in the line; a press on the picture sends
// the point that was pressed.
TEST_F(FileInputs, ImageButtonsLoadTheirPictureAtItsSizeAndSendThePoint) {
  NEED_NGINX();
  pel::testing::ScratchDir dir{"imagebutton"};
  ASSERT_EQ(std::system(("convert -size 10x10 xc:red " + (dir / "b.gif")).c_str()), 0);
  ASSERT_TRUE(server.Serve({{"b.gif", pel::testing::ReadFile(dir / "b.gif")},
                            {"i.html", "<form action=/go>Send: <input type=image name=pic src=b.gif width=40 height=30>"
                                       "</form>"},
                            {"n.html", "<img src=b.gif><form action=/go><input type=image src=b.gif></form>"}}));
  ASSERT_TRUE(Load(server.Url("/i.html")));
  Paint();
  auto images = Nodes<CHtmImageInputElement>();
  ASSERT_EQ(images.size(), 1u);
  const RECT b = BlockInView(images[0]);
  EXPECT_EQ(b.right - b.left, 40);
  EXPECT_EQ(b.bottom - b.top, 30);
  EXPECT_GT(b.left, 20) << "after the text";
  CHtmImageElement* picture = images[0]->m_pImage;
  ASSERT_TRUE(PumpUntil([&] { return picture->GetImage() && picture->GetImage()->IsReady(); }))
      << "the picture loads";
  EXPECT_EQ(server.Requests("/b.gif"), 1);
  host.requests.clear();
  const LPARAM at = MAKELPARAM(b.left + 7, b.top + 5);
  SendMessageA(Top().GetViewHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(Top().GetViewHwnd(), WM_LBUTTONUP, 0, at);
  ASSERT_TRUE(PumpUntil([&] { return !host.requests.empty(); }));
  EXPECT_EQ(host.requests[0].url, server.Url("/go?pic.x=7&pic.y=5"));
  // Without WIDTH and HEIGHT the picture's own size (known from the first page), as a plain IMG of it.
  ASSERT_TRUE(Load(server.Url("/n.html")));
  Paint();
  images = Nodes<CHtmImageInputElement>();
  auto plain = Nodes<CHtmImageElement>();
  ASSERT_EQ(images.size(), 1u);
  ASSERT_EQ(plain.size(), 1u);
  auto sizeOf = [&](CHtmNode* n) {
    const RECT r = BlockInView(n);
    return std::make_pair(r.right - r.left, r.bottom - r.top);
  };
  // (A pixel either way: the units round by where the block stands.)
  auto same = [&] {
    const auto a = sizeOf(images[0]), b = sizeOf(plain[0]);
    return std::abs(a.first - b.first) <= 1 && std::abs(a.second - b.second) <= 1 && a.first < 20;
  };
  ASSERT_TRUE(PumpUntil(same, 5000))
      << sizeOf(images[0]).first << "x" << sizeOf(images[0]).second << " against " << sizeOf(plain[0]).first << "x"
      << sizeOf(plain[0]).second;
  EXPECT_NEAR(sizeOf(images[0]).first, 10, 1);
}

// Three files: a secret the page names in VALUE, the file the user picks, one too big.
class FileForms : public FileInputs {
 protected:
  void SetUp() override {
    FileInputs::SetUp();
    secret = dir / "secret.txt";
    picked = dir / "picked.txt";
    pel::testing::WriteFile(secret, "SECRET-CONTENT");
    for (int i = 0; i < 300; ++i) pickedBytes += static_cast<char>(i & 0xFF);
    pickedBytes += "\r\n.line\r\n";
    pel::testing::WriteFile(picked, pickedBytes);
  }
  pel::testing::ScratchDir dir{"fileinput"};
  std::string secret, picked, pickedBytes;
};

// An HTTP form sends the file input's path as text, never a file's content, picked or not.
TEST_F(FileForms, HttpFormsSendThePathOnly) {
  NEED_NGINX();
  pel::testing::ScratchDir captured("capture");
  CaptureServer capture(captured.path());
  ASSERT_EQ(capture.daemon.Problem(), "");
  ASSERT_TRUE(server.Serve({{"f.html", "<form method=post enctype=multipart/form-data action=\"" + capture.Url("/p") +
                                           "\"><input type=file name=up value=\"" + secret +
                                           "\"><input type=submit></form>"}}));
  ASSERT_TRUE(Load(server.Url("/f.html")));
  auto files = Nodes<CHtmFileElement>();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_STREQ(files[0]->GetTypeName(), "file");
  EXPECT_TRUE(files[0]->IsKindOf(HTM_KIND_BUTTON));
  PickThroughTheDialog(files[0], picked, IDCANCEL);
  EXPECT_EQ(files[0]->Picked(), "") << "cancelled: nothing chosen";
  int n = 0;
  for (bool pick : {false, true}) {
    SCOPED_TRACE(pick);
    if (pick) PickThroughTheDialog(files[0], picked);
    host.requests.clear();
    Nodes<CHtmSubmitElement>()[0]->Click();
    ASSERT_TRUE(PumpUntil([&] { return !host.requests.empty(); }));
    const Request& r = host.requests[0];
    EXPECT_EQ(r.post.find("Content-Transfer-Encoding"), std::string::npos) << "nothing base64: " << r.post;
    EXPECT_EQ(r.post.find("SECRET"), std::string::npos);
    const std::string name = pick ? "picked.txt" : "secret.txt";
    EXPECT_NE(r.post.find("name=\"up\"; filename=\"" + name + "\"\r\n"), std::string::npos) << r.post;
    ASSERT_TRUE(PostAsViewer(r));
    EXPECT_EQ(RunPython(kDecoder, captured / ("req" + std::to_string(n++))), "up\t" + Hex(pick ? picked : secret) + "\n");
  }
  EXPECT_EQ(files[0]->GetScriptValue(), "picked.txt") << "the button names the picked file";
  Paint();
  EXPECT_NEAR(BlockInView(files[0]).right - BlockInView(files[0]).left, files[0]->m_nWidth, 4) << "laid out again";
  EXPECT_TRUE(IsWindowVisible(files[0]->Window()));
}

// A multipart mail form mails no content the user did not pick; a picked file goes base64,
// readable by python3's email, once the user agreed, also when a script submits.
TEST_F(FileForms, MailFormsCarryOnlyAPickedFileTheUserConfirmed) {
  NEED_NGINX();
  pel::testing::ScratchDir mails("smtpd");
  MailServer smtpd(mails.path());
  if (!smtpd.daemon.Problem().empty()) GTEST_SKIP() << smtpd.daemon.Problem() << " (package python3-aiosmtpd)";
  host.smtpPort = smtpd.port;
  RegSaveSendMailWarning(0);
  RegSaveMailAddress("taro@example.jp");
  int asked = 0;
  bool agree = true;
  HtmMailStandIns::Confirm() = [&](const std::string&) {
    ++asked;
    return agree;
  };
  ASSERT_TRUE(server.Serve({{"m.html", "<form method=post enctype=multipart/form-data action=\"mailto:a@x?subject=up\">"
                                       "<input name=note value=hello><input type=file name=up value=\"" + secret +
                                       "\"><input type=submit></form>"}}));
  ASSERT_TRUE(Load(server.Url("/m.html")));
  auto files = Nodes<CHtmFileElement>();
  ASSERT_EQ(files.size(), 1u);
  CHtmForm* form = files[0]->m_pForm;
  auto mailed = [&](int n) { return ::access((mails / ("mail-" + std::to_string(n) + ".eml")).c_str(), F_OK) == 0; };
  // Not picked: the path text only, after the confirmation.
  Nodes<CHtmSubmitElement>()[0]->Click();
  ASSERT_TRUE(PumpUntil([&] { return mailed(1); })) << pel::testing::ReadFile(mails / "server.log");
  EXPECT_EQ(asked, 1);
  const std::string first = pel::testing::ReadFile(mails / "mail-1.eml");
  EXPECT_EQ(first.find("SECRET"), std::string::npos);
  EXPECT_EQ(first.find("U0VDUkVU"), std::string::npos) << "not even base64";
  // Picked, then sent by script: declined sends nothing, agreed sends the bytes.
  PickThroughTheDialog(files[0], picked);
  EXPECT_EQ(files[0]->Picked(), picked);
  agree = false;
  ASSERT_TRUE(form->Submit(false));
  ASSERT_TRUE(PumpUntil([&] { return asked == 2; }));
  PumpFor(300);
  EXPECT_FALSE(mailed(2)) << "declined: nothing sent";
  agree = true;
  ASSERT_TRUE(form->Submit(false));
  ASSERT_TRUE(PumpUntil([&] { return mailed(2); })) << pel::testing::ReadFile(mails / "server.log");
  EXPECT_EQ(asked, 3);
  std::string out;
  ASSERT_TRUE(adtest::Tool({"/usr/bin/python3", "-c",
                            "import email,sys\nm=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
                            "for p in m.walk():\n"
                            "  if p.get_param('name', header='content-disposition') == 'up':\n"
                            "    print(p.get_filename(), p.get_content_type(), p.get_payload(decode=True).hex())\n",
                            mails / "mail-2.eml"},
                           "", &out));
  EXPECT_EQ(out, "picked.txt text/plain " + Hex(pickedBytes) + "\n") << pel::testing::ReadFile(mails / "mail-2.eml");
}

// The largest file a mail form takes is 327,680 bytes; one more is refused with a message.
TEST_F(FileForms, APickedFileOverTheLimitIsRefused) {
  CHtmDocument doc(nullptr);
  CHtmForm form;
  ASSERT_TRUE(form.SetAction("mailto:a@x", nullptr, 1, HTM_ENC_MULTIPART, &doc));
  CHtmFileElement input;
  input.SetName("up");
  form.AddElement(&input, nullptr);
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(input.Realize(parent, 100, nullptr), 1);
  EXPECT_EQ(GetWindowTextLengthA(input.Window()), 8) << "ファイル";
  std::vector<std::string> messages;
  HtmFormStandIns::Message() = [&](const char* text, const char* caption, UINT type) {
    messages.push_back(std::string(text) + "|" + caption + "|" + std::to_string(type));
  };
  for (unsigned long size : {kHtmFileInputLimit, kHtmFileInputLimit + 1}) {
    SCOPED_TRACE(size);
    messages.clear();
    const std::string path = dir / ("big" + std::to_string(size) + ".bin");
    pel::testing::WriteFile(path, std::string(size, 'x'));
    input.SetPicked(path);
    std::string query, body;
    ASSERT_TRUE(form.EncodeParam(query, body, 0));
    const bool fits = size == kHtmFileInputLimit;
    EXPECT_EQ(input.HoldsContent(), fits);
    EXPECT_EQ(body.find("eHh4eHh4") != std::string::npos, fits);
    EXPECT_EQ(messages, fits ? std::vector<std::string>{}
                             : std::vector<std::string>{"選択したファイルサイズが大きすぎます|Lookwell|" +
                                                        std::to_string(MB_ICONINFORMATION)});
  }
  form.m_controls.clear();
  DestroyWindow(parent);
}

// Shortcut files name what a drop opens: a .url profile, a .lnk shell link, a desktop entry of
// Type=Link and a symbolic link; anything else is no shortcut.
TEST_F(FileForms, ShortcutsResolveAndOpenWhenDropped) {
  const std::string target = dir / "target.html";
  pel::testing::WriteFile(target, "<p>target</p>");
  pel::com::ShellLinkFields fields;
  fields.localPath = target;
  pel::testing::WriteFile(dir / "a.lnk", pel::com::WriteShellLink(fields));
  pel::testing::WriteFile(dir / "b.URL", "[InternetShortcut]\r\nURL=http://127.0.0.1/short.html\r\n");
  pel::testing::WriteFile(dir / "c.desktop", "[Desktop Entry]\nType=Link\nName=x\nURL=http://127.0.0.1/desk.html\n");
  pel::testing::WriteFile(dir / "d.desktop", "[Desktop Entry]\nType=Application\nExec=/bin/true\nURL=http://x/\n");
  pel::testing::WriteFile(dir / "e.url", "[Other]\nURL=http://x/\n");
  pel::testing::WriteFile(dir / "f.lnk", "not a link");
  ASSERT_EQ(::symlink(target.c_str(), (dir / "g").c_str()), 0);
  struct Case {
    const char* name;
    std::string want;
  };
  for (const Case& c : {Case{"a.lnk", target}, Case{"b.URL", "http://127.0.0.1/short.html"},
                        Case{"c.desktop", "http://127.0.0.1/desk.html"}, Case{"d.desktop", ""}, Case{"e.url", ""},
                        Case{"f.lnk", ""}, Case{"g", target}, Case{"target.html", ""}, Case{"missing.url", ""}}) {
    SCOPED_TRACE(c.name);
    std::string url = "stale";
    EXPECT_EQ(HtmResolveShortcut(nullptr, (dir / c.name).c_str(), url), c.want.empty() ? 0 : 1);
    EXPECT_EQ(url, c.want);
  }
  // Dropped on the view: the first file only; a shell link opens its target's file address.
  HWND view = Top().GetViewHwnd();
  IDropTarget* drop = pel::ole::DropTargetOf(view);
  ASSERT_TRUE(drop);
  for (const Case& c : {Case{"a.lnk", "target.html"}, Case{"c.desktop", "http://127.0.0.1/desk.html"}}) {
    SCOPED_TRACE(c.name);
    host.requests.clear();
    const std::string first = dir / c.name, second = dir / "b.URL";
    const char* names[] = {first.c_str(), second.c_str()};
    IDataObject* data = nullptr;
    ASSERT_EQ(pel::ole::CreateFileDataObject(names, 2, &data), S_OK);
    DWORD effect = DROPEFFECT_COPY;
    drop->DragEnter(data, MK_LBUTTON, POINTL{5, 5}, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    drop->Drop(data, 0, POINTL{5, 5}, &effect);
    data->Release();
    ASSERT_EQ(host.requests.size(), 1u);
    const std::string& url = host.requests[0].url;
    EXPECT_NE(url.find(c.want), std::string::npos) << url;
    if (std::string(c.name) == "a.lnk") {
      EXPECT_EQ(url.rfind("file:", 0), 0u) << url;
    }
  }
  drop->Release();
}

}  // namespace
