// A library whose one function calls a function that no library defines.
extern "C" int PelTestDefinedNowhere(int);

extern "C" __attribute__((visibility("default"))) int TestCallsNowhere(int a) { return PelTestDefinedNowhere(a) + 1; }
