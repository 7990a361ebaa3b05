// The application object: runs the main dialog modally and ends the program
// when it closes.
#pragma once
#include "platform/Types.h"

class CLoggerApp {
public:
    // Runs the main dialog; always FALSE, so nothing runs after it.
    plat::BOOL InitInstance();
};

extern CLoggerApp theApp;
