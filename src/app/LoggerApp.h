// The application object: runs the main dialog modally and ends the program
// when it closes.
#pragma once
#include <string>

#include "platform/Types.h"

class CLoggerApp {
public:
    // Runs the main dialog; always FALSE, so nothing runs after it.
    plat::BOOL InitInstance();

    // A record file named on the command line, opened once the window is up.
    std::string m_strFileToOpen;
    // The process's exit status once the dialog has ended.
    int m_nExitCode = 0;
};

extern CLoggerApp theApp;
