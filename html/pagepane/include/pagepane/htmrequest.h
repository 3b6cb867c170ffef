// What the frame does with a link, area or form request: target names against the frame tree,
// the dispatcher that hands navigations to the host, and mail forms.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pagepane/api.h"
#include "win32/windows.h"

class CAccStringArray;
class CHtmFrameNode;
class CHtmFrameWnd;
class CHtmDocument;
class CHtmImageElement;
class CHtmLink;
class CHtmNode;

// Request flags: a form submission, and the bit that reaches the host as 0x200.
constexpr DWORD kHtmRequestForm = 0x40000000u;
constexpr DWORD kHtmRequestExtra = 0x80000000u;

struct PAGEPANE_API HtmLinkRequest {
  std::string url;
  std::string target;
  int method = 0;  // 1: POST
  DWORD flags = 0;
  std::vector<std::string> headers;  // name, value, name, value, ...
  std::string post;
};

// The frame id a target name stands for from the node: its own for "", "_self" and
// "_current", the topmost node's for "_top", the parent's (its own at the top) for "_parent",
// -1 for "_blank", 0 for any other name. Names are compared exactly.
PAGEPANE_API LONG ResolveTargetName(CHtmFrameNode* node, const char* name);
// The frame a request's target name reaches from the current one; the current one when none.
PAGEPANE_API CHtmFrameWnd* HtmFindTargetFrame(CHtmFrameWnd* current, const char* name);
// The request as the frame's window thread carries it out: 1 when it went to the host as a
// DrawRequest, 0 otherwise (a mail form, a script address, a jump inside the shown page, none).
PAGEPANE_API int HandleLinkRequest(CHtmFrameWnd* frame, const HtmLinkRequest& request);
// The link of a server-side image map clicked at the point: the link's address with "?x,y".
PAGEPANE_API std::string HtmServerMapURL(const char* url, LONG x, LONG y);
// Hands a node's request (its link, area or form) to its document's window thread; the handle
// it was posted with, 0 when it could not be.
PAGEPANE_API DWORD HtmPostRequest(CHtmDocument* document, CHtmNode* node);
// An image element clicked at the point (image coordinates): a server-side map (ISMAP) asks for
// its link with the point as the query; with a link the request goes to the window thread. 1
// when there was a link.
PAGEPANE_API int ActivateImageAt(CHtmImageElement* image, POINT point);
// A link's request as the window thread gets it (GET, its own target).
PAGEPANE_API HtmLinkRequest HtmRequestOfLink(CHtmLink* link);

// ---- mail forms
// The recipients and the header lines of a mailto: address (the scheme is cut off the text).
// Query items become "name: value" lines before the To line; control bytes are taken out of
// names, values and addresses so that nothing a page writes starts a line of its own.
PAGEPANE_API void ParseMailtoURL(std::string& url, CAccStringArray& recipients, std::string& headers);
// The query items of a mailto: address as header pairs (cleaned as above), and its subject.
PAGEPANE_API void HtmMailtoParts(const char* url, std::vector<std::string>& recipients,
                                 std::vector<std::string>& pairs, std::string* subject);
// The whole mail text the request describes: the header lines, an empty line, the form data.
PAGEPANE_API std::string HtmMailText(const HtmLinkRequest& request);
// Sends a POST mailto: form of the frame (after the user's confirmation); 0.
PAGEPANE_API int SendMailForm(CHtmFrameWnd* frame, const HtmLinkRequest& request);
// The text shown for a result of the access manager's mail sending; *box when it is a message
// box rather than the status text.
PAGEPANE_API const char* HtmMailResultText(int result, bool* box);

// Where the mail form asks the user and reports (tests answer and listen here).
struct PAGEPANE_API HtmMailStandIns {
  // The confirmation the control asks itself when the access manager's warning would not:
  // true to send. Unset: a message box.
  static std::function<bool(const std::string& recipients)>& Confirm();
  // A failure's message box. Unset: a message box.
  static std::function<void(const char* text)>& Report();
};

// Objects whose address a command passes to the host travel as handles of this table.
PAGEPANE_API LONG HtmLiveHandle(void* object);
PAGEPANE_API void* HtmLiveObject(LONG handle);
PAGEPANE_API void HtmDropHandle(LONG handle);
// The host-name buffer of container command 1007.
struct HtmServerNameBuffer {
  char text[260];
};
