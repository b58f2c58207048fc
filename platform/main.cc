#include "platform/main.h"

#if defined(_WIN32)
int wmain(int argc, wchar_t** argv) { return ProgramMain(argc, argv); }
#else
int main(int argc, char** argv) { return ProgramMain(argc, argv); }
#endif
