// metaseek: the meta search engine.
#include "metaseek.h"

int main(int argc, char** argv) { return metaseek::RunMetaSeek(argc, argv); }
