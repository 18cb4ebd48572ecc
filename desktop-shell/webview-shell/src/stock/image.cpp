// The image area (bodies follow).
#include "area.h"

namespace vumak::shell::stock::image {

StockAnswer create(Invoke& call) { return not_built_yet(call); }
StockAnswer from_bytes(Invoke& call) { return not_built_yet(call); }
StockAnswer from_path(Invoke& call) { return not_built_yet(call); }
StockAnswer rgba(Invoke& call) { return not_built_yet(call); }
StockAnswer size(Invoke& call) { return not_built_yet(call); }

}  // namespace vumak::shell::stock::image
