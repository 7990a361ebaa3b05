// Main of the GUI test programs: one QApplication for the whole program,
// created before any test runs (CTest sets QT_QPA_PLATFORM=offscreen).
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "FontUnits.h"
#include "TempDir.h"

int main(int argc, char** argv) {
    // Saved window places go to a folder of this run, never the user's ~/.config.
    const TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    QApplication app(argc, argv);
    plat::PinDialogUnitsForTesting(kPinnedTestUnits);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
