// The application icon as the windows and the about box show it.
#pragma once
#include <QIcon>

namespace plat::qt {

QIcon AppIcon();

}  // namespace plat::qt
