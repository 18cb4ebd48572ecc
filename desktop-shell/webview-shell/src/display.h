// GDK's monitors in the page's terms: physical pixels. Main thread only.
#pragma once

#include <gdk/gdk.h>

#include "vumak/shell/monitor.h"

namespace vumak::shell {

Monitor monitor_of(GdkMonitor* monitor);

}  // namespace vumak::shell
