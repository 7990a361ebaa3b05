// The font a readout needs for its whole text to fit its box: the label's
// own font, made smaller in half points until the text fits. Finding it
// shapes the text at every size tried, so the answer is kept per room and
// text shape: readings of one instrument share a shape ("10000012.300000"
// and "10000013.100000" alike), so a stream of them is measured once.
#pragma once
#include <QFont>
#include <QString>
#include <map>
#include <tuple>

namespace plat::qt {

class TextFitCache {
public:
    // `base` shrunk until `text` is at most `room` pixels wide (or 4 points).
    QFont FontFor(const QFont& base, int room, const QString& text);

private:
    // The text with every digit made '0' when the font's digits all have one
    // width (so the shape alone sets the width), else the text itself.
    QString Shape(const QString& fontKey, const QFont& base, const QString& text);
    // The key of `base`; making one formats the whole font description.
    const QString& KeyOf(const QFont& base);

    using Key = std::tuple<QString, int, QString>;  // font, room, shape
    std::map<Key, double> m_sizes;
    std::map<QString, bool> m_tabularDigits;  // per font
    QFont m_lastFont;
    QString m_lastKey;
};

}  // namespace plat::qt
