// The program's part of command admission: its grant table, handed to the shell, which runs the
// admission steps.
#pragma once

#include <memory>

#include "vumak/context/app_context.h"
#include "vumak/shell/admission.h"

namespace vumak::app {

// A call is granted when resolve_grant finds an entry for it in `access`; a remote page without
// an address to match finds none.
bool grants_call(const context::AccessTables& access, const shell::AdmissionRequest& request);

// The policy of the context's access tables, which it keeps alive.
shell::AdmissionPolicy admission_policy(std::shared_ptr<const context::AccessTables> access);

}  // namespace vumak::app
