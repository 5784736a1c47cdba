#pragma once
#include "platform/app_paths.h"

namespace morv {
// The program's folders on this machine (needs a QCoreApplication).
AppPaths QtAppPaths();
}  // namespace morv
