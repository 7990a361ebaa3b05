// Quillon: a recorder and live chart for bench instruments on a serial line.
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/LoggerApp.h"
#include "platform/Application.h"
#include "platform/DesktopPrompter.h"

int main(int argc, char** argv) {
    // The command line is read before the application: --help and --version
    // need no display.
    const CommandLine cl = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (cl.action) {
        case CommandLine::Action::Help: std::fputs(kQuillonUsage, stdout); return 0;
        case CommandLine::Action::Version: std::fputs(VersionText().c_str(), stdout); return 0;
        case CommandLine::Action::Wrong:
            std::fprintf(stderr, "quillon: %s\n", cl.error.c_str());
            std::fputs(kQuillonUsage, stderr);
            return 2;
        case CommandLine::Action::Run: break;
    }
    theApp.m_strFileToOpen = cl.file;
    // Without a display the runner says so and ends with 2.
    return plat::RunApplication(argc, argv, [] {
        plat::InstallDesktopPrompter();
        theApp.InitInstance();
        return theApp.m_nExitCode;
    });
}
