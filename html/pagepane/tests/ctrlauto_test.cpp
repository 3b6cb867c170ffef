// The control as an automation host drives it: members found by name, DrawData from nginx and
// the events the host's sink hears, stopping and aborting, and the type library's description.
#include <gtest/gtest.h>

#include "com/dispatch.h"
#include "com/runtime.h"
#include "com/typelib.h"
#include "accessdesk/accstring.h"
#include "dispatchsink.h"
#include "loadhelpers.h"
#include "pagepane/drawdatacall.h"
#include "pagepane/htmrequest.h"
#include "pagepane/htmctrlauto.h"
#include "pagepane/htmview.h"

namespace {

// The host's event sink: records each event by name, answers the container commands.
class Sink : public TestDispatchSink {
 public:
  // Runs for each event the control fires and returns S_OK for all of them. Events without a case
  // below leave no entry in the list, so a test that compares the whole list sees only the
  // recorded kinds.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    // Arguments arrive last first.
    auto arg = [&](UINT i) -> VARIANT& { return p->rgvarg[p->cArgs - 1 - i]; };
    // With five arguments, as in a draw request, arg(0) reads rgvarg[4] and arg(4) reads
    // rgvarg[0], so the cases below can use the declared order.
    switch (id) {
      case kHtmEvViewChanged:
        events.push_back("view");
        break;
      case kHtmEvDrawFinish:
        events.push_back("finish " + std::to_string(arg(0).lVal));
        break;
      case kHtmEvExecContainerCmd:
        events.push_back("exec " + std::to_string(arg(0).lVal));
        *arg(3).plVal = 0;
        break;
      // Answered with no through the pointer and not recorded, so these questions never show up in
      // the event lists the tests compare.
      case kHtmEvCanExecContainerCmd:
        *arg(3).pboolVal = VARIANT_FALSE;
        break;
      case kHtmEvDrawRequest: {
        std::string body;
        VARIANT& a = arg(2);
        // Only a one-dimensional byte array with at least one element is read. Anything else
        // leaves the body empty and is written as [] in the entry.
        if (a.vt == (VT_ARRAY | VT_UI1) && SafeArrayGetDim(a.parray) == 1 && a.parray->rgsabound[0].cElements) {
          void* data = nullptr;
          // The access locks the array, so the bytes are copied out before the matching unaccess.
          SafeArrayAccessData(a.parray, &data);
          body.assign(static_cast<const char*>(data), a.parray->rgsabound[0].cElements);
          SafeArrayUnaccessData(a.parray);
        }
        // The entry reads url, method, body in brackets, target and frame id, for example "request
        // <url> 1 [q=%82%A0] _blank -1" for a posted form.
        events.push_back("request " + pel::com::Cp932FromBstr(arg(0).bstrVal) + " " + std::to_string(arg(1).lVal) +
                         " [" + body + "] " + pel::com::Cp932FromBstr(arg(3).bstrVal) + " " +
                         std::to_string(arg(4).lVal));
        break;
      }
      default:
        break;
    }
    return S_OK;
  }
  std::vector<std::string> events;
};

// Each test gets its own control and a sink that is a plain member, not a heap object. The control
// therefore has to let go of the sink before the fixture is destroyed, which the teardown does and
// checks.
class Automation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenControl(*ctl));
    cookie = ctl->Advise(&sink);
    // Looked up once here and kept for Draw, which then calls by number.
    ASSERT_EQ(pel::com::DispatchIdOf(ctl, u"DrawData", &drawData), S_OK);
  }
  void TearDown() override {
    // The sink is disconnected while the control is still alive, since the cookie means something
    // only to that control. The count of 1 afterwards shows that no connection still holds the
    // sink.
    ctl->Unadvise(cookie);
    ctl->Release();
    EXPECT_EQ(sink.refs, 1u);
    SetSilentMode(FALSE);
  }
  // DrawData(url, 0, empty, target, id, 0, "", 0, 0, "", 0) by DISPID.
  bool Draw(const std::string& url, const char* target = "", LONG id = 0) {
    // A failed call is reported but does not end the test. The result is true only for a VT_BOOL
    // that is not zero, and the comparison is with zero because VARIANT_TRUE is -1.
    pel::com::Variant result;
    EXPECT_EQ(CallDrawData(ctl, drawData, url, target, id, &result), S_OK);
    return result.vt == VT_BOOL && result.boolVal != 0;
  }
  // For methods without arguments. A failed lookup leaves only this helper, so the calling test
  // goes on after it.
  void Call(const char16_t* name) {
    DISPID id = 0;
    ASSERT_EQ(pel::com::DispatchIdOf(ctl, name, &id), S_OK);
    EXPECT_EQ(pel::com::InvokeByDispid(ctl, id, DISPATCH_METHOD, nullptr, 0, nullptr), S_OK);
  }
  // Entries are compared whole, so "finish 0" does not count a finish with another code.
  int Count(const std::string& e) { return static_cast<int>(std::count(sink.events.begin(), sink.events.end(), e)); }

  CHtmControlAuto* ctl = new CHtmControlAuto;
  Sink sink;
  DWORD cookie = 0;
  DISPID drawData = 0;
};

TEST_F(Automation, DrawDataByNameGivesOneViewChangeThenOneFinish) {
  // This check needs no page, so it stands before the server is asked for.
  EXPECT_EQ(drawData, 21);
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<title>P</title><p>Hello</p>\r\n"}, {"slow/long.html", Paragraphs(96 * 1024)}}));
  ASSERT_TRUE(Draw(server.Url("/p.html")));
  ASSERT_TRUE(PumpUntil([&] { return Count("finish 0") > 0; }));
  // The wait above ends at the first finish. This extra time lets a second view change or finish
  // arrive, which the comparison of the whole list would then show.
  PumpFor(100);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"exec 1000", "view", "finish 0"}));
  DISPID url = 0;
  ASSERT_EQ(pel::com::DispatchIdOf(ctl, u"url", &url), S_OK) << "names are found without case";
  pel::com::Variant value;
  ASSERT_EQ(pel::com::InvokeByDispid(ctl, url, DISPATCH_PROPERTYGET, nullptr, 0, &value), S_OK);
  ASSERT_EQ(value.vt, VT_BSTR);
  EXPECT_EQ(pel::com::Cp932FromBstr(value.bstrVal), server.Url("/p.html"));

  // Stopped at once: both events with 0, once; a second stop gives nothing.
  sink.events.clear();
  // No messages are pumped between the draw and the stop, so the load is still under way when it
  // is stopped.
  ASSERT_TRUE(Draw(server.Url("/slow/long.html")));
  Call(u"StopDrawData");
  EXPECT_EQ(sink.events, (std::vector<std::string>{"exec 1000", "view", "finish 0"}));
  Call(u"StopDrawData");
  // Time for late events of the stopped load. Both counts must still be 1 afterwards.
  PumpFor(300);
  EXPECT_EQ(Count("view"), 1);
  EXPECT_EQ(Count("finish 0"), 1);
  EXPECT_EQ(ctl->Control().GetTopFrame()->m_node.CountLoadsRecursive(), 0);

  // Aborted once for the control's life.
  sink.events.clear();
  ASSERT_TRUE(Draw(server.Url("/slow/long.html")));
  Call(u"AbortDrawData");
  EXPECT_EQ(Count("view") + Count("finish 0"), 2);
  sink.events.clear();
  // The one abort is used up, so this load runs on to its own finish, which is waited for below.
  ASSERT_TRUE(Draw(server.Url("/p.html")));
  Call(u"AbortDrawData");
  EXPECT_EQ(Count("view") + Count("finish 0"), 0) << "the second abort does nothing";
  ASSERT_TRUE(PumpUntil([&] { return Count("finish 0") > 0; }));
  EXPECT_EQ(Count("view"), 1);
}

TEST_F(Automation, BrowserCommandsOverThePageLinks) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<a href=\"a.html\">a</a> <a href=\"b.html\">b</a>\r\n"}}));
  ASSERT_TRUE(Draw(server.Url("/p.html")));
  ASSERT_TRUE(PumpUntil([&] { return Count("finish 0") > 0; }));
  CAccString url;
  url = "untouched";
  // The handle stands for the address of url, so that a command taking a LONG can write into the
  // string. It has to be dropped while the string still exists.
  const LONG handle = HtmLiveHandle(&url);
  // The rows run in order over the same string, so a command that writes nothing must leave the
  // text of the row before. With two links on the page, 4000 gives 2, and 4003 with index 1 writes
  // b.html. Indexes 2 and -1 are out of range, so they give 0 and b.html stays.
  struct Case {
    int32_t command, arg1;
    int32_t result;
    const char* url;
  } cases[] = {{4000, 0, 2, "untouched"}, {4003, 1, 1, "/b.html"}, {4003, 2, 0, "/b.html"},
               {4003, -1, 0, "/b.html"},  {4003, 0, 1, "/a.html"}, {103, 0, 1, "/a.html"},
               {9999, 0, 0, "/a.html"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ctl->ExecBrowserCmd(c.command, c.arg1, handle), c.result) << c.command << " " << c.arg1;
    // A value starting with a slash is a path on the test server and gets its full address.
    // "untouched" is compared as it stands.
    const std::string want = c.url[0] == '/' ? server.Url(c.url) : c.url;
    EXPECT_EQ(std::string(static_cast<const char*>(url)), want) << c.command << " " << c.arg1;
  }
  HtmDropHandle(handle);
  // A form the page sends reaches the sink with its body as a byte array, a link with none.
  sink.events.clear();
  CHtmFrameWnd* top = ctl->Control().GetTopFrame();
  HtmLinkRequest form;
  form.url = server.Url("/form");
  form.method = 1;
  form.post = "q=%82%A0";
  // The new-window target is reported with frame id -1, while the link's _top carries the id of
  // the root frame.
  form.target = "_blank";
  EXPECT_EQ(HandleLinkRequest(top, form), 1);
  EXPECT_EQ(HandleLinkRequest(top, HtmRequestOfLink(top->m_document.m_anchorLinks[0])), 1);
  const std::string topId = std::to_string(top->m_node.m_nFrameId);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"request " + server.Url("/form") + " 1 [q=%82%A0] _blank -1",
                                                   "request " + server.Url("/a.html") + " 0 [] _top " + topId}));
  EXPECT_EQ(ctl->ExecBrowserCmd(4003, 0, handle), 1) << "a dropped handle is no address";
  EXPECT_TRUE(ctl->CanExecBrowserCmd(4003, 0, 0));
  EXPECT_FALSE(ctl->CanExecBrowserCmd(9999, 0, 0));
  EXPECT_TRUE(ctl->CanExecBrowserCmd(5004, 0, 0)) << "no script mode bit is set";
  EXPECT_FALSE(ctl->CanExecBrowserCmd(5004, 1, 0));
  // The availability the host asks for is the view's: the loaded page has text to select;
  // nothing is selected, nothing was searched, and the root frame shows the current page.
  EXPECT_TRUE(ctl->CanExecBrowserCmd(102, 0, 0));
  EXPECT_FALSE(ctl->CanExecBrowserCmd(200, 0, 0));
  EXPECT_FALSE(ctl->CanExecBrowserCmd(207, 0, 0));
  EXPECT_FALSE(ctl->CanExecBrowserCmd(1000, 0, 0));
  // The same command 200 was refused a few lines above. Only the selection has changed since.
  top->View().SelectAll();
  EXPECT_TRUE(ctl->CanExecBrowserCmd(200, 0, 0)) << "a selection can be copied";
  // Command 1001 goes on to the host as its 351.
  sink.events.clear();
  EXPECT_EQ(ctl->ExecBrowserCmd(1001, 0, 0), 0);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"exec 351"}));
  // The host's answer to CanExecContainerCmd is read back whole; unanswered means allowed,
  // except for the mail server.
  EXPECT_EQ(ctl->Control().QueryContainerCmd(300), 0) << "this host says no";
  // A second control on a host of its own, apart from the sink that answers no. An allowed command
  // comes back as its own number, 300 for 300, and a refused one as 0.
  RecordingHost silent;
  CRURUrizareCtrl bare(&silent);
  EXPECT_EQ(bare.QueryContainerCmd(300), 300);
  EXPECT_EQ(bare.QueryContainerCmd(1007), 0);
}

TEST_F(Automation, CleanupViewEndsTheLoadAndLeavesTheControlAborted) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"slow/long.html", Paragraphs(96 * 1024)}}));
  ASSERT_TRUE(Draw(server.Url("/slow/long.html")));
  // Called in the middle of a load, it ends that load as a stop does, with one view change and one
  // finish.
  EXPECT_TRUE(ctl->CleanupView());
  EXPECT_EQ(ctl->Control().GetTopFrame()->m_node.CountLoadsRecursive(), 0);
  EXPECT_EQ(Count("view"), 1);
  EXPECT_EQ(Count("finish 0"), 1);
  sink.events.clear();
  // The clean-up has already used the control's single abort, so the abort leaves this load
  // running. The stop is not limited in that way and still ends it.
  ASSERT_TRUE(Draw(server.Url("/slow/long.html")));
  Call(u"AbortDrawData");
  EXPECT_EQ(Count("finish 0"), 0) << "aborted for good by the clean-up";
  Call(u"StopDrawData");
  EXPECT_EQ(Count("finish 0"), 1);
  // A script dialog: the host hears 1100 with 1 when it opens, 0 when it closes.
  sink.events.clear();
  EXPECT_EQ(ctl->Control().SetModalState(FALSE), 1);
  EXPECT_EQ(ctl->Control().SetModalState(TRUE), 1);
  // The sink writes down the command number without its argument, so opening and closing give
  // equal entries.
  EXPECT_EQ(sink.events, (std::vector<std::string>{"exec 1100", "exec 1100"}));
}

TEST_F(Automation, TargetIdMinusOneLoadsTheRootFrame) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<p>root</p>\r\n"}}));
  CHtmFrameWnd* top = ctl->Control().GetTopFrame();
  // Ids set by hand make the two frames distinguishable: 7 is the root and 8 the side frame.
  top->m_node.m_nFrameId = 7;
  // A child of the root frame that lives on the stack, so it is gone before the teardown releases
  // the control.
  CHtmFrameWnd side(&ctl->Control(), top);
  side.m_node.m_nFrameId = 8;
  side.SetTargetName("side");
  // The name points to the side frame and the id -1 to the root. The id wins: 7 is noted as the
  // target and the side frame's address stays empty.
  ASSERT_TRUE(Draw(server.Url("/p.html"), "side", -1));
  EXPECT_EQ(ctl->Control().m_nTargetFrameId, 7);
  ASSERT_TRUE(PumpUntil([&] { return Count("finish 0") > 0; }));
  EXPECT_EQ(top->m_strURL, server.Url("/p.html"));
  EXPECT_EQ(side.m_strURL, "");
  // An unknown id loads into the root frame too.
  sink.events.clear();
  ASSERT_TRUE(Draw(server.Url("/p.html"), "", 99));
  // For an id that no frame has, 0 is noted, not the root's 7, though the page still loads there.
  EXPECT_EQ(ctl->Control().m_nTargetFrameId, 0);
  ASSERT_TRUE(PumpUntil([&] { return Count("finish 0") > 0; }));
}

TEST_F(Automation, MembersAndEventsOfTheTypeLibrary) {
  ITypeLib* lib = nullptr;
  ASSERT_EQ(pel::com::TypeLibFromDescription(&HtmControlTypeLibrary(), &lib), S_OK);
  struct Iface {
    const GUID* iid;
    UINT functions;
    const char16_t* name;
    MEMBERID id;
  } ifaces[] = {{&DIID__DRURUrizare, 30, u"DrawData", 21}, {&DIID__DRURUrizareEvents, 12, u"DrawRequest", 8}};
  for (const Iface& f : ifaces) {
    ITypeInfo* info = nullptr;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(*f.iid, &info), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    // Functions and variables are added up, so the total holds whichever of the two a member is
    // described as.
    EXPECT_EQ(attr->cFuncs + attr->cVars, f.functions);
    // The attributes belong to the type info and are given back before it is released.
    info->ReleaseTypeAttr(attr);
    // GetIDsOfNames takes pointers to writable text, so the constant name is copied first.
    std::u16string name = f.name;
    LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(name.data())};
    MEMBERID id = 0;
    EXPECT_EQ(info->GetIDsOfNames(names, 1, &id), S_OK);
    EXPECT_EQ(id, f.id);
    info->Release();
  }
  lib->Release();
  // Every member of the library is one of the object's, with the same DISPID.
  for (const auto& m : std::span(HtmControlTypeLibrary().interfaces[0].members,
                                 HtmControlTypeLibrary().interfaces[0].memberCount)) {
    // The name comes from the library and the lookup goes through the object, so a library member
    // that the object lacks or numbers differently fails here.
    DISPID id = 0;
    EXPECT_EQ(pel::com::DispatchIdOf(ctl, m.name, &id), S_OK);
    EXPECT_EQ(id, m.id);
  }
  // Params takes anything and does nothing.
  DISPID params = 0;
  ASSERT_EQ(pel::com::DispatchIdOf(ctl, u"Params", &params), S_OK);
  pel::com::Variant odd[3];
  odd[0].vt = VT_R8;
  EXPECT_EQ(pel::com::InvokeByDispid(ctl, params, DISPATCH_METHOD, odd, 3, nullptr), S_OK);
}

// The module registered with regsvr, as a container finds the control: by its ProgID, then late
// bound through the registered type library.
TEST(AutomationRegistration, RegsvrRegistersTheLibraryAndTheProgId) {
  const std::string module = pel::testing::BinPath("libpagepane.so");
  // Registration is done by a separate program and outlasts this test, which is why the last step
  // unregisters the module again. Without it neither the ProgID nor the library below could be
  // found.
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", module}), 0);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(u"PL.HtmlBrowserCtrl.1"), &clsid), S_OK);
  EXPECT_TRUE(clsid == CLSID_RURUrizare);
  IDispatch* d = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
  DISPID id = 0;
  EXPECT_EQ(pel::com::DispatchIdOf(d, u"drawdata", &id), S_OK);
  EXPECT_EQ(id, 21);
  pel::com::Variant menu;
  // Read by its number 15 without a name lookup, as an early bound caller would do.
  ASSERT_EQ(pel::com::InvokeByDispid(d, 15, DISPATCH_PROPERTYGET, nullptr, 0, &menu), S_OK);
  EXPECT_EQ(menu.vt, VT_BOOL);
  EXPECT_NE(menu.boolVal, 0) << "the context menu starts on";
  d->Release();

  ITypeLib* lib = nullptr;
  // Asks for version 1.0 of the library with the US English locale, 0x409.
  ASSERT_EQ(LoadRegTypeLib(LIBID_RURURIZARELib, 1, 0, 0x409, &lib), S_OK);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(DIID__DRURUrizareEvents, &info), S_OK);
  std::u16string name = u"ExecContainerCmd";
  LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(name.data())};
  MEMBERID member = 0;
  EXPECT_EQ(info->GetIDsOfNames(names, 1, &member), S_OK);
  EXPECT_EQ(member, 10);
  info->Release();
  lib->Release();
  // Comes after the object, the type info and the library are released, since no COM pointer may
  // be used past this call.
  CoUninitialize();
  EXPECT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/u", "/s", module}), 0);
}

}  // namespace
