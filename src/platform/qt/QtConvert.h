// Conversions between the program's plain types and Qt's.
#pragma once
#include <QColor>
#include <QRect>
#include <QString>
#include <string>

#include "platform/Types.h"

namespace plat::qt {

inline QColor ToQColor(COLORREF c) { return QColor(int(GetRValue(c)), int(GetGValue(c)), int(GetBValue(c))); }
inline COLORREF ToColorRef(QRgb rgb) { return RGB(unsigned(qRed(rgb)), unsigned(qGreen(rgb)), unsigned(qBlue(rgb))); }

inline QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }
inline RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

inline QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string ToStdString(const QString& s) { return s.toStdString(); }

// The virtual-key code of a Qt key (0 when the program has no name for it).
UINT ToVirtualKey(int qtKey);

}  // namespace plat::qt
