// Quillon: a recorder and live chart for bench instruments on a serial line.
#include "app/LoggerApp.h"
#include "platform/Application.h"
#include "platform/DesktopPrompter.h"

int main(int argc, char** argv) {
    // Without a display the runner says so and ends with 2.
    return plat::RunApplication(argc, argv, [] {
        plat::InstallDesktopPrompter();
        theApp.InitInstance();
        return 0;
    });
}
