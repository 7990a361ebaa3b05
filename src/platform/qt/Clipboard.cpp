/*
 * Moves text between std::string and the desktop clipboard; with no clipboard, setting does
 * nothing and getting returns an empty string.
 */
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/qt/QtConvert.h"

namespace plat {

void SetClipboardText(const std::string& text) {
    if (QClipboard* cb = QGuiApplication::clipboard()) cb->setText(qt::ToQString(text));
}

std::string GetClipboardText() {
    QClipboard* cb = QGuiApplication::clipboard();
    return cb ? qt::ToStdString(cb->text()) : std::string();
}

}  // namespace plat
