// Main of the GUI test programs: one QApplication for the whole program,
// created before any test runs (CTest sets QT_QPA_PLATFORM=offscreen).
#include <QApplication>
#include <gtest/gtest.h>

#include "FontUnits.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    plat::PinDialogUnitsForTesting(kPinnedTestUnits);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
