#include "platform/Profile.h"

#include <QSettings>

#include "platform/qt/QtConvert.h"

namespace plat {

namespace {

QSettings Settings() { return QSettings(QStringLiteral("quillon"), QStringLiteral("quillon")); }

QString KeyOf(const std::string& section, const std::string& key) {
    return qt::ToQString(section) + QLatin1Char('/') + qt::ToQString(key);
}

}  // namespace

std::string GetProfileString(const std::string& section, const std::string& key, const std::string& fallback) {
    const QVariant v = Settings().value(KeyOf(section, key));
    return v.isValid() ? qt::ToStdString(v.toString()) : fallback;
}

void WriteProfileString(const std::string& section, const std::string& key, const std::string& value) {
    QSettings s = Settings();
    s.setValue(KeyOf(section, key), qt::ToQString(value));
    s.sync();
}

bool GetProfileBool(const std::string& section, const std::string& key, bool fallback) {
    const QVariant v = Settings().value(KeyOf(section, key));
    return v.isValid() ? v.toBool() : fallback;
}

void WriteProfileBool(const std::string& section, const std::string& key, bool value) {
    QSettings s = Settings();
    s.setValue(KeyOf(section, key), value);
    s.sync();
}

}  // namespace plat
