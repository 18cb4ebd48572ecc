// The resources area (body follows).
#include "area.h"

namespace vumak::shell::stock::resources {

StockAnswer close(Invoke& call) { return not_built_yet(call); }

}  // namespace vumak::shell::stock::resources
