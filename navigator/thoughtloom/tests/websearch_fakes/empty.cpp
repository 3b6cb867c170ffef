// A library named like the access manager without any of its entries.
extern "C" __attribute__((visibility("default"))) int WsFakeNothing() { return 0; }
