// Dialog units in the GUI test programs. The chart examples assume the
// template's chart at 480 x 331 pixels, so the programs lay dialogs out at
// 1.5 pixels a unit whatever the font (gui_main pins them); a test of the
// units the font gives measures them for a while, optionally with another
// desktop font. Header only; for tests under tests/gui.
#pragma once
#include <QApplication>
#include <QFont>
#include <optional>

#include "platform/DialogTemplate.h"

inline constexpr plat::DialogUnits kPinnedTestUnits{6, 12};

class ScopedFontUnits {
public:
    explicit ScopedFontUnits(std::optional<QFont> font = std::nullopt) : m_oldFont(QApplication::font()) {
        plat::PinDialogUnitsForTesting(std::nullopt);
        if (font) QApplication::setFont(*font);
    }
    ~ScopedFontUnits() {
        QApplication::setFont(m_oldFont);
        plat::PinDialogUnitsForTesting(kPinnedTestUnits);
    }
    ScopedFontUnits(const ScopedFontUnits&) = delete;
    ScopedFontUnits& operator=(const ScopedFontUnits&) = delete;

private:
    QFont m_oldFont;
};
