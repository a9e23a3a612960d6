#pragma once

#include <functional>

class QObject;

namespace vexa
{

// An event of the window's widgets: raised with the object the user acted on (a menu item, a button), only
// when somebody bound it.
using TKyNotifyEvent = std::function<void(QObject* aSender)>;

} // namespace vexa
