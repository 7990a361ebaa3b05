// Whether a window's texts fit their boxes in the fonts they are drawn in:
// labels, push and radio buttons, and every item of a combo box's list as
// the closed box would show it. Header only; for tests under tests/gui.
#pragma once
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <algorithm>
#include <string>
#include <vector>

namespace textfit {

// What a button shows: '&' marks a mnemonic, "&&" is one ampersand.
inline QString Shown(const QString& text) {
    QString s;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        s += text[i];
    }
    return s;
}

inline std::string Describe(const QString& text, QSize need, QSize room) {
    return "'" + text.toStdString() + "' needs " + std::to_string(need.width()) + " x " +
           std::to_string(need.height()) + " px, has " + std::to_string(room.width()) + " x " +
           std::to_string(room.height());
}

// One line for each visible text of `window` that is cut off; none when all fit.
inline std::vector<std::string> ClippedTexts(const QWidget* window) {
    std::vector<std::string> cut;
    auto check = [&](const QString& text, QSize need, QSize room) {
        if (need.width() > room.width() || need.height() > room.height()) cut.push_back(Describe(text, need, room));
    };
    for (const QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(window) || l->text().isEmpty() || !l->pixmap().isNull()) continue;
        const QRect room = l->contentsRect().marginsRemoved(QMargins(l->margin(), l->margin(), l->margin(), l->margin()));
        if (l->wordWrap()) {
            check(l->text(), QSize(0, l->heightForWidth(l->width())), l->size());
            continue;
        }
        // A line shows whole in a box as high as the font's line (ascent and descent).
        const QFontMetrics fm = l->fontMetrics();
        const QStringList lines = l->text().split('\n');
        int width = 0;
        for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
        check(l->text(), QSize(width, fm.lineSpacing() * int(lines.size() - 1) + fm.height()), room.size());
    }
    for (const QPushButton* b : window->findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(window) || b->text().isEmpty()) continue;
        const QFontMetrics fm = b->fontMetrics();
        const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
        check(b->text(), QSize(fm.horizontalAdvance(Shown(b->text())) + 2 * margin, fm.height() + 2), b->size());
    }
    for (const QRadioButton* r : window->findChildren<QRadioButton*>()) {
        if (!r->isVisibleTo(window)) continue;
        const QFontMetrics fm = r->fontMetrics();
        const QStyle* st = r->style();
        const int indicator = st->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, r);
        const int indicatorH = st->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, r);
        const int spacing = st->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, r);
        check(r->text(), QSize(indicator + spacing + fm.horizontalAdvance(Shown(r->text())), std::max(indicatorH, fm.height())),
              r->size());
    }
    for (const QComboBox* box : window->findChildren<QComboBox*>()) {
        const QLineEdit* edit = box->lineEdit();
        if (!box->isVisibleTo(window) || !edit) continue;
        // The edit field's own text margins (2 px a side) come off its width.
        const QSize room(edit->width() - 4, edit->height());
        const QFontMetrics fm = edit->fontMetrics();
        for (int i = 0; i < box->count(); ++i)
            check(box->itemText(i), QSize(fm.horizontalAdvance(box->itemText(i)), fm.height()), room);
    }
    return cut;
}

}  // namespace textfit
