// FTP and gopher access on the HTTP loader's thread, and the pages they generate.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "accessdesk/accessdesk.h"

// FALSE only when the URL cannot be split or the connection cannot be opened (the error fields
// then say why); TRUE when the access has had its data and end, or its failure.
BOOL LoadFtpURL(const char* host, int port, CAccessObject* access);
BOOL LoadGopherURL(const char* host, int port, CAccessObject* access);
BOOL LoadFtpLibrary();
void UnloadFtpLibrary();
BOOL RetrieveFtpFile(int control, const char* host, CAccessObject* access, char* reply, char* data, BOOL active);
// A text put into a generated page as text: &, <, > and " as character references.
std::string PageText(std::string_view text);
// A LIST text as folder and file entries (DOS and UNIX forms; other lines are skipped).
void ParseFtpListing(const char* text, size_t length, std::vector<ListingEntry>& folders,
                     std::vector<ListingEntry>& files);
void BuildFtpListingPage(const char* message, const char* listing, const char* host, const char* path,
                         CAccString& page);
// Display texts, hosts and selectors are put in as text (escaped).
void BuildGopherMenuPage(const char* menu, int length, CAccString& page);
// The modal-prompt guard around every dialog and message box of the access manager.
void EnterAccessPanel();
void LeaveAccessPanel();
// Answers the login-failed dialog in place of a user when set (IDYES to try again).
void SetFtpLoginFailedRunner(int (*runner)(const char* message));
// The dialog, modeless, for looking at; its buttons destroy it.
HWND CreateFtpLoginFailedDialog(const char* message, HWND owner);
