// The client program: everything happens in ClientMain.
#include "windows/main/startup.h"

int main(int argc, char** argv) { return ClientMain(argc, argv); }
