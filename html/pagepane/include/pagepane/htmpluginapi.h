// The browser plug-in interface's records, with pointer-sized slots in the published order, and
// the sizes of the two function tables.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int16_t NPError;
typedef uint16_t NPReason;
typedef unsigned char NPBool;
typedef char* NPMIMEType;

enum : NPError { NPERR_NO_ERROR = 0, NPERR_GENERIC_ERROR = 1 };
enum : NPReason { NPRES_DONE = 0, NPRES_NETWORK_ERR = 1, NPRES_USER_BREAK = 2 };
enum : uint16_t { NP_EMBED = 1, NP_FULL = 2 };
enum : uint16_t { NP_NORMAL = 1, NP_SEEK = 2, NP_ASFILE = 3, NP_ASFILEONLY = 4 };

struct NPP_t {
  void* pdata;  // the plug-in's
  void* ndata;  // the browser's: the instance
};
typedef NPP_t* NPP;

struct NPStream {
  void* pdata;
  void* ndata;
  const char* url;
  uint32_t end;
  uint32_t lastmodified;
  void* notifyData;
};

struct NPByteRange {
  int32_t offset;
  uint32_t length;
  NPByteRange* next;
};

struct NPSavedData {
  int32_t len;
  void* buf;
};

struct NPRect {
  uint16_t top, left, bottom, right;
};

struct NPWindow {
  void* window;  // the plug-in window's handle
  int32_t x, y;
  uint32_t width, height;
  NPRect clipRect;
};

struct NPPluginFuncs {
  uint16_t size;
  uint16_t version;
  NPError (*newp)(NPMIMEType type, NPP instance, uint16_t mode, int16_t argc, char* argn[], char* argv[],
                  NPSavedData* saved);
  NPError (*destroy)(NPP instance, NPSavedData** save);
  NPError (*setwindow)(NPP instance, NPWindow* window);
  NPError (*newstream)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* stype);
  NPError (*destroystream)(NPP instance, NPStream* stream, NPReason reason);
  void (*asfile)(NPP instance, NPStream* stream, const char* fname);
  int32_t (*writeready)(NPP instance, NPStream* stream);
  int32_t (*write)(NPP instance, NPStream* stream, int32_t offset, int32_t len, void* buffer);
  void (*print)(NPP instance, void* platformPrint);
  int16_t (*event)(NPP instance, void* event);
  void (*urlnotify)(NPP instance, const char* url, NPReason reason, void* notifyData);
  void* javaClass;
};

struct NPNetscapeFuncs {
  uint16_t size;
  uint16_t version;
  NPError (*geturl)(NPP instance, const char* url, const char* target);
  NPError (*posturl)(NPP instance, const char* url, const char* target, uint32_t len, const char* buf, NPBool file);
  NPError (*requestread)(NPStream* stream, NPByteRange* ranges);
  NPError (*newstream)(NPP instance, NPMIMEType type, const char* target, NPStream** stream);
  int32_t (*write)(NPP instance, NPStream* stream, int32_t len, void* buffer);
  NPError (*destroystream)(NPP instance, NPStream* stream, NPReason reason);
  void (*status)(NPP instance, const char* message);
  const char* (*uagent)(NPP instance);
  void* (*memalloc)(uint32_t size);
  void (*memfree)(void* ptr);
  uint32_t (*memflush)(uint32_t size);
  void (*reloadplugins)(NPBool reloadPages);
  void* (*getJavaEnv)();
  void* (*getJavaPeer)(NPP instance);
  NPError (*geturlnotify)(NPP instance, const char* url, const char* target, void* notifyData);
  NPError (*posturlnotify)(NPP instance, const char* url, const char* target, uint32_t len, const char* buf,
                           NPBool file, void* notifyData);
  NPError (*getvalue)(NPP instance, int variable, void* value);
  NPError (*setvalue)(NPP instance, int variable, void* value);
  void (*invalidaterect)(NPP instance, NPRect* rect);
  void (*invalidateregion)(NPP instance, void* region);
  void (*forceredraw)(NPP instance);
};

// The module's three entry points (Windows order: the plug-in's table first, then the browser's).
typedef NPError (*NP_GetEntryPointsProc)(NPPluginFuncs* funcs);
typedef NPError (*NP_InitializeProc)(NPNetscapeFuncs* funcs);
typedef NPError (*NP_ShutdownProc)();

// Table sizes: a 32-bit table of 44, 52 or 68 bytes holds the header and the slots up to a named
// one; here it holds the same slots at their real size.
constexpr uint16_t kHtmPluginFuncsSize = offsetof(NPPluginFuncs, event) + sizeof(void*);
constexpr uint16_t kHtmPluginFuncsJavaSize = offsetof(NPPluginFuncs, javaClass) + sizeof(void*);
constexpr uint16_t kHtmBrowserFuncsSize = offsetof(NPNetscapeFuncs, reloadplugins) + sizeof(void*);
constexpr uint16_t kHtmBrowserFuncsJavaSize = offsetof(NPNetscapeFuncs, posturlnotify) + sizeof(void*);
