// boxkeeper: the information-box manager, a single-document program. The command line is never
// read: the shell command is always a new document.
#include "frame.h"

boxkeeper::CKVTLDBApp theApp;

int main() { return AfxWinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL); }
