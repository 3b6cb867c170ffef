// The mail-analyzer interface: MA_, ML_ (mail store) and AD_ (address book) exports, as the
// component that loads an analyzer binds them, by name or by ordinal (MAILPROBE_EXPORT_TABLE).
// Every export returns 0, -1 (out of memory), -2 (not found) or -3 (bad handle or argument).
#pragma once

#include "win32/exports.h"
#include "win32/types.h"

// A text result: the caller fills nKind (1 Shift-JIS, 2 UTF-16) and frees pText with pfnFree.
struct MLText {
  void (*pfnFree)(void*);
  int nKind;
  int nLength;
  void* pText;
};

typedef void* MLHANDLE;  // from ML_Initialize
typedef void* MLNODE;    // owned by the analyzer; the user handle stands in for a node
typedef void* ADCONTEXT; // from AD_Initialize

extern "C" {
PEL_EXPORT int AD_CheckAccessPrivilege(void* a, void* b, void* c, int* out);
PEL_EXPORT int AD_CloseAddressBook(ADCONTEXT ctx, void* a, void* b, MLNODE book);
PEL_EXPORT int AD_GetAccount(ADCONTEXT ctx, MLNODE user, int index, void** out);
PEL_EXPORT int AD_GetAccountCount(ADCONTEXT ctx, MLNODE user, int* out);
PEL_EXPORT int AD_GetAddress(ADCONTEXT ctx, MLNODE node, int index, void** out);
PEL_EXPORT int AD_GetAddressCount(ADCONTEXT ctx, MLNODE node, int* out);
PEL_EXPORT int AD_GetChildGroup(ADCONTEXT ctx, MLNODE node, int index, void** out);
PEL_EXPORT int AD_GetChildGroupCount(ADCONTEXT ctx, MLNODE node, int* out);
PEL_EXPORT int AD_GetFieldCount(ADCONTEXT ctx, MLNODE node, int* out);
PEL_EXPORT int AD_GetFieldIndex(ADCONTEXT ctx, MLNODE node, const WCHAR* name, int* out);
PEL_EXPORT int AD_GetFieldLabel(ADCONTEXT ctx, MLNODE node, int field, MLText* out);
PEL_EXPORT int AD_GetFieldName(ADCONTEXT ctx, MLNODE node, int field, MLText* out);
PEL_EXPORT int AD_GetId(ADCONTEXT ctx, MLNODE entry, int* out);
PEL_EXPORT int AD_GetMailerName(ADCONTEXT ctx, MLText* out);
PEL_EXPORT int AD_GetMailerOption(void* a, void* b, int* out);
PEL_EXPORT int AD_GetName(ADCONTEXT ctx, MLNODE node, MLText* out);
PEL_EXPORT int AD_GetSubValue(ADCONTEXT ctx, MLNODE entry, int field, int sub, MLText* out);
PEL_EXPORT int AD_GetSubValueCount(ADCONTEXT ctx, MLNODE entry, int field, int* out);
PEL_EXPORT int AD_GetUser(ADCONTEXT ctx, int index, void** out);
PEL_EXPORT int AD_GetUserCount(ADCONTEXT ctx, int* out);
PEL_EXPORT int AD_GetValue(ADCONTEXT ctx, MLNODE entry, int field, MLText* out);
PEL_EXPORT int AD_Initialize(ADCONTEXT* out);
PEL_EXPORT int AD_IsExistMailer(ADCONTEXT ctx, int* out);
PEL_EXPORT int AD_IsExistPassword(void* a, void* b, int* out);
PEL_EXPORT int AD_OpenAddressBook(ADCONTEXT ctx, MLNODE user, void* a, void** out);
PEL_EXPORT int AD_Terminate(ADCONTEXT ctx);
PEL_EXPORT int MA_GetVersion();
PEL_EXPORT int ML_CheckAccessPrivilege(void* a, void* b, void* c, int* out);
PEL_EXPORT int ML_CloseMailDataFile(MLHANDLE h, MLNODE node);
PEL_EXPORT int ML_GetAccount(MLHANDLE h, MLNODE user, int index, void** out);
PEL_EXPORT int ML_GetAccountCount(MLHANDLE h, MLNODE user, int* out);
PEL_EXPORT int ML_GetAttachedMailCount(MLHANDLE h, MLNODE node, int mail, int* out);
PEL_EXPORT int ML_GetAttachedMailPath(MLHANDLE h, MLNODE node, int mail, int index, MLText* out);
PEL_EXPORT int ML_GetChildFolder(MLHANDLE h, MLNODE node, int index, void** out);
PEL_EXPORT int ML_GetChildFolderCount(MLHANDLE h, MLNODE node, int* out);
PEL_EXPORT int ML_GetMailBodyCount(MLHANDLE h, MLNODE node, int mail, int* out);
PEL_EXPORT int ML_GetMailBodyPath(MLHANDLE h, MLNODE node, int mail, int body, MLText* out);
PEL_EXPORT int ML_GetMailContentType(MLHANDLE h, MLNODE node, int mail, int body, MLText* out);
PEL_EXPORT int ML_GetMailCount(MLHANDLE h, MLNODE node, int* out);
PEL_EXPORT int ML_GetMailDate(MLHANDLE h, MLNODE node, int mail, int* out);
PEL_EXPORT int ML_GetMailFrom(MLHANDLE h, MLNODE node, int mail, MLText* out);
PEL_EXPORT int ML_GetMailMessageID(MLHANDLE h, MLNODE node, int mail, MLText* out);
PEL_EXPORT int ML_GetMailSource(MLHANDLE h, MLNODE node, int mail, MLText* out);
PEL_EXPORT int ML_GetMailSubject(MLHANDLE h, MLNODE node, int mail, MLText* out);
PEL_EXPORT int ML_GetMailTimeStamp(MLHANDLE h, MLNODE node, int mail, int* out);
PEL_EXPORT int ML_GetMailTo(MLHANDLE h, MLNODE node, int mail, MLText* out);
PEL_EXPORT int ML_GetMailerName(MLHANDLE h, MLText* out);
PEL_EXPORT int ML_GetName(MLHANDLE h, MLNODE node, MLText* out);
PEL_EXPORT int ML_GetUser(MLHANDLE h, int index, void** out);
PEL_EXPORT int ML_GetUserCount(MLHANDLE h, int* out);
PEL_EXPORT int ML_Initialize(MLHANDLE* out);
PEL_EXPORT int ML_IsExistMailer(int* out);
PEL_EXPORT int ML_OpenMailDataFile(MLHANDLE h, MLNODE node);
PEL_EXPORT int ML_SetTempFileName(MLHANDLE h, const WCHAR* path);
PEL_EXPORT int ML_Terminate(MLHANDLE h);
// The one routine behind the exports that do nothing: ML_SetOption, ML_OptionDialog,
// ML_OptionDialogEx, ML_IsExistPassword, ML_GetMailerOption, AD_OptionDialog.
PEL_EXPORT int MLP_Unsupported();
}

// The function types a caller binds.
typedef int (*MLP_Version_t)();
typedef int (*MLP_Create_t)(void** out);
typedef int (*MLP_Release_t)(void* h);
typedef int (*MLP_Exists_t)(int* out);
typedef int (*MLP_Count_t)(void* h, int* out);
typedef int (*MLP_Item_t)(void* h, int index, void** out);
typedef int (*MLP_NodeCount_t)(void* h, void* node, int* out);
typedef int (*MLP_NodeItem_t)(void* h, void* node, int index, void** out);
typedef int (*MLP_NodeText_t)(void* h, void* node, MLText* out);
typedef int (*MLP_NodeCall_t)(void* h, void* node);
typedef int (*MLP_MailNumber_t)(void* h, void* node, int mail, int* out);
typedef int (*MLP_MailText_t)(void* h, void* node, int mail, MLText* out);
typedef int (*MLP_MailPartText_t)(void* h, void* node, int mail, int part, MLText* out);
typedef int (*MLP_HandleText_t)(void* h, MLText* out);
typedef int (*MLP_SetName_t)(void* h, const WCHAR* path);
typedef int (*MLP_FieldText_t)(void* ctx, void* node, int field, MLText* out);
typedef int (*MLP_FieldNumber_t)(void* ctx, void* node, int field, int* out);
typedef int (*MLP_SubValue_t)(void* ctx, void* node, int field, int sub, MLText* out);
typedef int (*MLP_FieldIndex_t)(void* ctx, void* node, const WCHAR* name, int* out);
typedef int (*MLP_OpenBook_t)(void* ctx, void* user, void* a, void** out);
typedef int (*MLP_CloseBook_t)(void* ctx, void* a, void* b, void* book);
typedef int (*MLP_Four_t)(void* a, void* b, void* c, int* out);
typedef int (*MLP_Three_t)(void* a, void* b, int* out);

// The export table every analyzer library defines once (the ordinals are the same in all).
#define MAILPROBE_EXPORT_TABLE()                                                     \
  PEL_EXPORT_TABLE({"AD_CheckAccessPrivilege", 1, PEL_EXPORT_FN(AD_CheckAccessPrivilege)}, \
                   {"AD_CloseAddressBook", 2, PEL_EXPORT_FN(AD_CloseAddressBook)},   \
                   {"AD_GetAccount", 3, PEL_EXPORT_FN(AD_GetAccount)},               \
                   {"AD_GetAccountCount", 4, PEL_EXPORT_FN(AD_GetAccountCount)},     \
                   {"AD_GetAddress", 5, PEL_EXPORT_FN(AD_GetAddress)},               \
                   {"AD_GetAddressCount", 6, PEL_EXPORT_FN(AD_GetAddressCount)},     \
                   {"AD_GetChildGroup", 7, PEL_EXPORT_FN(AD_GetChildGroup)},         \
                   {"AD_GetChildGroupCount", 8, PEL_EXPORT_FN(AD_GetChildGroupCount)}, \
                   {"AD_GetFieldCount", 9, PEL_EXPORT_FN(AD_GetFieldCount)},         \
                   {"AD_GetFieldIndex", 10, PEL_EXPORT_FN(AD_GetFieldIndex)},        \
                   {"AD_GetFieldLabel", 11, PEL_EXPORT_FN(AD_GetFieldLabel)},        \
                   {"AD_GetFieldName", 12, PEL_EXPORT_FN(AD_GetFieldName)},          \
                   {"AD_GetId", 13, PEL_EXPORT_FN(AD_GetId)},                        \
                   {"AD_GetMailerName", 14, PEL_EXPORT_FN(AD_GetMailerName)},        \
                   {"AD_GetMailerOption", 15, PEL_EXPORT_FN(AD_GetMailerOption)},    \
                   {"AD_GetName", 16, PEL_EXPORT_FN(AD_GetName)},                    \
                   {"AD_GetSubValue", 17, PEL_EXPORT_FN(AD_GetSubValue)},            \
                   {"AD_GetSubValueCount", 18, PEL_EXPORT_FN(AD_GetSubValueCount)},  \
                   {"AD_GetUser", 19, PEL_EXPORT_FN(AD_GetUser)},                    \
                   {"AD_GetUserCount", 20, PEL_EXPORT_FN(AD_GetUserCount)},          \
                   {"AD_GetValue", 21, PEL_EXPORT_FN(AD_GetValue)},                  \
                   {"AD_Initialize", 22, PEL_EXPORT_FN(AD_Initialize)},              \
                   {"AD_IsExistMailer", 23, PEL_EXPORT_FN(AD_IsExistMailer)},        \
                   {"AD_IsExistPassword", 24, PEL_EXPORT_FN(AD_IsExistPassword)},    \
                   {"AD_OpenAddressBook", 25, PEL_EXPORT_FN(AD_OpenAddressBook)},    \
                   {"AD_OptionDialog", 26, PEL_EXPORT_FN(MLP_Unsupported)},          \
                   {"AD_Terminate", 27, PEL_EXPORT_FN(AD_Terminate)},                \
                   {"MA_GetVersion", 28, PEL_EXPORT_FN(MA_GetVersion)},              \
                   {"ML_CheckAccessPrivilege", 29, PEL_EXPORT_FN(ML_CheckAccessPrivilege)}, \
                   {"ML_CloseMailDataFile", 30, PEL_EXPORT_FN(ML_CloseMailDataFile)}, \
                   {"ML_GetAccount", 31, PEL_EXPORT_FN(ML_GetAccount)},               \
                   {"ML_GetAccountCount", 32, PEL_EXPORT_FN(ML_GetAccountCount)},     \
                   {"ML_GetAttachedMailCount", 33, PEL_EXPORT_FN(ML_GetAttachedMailCount)}, \
                   {"ML_GetAttachedMailPath", 34, PEL_EXPORT_FN(ML_GetAttachedMailPath)}, \
                   {"ML_GetChildFolder", 35, PEL_EXPORT_FN(ML_GetChildFolder)},       \
                   {"ML_GetChildFolderCount", 36, PEL_EXPORT_FN(ML_GetChildFolderCount)}, \
                   {"ML_GetMailBodyCount", 37, PEL_EXPORT_FN(ML_GetMailBodyCount)},   \
                   {"ML_GetMailBodyPath", 38, PEL_EXPORT_FN(ML_GetMailBodyPath)},     \
                   {"ML_GetMailContentType", 39, PEL_EXPORT_FN(ML_GetMailContentType)}, \
                   {"ML_GetMailCount", 40, PEL_EXPORT_FN(ML_GetMailCount)},           \
                   {"ML_GetMailDate", 41, PEL_EXPORT_FN(ML_GetMailDate)},             \
                   {"ML_GetMailFrom", 42, PEL_EXPORT_FN(ML_GetMailFrom)},             \
                   {"ML_GetMailMessageID", 43, PEL_EXPORT_FN(ML_GetMailMessageID)},   \
                   {"ML_GetMailSource", 44, PEL_EXPORT_FN(ML_GetMailSource)},         \
                   {"ML_GetMailSubject", 45, PEL_EXPORT_FN(ML_GetMailSubject)},       \
                   {"ML_GetMailTimeStamp", 46, PEL_EXPORT_FN(ML_GetMailTimeStamp)},   \
                   {"ML_GetMailTo", 47, PEL_EXPORT_FN(ML_GetMailTo)},                 \
                   {"ML_GetMailerName", 48, PEL_EXPORT_FN(ML_GetMailerName)},         \
                   {"ML_GetMailerOption", 49, PEL_EXPORT_FN(MLP_Unsupported)},        \
                   {"ML_GetName", 50, PEL_EXPORT_FN(ML_GetName)},                     \
                   {"ML_GetUser", 51, PEL_EXPORT_FN(ML_GetUser)},                     \
                   {"ML_GetUserCount", 52, PEL_EXPORT_FN(ML_GetUserCount)},           \
                   {"ML_Initialize", 53, PEL_EXPORT_FN(ML_Initialize)},               \
                   {"ML_IsExistMailer", 54, PEL_EXPORT_FN(ML_IsExistMailer)},         \
                   {"ML_IsExistPassword", 55, PEL_EXPORT_FN(MLP_Unsupported)},        \
                   {"ML_OpenMailDataFile", 56, PEL_EXPORT_FN(ML_OpenMailDataFile)},   \
                   {"ML_OptionDialog", 57, PEL_EXPORT_FN(MLP_Unsupported)},           \
                   {"ML_OptionDialogEx", 58, PEL_EXPORT_FN(MLP_Unsupported)},         \
                   {"ML_SetOption", 59, PEL_EXPORT_FN(MLP_Unsupported)},              \
                   {"ML_SetTempFileName", 60, PEL_EXPORT_FN(ML_SetTempFileName)},     \
                   {"ML_Terminate", 61, PEL_EXPORT_FN(ML_Terminate)})
