// The access manager's dial-up binding: phoneline is loaded by name the first time a dial-up
// function is needed, and every network access asks ConnectDialupIfNeeded before it connects.
#pragma once

#include "accessdesk/accstring.h"
#include "win32/types.h"

ACCESSDESK_API BOOL LoadDialup();
ACCESSDESK_API int SetLogin();
// 0 connected; 1, -2 and others from the dial-up library; 3 library not available; -1 a null buffer.
ACCESSDESK_API int Login(char* user, char* password, char* entry, int mode);
ACCESSDESK_API BOOL IsDialupConnecting();
ACCESSDESK_API int DialupDisConnect();
ACCESSDESK_API void GetDialupUserName(CAccString& out);
ACCESSDESK_API void GetDialupPassWord(CAccString& out);
ACCESSDESK_API void GetDialupEntryName(CAccString& out);
ACCESSDESK_API void SetDialupEntryName(const char* entry);
ACCESSDESK_API int GetRASError(int error, char* text, int size, int* retry);
// The caller's buffers take at least 64, 64 and 256 bytes; longer texts are cut there.
ACCESSDESK_API void GetDialupUserNamePtr(char* out);
ACCESSDESK_API void GetDialupPassWordPtr(char* out);
ACCESSDESK_API void GetDialupEntryNamePtr(char* out);

// flag nonzero: no second prompt after a failed dial. 0 go on; 1 the dial did not connect; 3 the
// dial-up library is not available.
int ConnectDialupIfNeeded(DWORD flag);
