// The HFMA_ family of a mail-store analyzer: the calls a mail-store filter makes to read one
// mail client's store. Every function takes the context that HFMA_Initialize returned.
// Handles are the analyzer's own numbers (0 is none). A text record's buffer is allocated by the
// analyzer with malloc and freed by its caller with free.
#pragma once

#include <cstdint>

struct HFMAText {
  char* buffer;     // null means empty
  int32_t length;   // bytes, without the terminator the analyzer adds
  int32_t growth;   // set to 32 by the caller
};

typedef void* HFMAContext;
typedef int32_t HFMAHandle;

typedef HFMAContext (*HFMA_InitializeProc)();
typedef int32_t (*HFMA_ContextProc)(HFMAContext);                                     // IsExistMailer, Terminate
typedef int32_t (*HFMA_TextProc)(HFMAContext, HFMAText*);                             // GetMailerName
typedef int32_t (*HFMA_HandleTextProc)(HFMAContext, HFMAHandle, HFMAText*);           // GetName
typedef HFMAHandle (*HFMA_OpenRootProc)(HFMAContext, HFMAText*);                      // OpenRootFolder
typedef int32_t (*HFMA_HandleProc)(HFMAContext, HFMAHandle);                          // counts, close, open
typedef HFMAHandle (*HFMA_ChildProc)(HFMAContext, HFMAHandle, int32_t);               // GetAccount, GetChildFolder
typedef int32_t (*HFMA_MailProc)(HFMAContext, HFMAHandle, int32_t);                   // GetMailEncloseCount
typedef int32_t (*HFMA_MailTextProc)(HFMAContext, HFMAHandle, int32_t, HFMAText*);    // message id, subject ...
typedef int32_t (*HFMA_EnclosePathProc)(HFMAContext, HFMAHandle, int32_t, int32_t, HFMAText*);
typedef int32_t (*HFMA_TimeProc)(HFMAContext, HFMAHandle, int32_t, int32_t*);         // UTC calendar time
typedef int32_t (*HFMA_OptionProc)(HFMAContext, HFMAText*, HFMAText*);                // GetOption, GetOptionEx
typedef int32_t (*HFMA_SetOptionProc)(HFMAContext, const char*, const char*);
typedef int32_t (*HFMA_AccessProc)(HFMAContext, int32_t, int32_t);                    // 1 yes, 0 no, <0 unknown
