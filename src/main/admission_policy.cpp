#include "admission_policy.h"

namespace vumak::app {

bool grants_call(const context::AccessTables& access, const shell::AdmissionRequest& request) {
  if (!request.local && request.page == nullptr) return false;  // no address to match
  const auto origin =
      request.local ? context::CallOrigin::local() : context::CallOrigin::remote(*request.page);
  return context::resolve_grant(access, request.command, request.window_label,
                                request.webview_label, origin)
      .has_value();
}

shell::AdmissionPolicy admission_policy(std::shared_ptr<const context::AccessTables> access) {
  const bool own_manifest = access->has_own_manifest;
  return shell::AdmissionPolicy{
      .granted =
          [access = std::move(access)](const shell::AdmissionRequest& request) {
            return grants_call(*access, request);
          },
      .has_own_manifest = own_manifest,
  };
}

}  // namespace vumak::app
