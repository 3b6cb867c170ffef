#include "ovpol/policy.h"

#include <ostream>

#include "ovkit/environment.h"
#include "ovkit/lrucache.h"
#include "ovkit/storecache.h"
#include "ovkit/path.h"
#include "ovkit/symbol.h"
#include "ovpol/options.h"
#include "ovpol/policyoptions.h"
#include "poltrace.h"

namespace orvane {

// Options

int32_t PolicyOptions::CachingPageSize = 8192;
int32_t PolicyOptions::CacheSize = 512;
int32_t PolicyOptions::LogDirectoryCacheSize = 32;
int32_t PolicyOptions::SubdocsCacheSize = 16;
int32_t PolicyOptions::TermsCacheSize = 4;
int32_t PolicyOptions::CacheMemory = 64;
const char* PolicyOptions::DataPath = ".";
const char* PolicyOptions::FrequencyFile = "";
const char* PolicyOptions::SourceFile = "source";
const char* PolicyOptions::SourceDir = ".";
const char* PolicyOptions::OutputRoot = "source";
const char* PolicyOptions::OutputDir = ".";
int32_t PolicyOptions::EncryptStrings = 0;
int32_t PolicyOptions::CallbackTerms = 10000;
int32_t PolicyOptions::CallbackSubdocs = 1000;
int32_t PolicyOptions::CallbackPostings = 10000;
const char* PolicyOptions::BindingFile = "ovbind";

namespace {

using P = PolicyOptions;

LongProgramOption gCachingPageSize(0, "CachingPageSize", 8192, &P::CachingPageSize);
LongProgramOption gCacheSize(0, "CacheSize", 512, &P::CacheSize);
LongProgramOption gLogDirectoryCacheSize(0, "LogDirectoryCacheSize", 32, &P::LogDirectoryCacheSize);
LongProgramOption gSubdocsCacheSize(0, "SubdocsCacheSize", 16, &P::SubdocsCacheSize);
LongProgramOption gTermsCacheSize(0, "TermsCacheSize", 4, &P::TermsCacheSize);
LongProgramOption gCacheMemory(0, "CacheMemory", 64, &P::CacheMemory);
StringProgramOption gDataPath(0, "DataPath", ".", &P::DataPath);
StringProgramOption gFrequencyFile(0, "FrequencyFile", "", &P::FrequencyFile);
StringProgramOption gSourceFile('i', "SourceFile", "source", &P::SourceFile);
StringProgramOption gSourceDir('I', "SourceDir", ".", &P::SourceDir);
StringProgramOption gOutputRoot('o', "OutputRoot", "source", &P::OutputRoot);
StringProgramOption gOutputDir('O', "OutputDir", ".", &P::OutputDir);
FlagProgramOption gEncryptStrings(0, "EncryptStrings", "Encrypt strings in indexed files.", "encrypt strings",
                                  "do not encrypt strings", 0, &P::EncryptStrings);
LongProgramOption gCallbackTerms(0, "CallbackTerms", 10000, &P::CallbackTerms);
LongProgramOption gCallbackSubdocs(0, "CallbackSubdocs", 1000, &P::CallbackSubdocs);
LongProgramOption gCallbackPostings(0, "CallbackPostings", 10000, &P::CallbackPostings);
StringProgramOption gBindingFile(0, "BindingFile", "ovbind", &P::BindingFile);

ProgramOption* const kProgramOptions[] = {&gDataPath,       &gFrequencyFile,  &gSourceFile,      &gSourceDir,
                                          &gOutputRoot,     &gOutputDir,      &gEncryptStrings,  &gCallbackTerms,
                                          &gCallbackSubdocs, &gCallbackPostings, &gBindingFile,  nullptr};
ProgramOption* const kCachingOptions[] = {&gCachingPageSize, &gCacheSize, &gLogDirectoryCacheSize,
                                          &gSubdocsCacheSize, &gTermsCacheSize, &gCacheMemory, nullptr};

// Declares the options no one has declared yet: a declaration would drop a value already set.
void DeclareUnset(ProgramOption* const* list) {
  for (ProgramOption* const* p = list; *p; ++p) {
    ProgramOption& o = **p;
    if (Environment::FindVarDataMaybe(CFSymbol(o.name))) continue;
    if (o.isFlag)
      Environment::AddFlag(o.name, o.letter, *static_cast<FlagProgramOption&>(o).variable);
    else
      Environment::AddArgument(o.name, o.letter, nullptr);
  }
}

void GetValues(ProgramOption* const* list) {
  for (ProgramOption* const* p = list; *p; ++p) (*p)->GetValue();
}

int32_t gPolicyCount = 0;
Path* gPolicyDataPath = nullptr;
OrvanePolicy* gGlobalPolicy = nullptr;

}  // namespace

ProgramOption* const* PolicyOptions::ProgramOptions() { return kProgramOptions; }
ProgramOption* const* PolicyOptions::CachingOptions() { return kCachingOptions; }

int32_t PolicyOptions::SharedCacheEntries() {
  const int32_t least = CacheSize > 32 ? CacheSize : 32;
  const int32_t entryBytes = CachingPageSize + static_cast<int32_t>(sizeof(CacheEntry));
  return LRUCache::EntriesWithin(least, static_cast<int64_t>(CacheMemory) << 20, entryBytes);
}

// Capabilities

CapabilityClass* OrvaneCapability::classVariable = nullptr;

int OrvaneCapability::InitializeClass(CapabilityClass* record, CapabilityClass** classVariable) {
  ORV_POL_GOAL("OrvaneCapability", "InitializeClass");
  AVObj::Initialize();
  *classVariable = record;
  AVObj::DeclareAttribute(&record->name);
  return 1;
}

OrvaneCapability::OrvaneCapability(AVObj* source, const CapabilityClass* classRecord) {
  ORV_POL_GOAL("OrvaneCapability", "OrvaneCapability");
  ORV_POL_SUBGOAL0(Msg2002);
  if (!source) return;
  OrvaneCapability* self = this;
  for (const CapabilityClass* r = classRecord; r && r != OrvaneCapability::classVariable;
       r = r->parent ? *r->parent : nullptr)
    source->SetAttr(r, &self, nullptr);
}

OrvaneCapability* OrvaneCapability::Find(AVObj* source, const CapabilityClass* classRecord) {
  OrvaneCapability* found = nullptr;
  if (source && classRecord && !source->GetAttr(classRecord, &found)) found = nullptr;
  return found;
}

// The policy

OrvanePolicy::OrvanePolicy(int* argc, char*** argv, const char* programName, ProgramOption* const* programOptions,
                           ProgramOption* const* cachingOptions, std::ostream& out, int exitCode) {
  ORV_POL_GOAL("OrvanePolicy", "OrvanePolicy");
  ORV_POL_SUBGOAL0(Msg2000);
  Environment::Initialize();
  DeclareUnset(kProgramOptions);
  DeclareUnset(kCachingOptions);
  OrvaneSupport::SetupProgram(argc, argv, programName, programOptions, cachingOptions, out, exitCode);
  GetValues(kProgramOptions);
  GetValues(kCachingOptions);
  if (gPolicyCount == 0) gPolicyDataPath = new Path(PolicyOptions::DataPath ? PolicyOptions::DataPath : ".", WarnMissing);
  ++gPolicyCount;
  SetGlobalPolicy(this);
}

OrvanePolicy::~OrvanePolicy() {
  if (--gPolicyCount == 0) {
    delete gPolicyDataPath;
    gPolicyDataPath = nullptr;
  }
  // A destroyed policy is not handed out.
  if (gGlobalPolicy == this) gGlobalPolicy = nullptr;
}

void OrvanePolicy::SetGlobalPolicy(OrvanePolicy* policy) {
  ORV_POL_GOAL("OrvanePolicy", "SetGlobalPolicy");
  gGlobalPolicy = policy;
}

OrvanePolicy* OrvanePolicy::GetGlobalPolicy() { return gGlobalPolicy; }

Path* OrvanePolicy::DataPath() { return gPolicyDataPath; }

}  // namespace orvane
