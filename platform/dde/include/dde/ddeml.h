// Conversations between programs by service and topic, in place of DDE.
//
// A server registers a service name; a client connects to a service and a topic and runs
// synchronous request transactions that answer bytes. Each registering process listens on its
// own Unix socket in the folder "dde" of the state root (mode 0700), so only programs of the
// same user and state root are reached. String handles hold text in the ANSI code page (CP932
// here); names compare without case. The browsers "NETSCAPE" and "IEXPLORE" have no server
// on this system: connecting to them fails, and they cannot be registered.
//
// The server's callback runs on the thread that called DdeInitializeA, while that thread asks
// for messages (GetMessage, PeekMessage) or waits in a send, as with window procedures. A
// request that the server does not answer in its time-out fails with DMLERR_TIMEOUT.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32/types.h"

typedef struct HCONV__* HCONV;
typedef struct HSZ__* HSZ;
typedef struct HDDEDATA__* HDDEDATA;

typedef HDDEDATA (*PFNCALLBACK)(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                ULONG_PTR data1, ULONG_PTR data2);

// DdeInitializeA flags.
#define APPCMD_CLIENTONLY 0x00000010L
#define APPCLASS_STANDARD 0x00000000L

// Transaction types. XTYP_CONNECT: hsz1 the topic, hsz2 the service; a nonzero answer accepts.
// XTYP_REQUEST: hsz1 the topic, hsz2 the item; the answer is a data handle (0: no data).
#define XTYP_CONNECT 0x1062
#define XTYP_REQUEST 0x20B0

#define DNS_REGISTER 0x0001
#define DNS_UNREGISTER 0x0002

#define CP_WINANSI 1004
#define CP_WINUNICODE 1200
#ifndef CF_TEXT
#define CF_TEXT 1
#endif

#define DMLERR_NO_ERROR 0
#define DMLERR_DLL_USAGE 0x4004
#define DMLERR_INVALIDPARAMETER 0x4006
#define DMLERR_NO_CONV_ESTABLISHED 0x400A
#define DMLERR_NOTPROCESSED 0x4009
#define DMLERR_SERVER_DIED 0x400E
#define DMLERR_SYS_ERROR 0x400F
#define DMLERR_TIMEOUT 0x4002
#define DMLERR_DLL_NOT_INITIALIZED 0x4003

// The bounds of the wire: a topic, service or item name, and the bytes of one answer.
inline constexpr size_t kDdeMaxName = 255;
inline constexpr size_t kDdeMaxItem = 4096;
inline constexpr size_t kDdeMaxData = 1 << 20;

UINT DdeInitializeA(LPDWORD instance, PFNCALLBACK callback, DWORD flags, DWORD reserved);
BOOL DdeUninitialize(DWORD instance);
UINT DdeGetLastError(DWORD instance);

// Only CP_WINANSI (or 0) is taken; null for another code page or a text above kDdeMaxItem
// (services and topics are further held to kDdeMaxName when connecting).
HSZ DdeCreateStringHandleA(DWORD instance, LPCSTR text, int codePage);
BOOL DdeFreeStringHandle(DWORD instance, HSZ hsz);
// The text's length; copies up to size-1 bytes and a terminator when a buffer is given.
DWORD DdeQueryStringA(DWORD instance, HSZ hsz, LPSTR buffer, DWORD size, int codePage);
// 0 when equal without case, else -1 or 1.
int DdeCmpStringHandles(HSZ a, HSZ b);

// Registers (DNS_REGISTER) or withdraws (DNS_UNREGISTER) a service; a null service with
// DNS_UNREGISTER withdraws all of the instance's. Nonzero on success.
HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ reserved, UINT command);

HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, void* context);
BOOL DdeDisconnect(HCONV conv);
// XTYP_REQUEST only: the answer's data handle, owned by the caller (DdeFreeDataHandle), or 0
// with DMLERR_TIMEOUT, DMLERR_NOTPROCESSED or DMLERR_SERVER_DIED.
HDDEDATA DdeClientTransaction(LPBYTE data, DWORD size, HCONV conv, HSZ item, UINT format, UINT type, DWORD timeoutMs,
                              LPDWORD result);

HDDEDATA DdeCreateDataHandle(DWORD instance, LPBYTE source, DWORD size, DWORD offset, HSZ item, UINT format,
                             UINT flags);
// The handle's size; copies up to size bytes from offset when a buffer is given.
DWORD DdeGetData(HDDEDATA data, LPBYTE buffer, DWORD size, DWORD offset);
BOOL DdeFreeDataHandle(HDDEDATA data);
