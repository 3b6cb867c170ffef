// The text-filter interface and its chunk and property descriptions.
#pragma once

#include "com/propset.h"

typedef enum tagCHUNK_BREAKTYPE {
  CHUNK_NO_BREAK = 0,
  CHUNK_EOW = 1,
  CHUNK_EOS = 2,
  CHUNK_EOP = 3,
  CHUNK_EOC = 4
} CHUNK_BREAKTYPE;

typedef enum tagCHUNKSTATE { CHUNK_TEXT = 0x1, CHUNK_VALUE = 0x2, CHUNK_FILTER_OWNED_VALUE = 0x4 } CHUNKSTATE;

typedef enum tagIFILTER_INIT {
  IFILTER_INIT_CANON_PARAGRAPHS = 0x1,
  IFILTER_INIT_HARD_LINE_BREAKS = 0x2,
  IFILTER_INIT_CANON_HYPHENS = 0x4,
  IFILTER_INIT_CANON_SPACES = 0x8,
  IFILTER_INIT_APPLY_INDEX_ATTRIBUTES = 0x10,
  IFILTER_INIT_APPLY_OTHER_ATTRIBUTES = 0x20,
  IFILTER_INIT_INDEXING_ONLY = 0x40,
  IFILTER_INIT_SEARCH_LINKS = 0x80,
  IFILTER_INIT_APPLY_CRAWL_ATTRIBUTES = 0x100,
  IFILTER_INIT_FILTER_OWNED_VALUE_OK = 0x200
} IFILTER_INIT;

typedef enum tagIFILTER_FLAGS { IFILTER_FLAGS_OLE_PROPERTIES = 1 } IFILTER_FLAGS;

typedef struct tagFULLPROPSPEC {
  GUID guidPropSet;
  PROPSPEC psProperty;
} FULLPROPSPEC;

typedef struct tagFILTERREGION {
  ULONG idChunk;
  ULONG cwcStart;
  ULONG cwcExtent;
} FILTERREGION;

typedef struct tagSTAT_CHUNK {
  ULONG idChunk;
  CHUNK_BREAKTYPE breakType;
  CHUNKSTATE flags;
  LCID locale;
  FULLPROPSPEC attribute;
  ULONG idChunkSource;
  ULONG cwcStartSource;
  ULONG cwcLenSource;
} STAT_CHUNK;

DEFINE_GUID(IID_IFilter, 0x89BCB740, 0x6119, 0x101A, 0xBC, 0xB7, 0x00, 0xDD, 0x01, 0x06, 0x55, 0xAF);

struct IFilter : IUnknown {
  virtual SCODE STDMETHODCALLTYPE Init(ULONG grfFlags, ULONG cAttributes, const FULLPROPSPEC* aAttributes,
                                       ULONG* pFlags) = 0;
  virtual SCODE STDMETHODCALLTYPE GetChunk(STAT_CHUNK* pStat) = 0;
  virtual SCODE STDMETHODCALLTYPE GetText(ULONG* pcwcBuffer, WCHAR* awcBuffer) = 0;
  virtual SCODE STDMETHODCALLTYPE GetValue(PROPVARIANT** ppPropValue) = 0;
  virtual SCODE STDMETHODCALLTYPE BindRegion(FILTERREGION origPos, REFIID riid, void** ppunk) = 0;

 protected:
  ~IFilter() = default;
};
