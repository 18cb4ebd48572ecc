#include "vumak/shell/admission.h"

#include "vumak/shell/local_scheme.h"
#include "vumak/shell/stock.h"

namespace vumak::shell {

PageDocument page_document(std::string_view address, std::string_view origin) {
  PageDocument document;
  document.address = address;
  if (auto parsed = url::parse(address)) {
    document.local = is_local_address(*parsed);
    document.url = std::move(*parsed);
  }
  document.opaque = origin == "null";
  return document;
}

bool carries_key(std::string_view call, std::string_view key) {
  if (key.empty() || call.size() < key.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < key.size(); ++i) diff |= static_cast<unsigned char>(call[i] ^ key[i]);
  return diff == 0;
}

Admission admit_call(const CallToAdmit& call, std::string_view key, const AdmissionPolicy& policy,
                     std::mutex& lock) {
  // 1. The call's origin: the document that made it. An opaque origin is no origin at all.
  const PageDocument* document = call.document;
  const bool local = document != nullptr && document->local && !document->opaque;
  const url::Url* page = document == nullptr || local || document->opaque || !document->url
                             ? nullptr
                             : &*document->url;

  // 2. This run's key, or no answer at all.
  if (!carries_key(call.call, key)) return Admission::Dropped;
  const std::string_view command = call.call.substr(key.size());

  // A document that has gone, or that has not announced itself, makes no calls.
  if (document == nullptr) return Admission::Refused;

  // 3-5. The program's grants, under the admission lock.
  // Without a policy nothing is granted.
  if (!policy.granted) return Admission::Refused;
  bool granted = false;
  bool own_manifest = true;
  {
    std::lock_guard held(lock);
    granted = policy.granted(AdmissionRequest{
        .command = command,
        .window_label = call.window_label,
        .webview_label = call.webview_label,
        .local = local,
        .page = page,
    });
    own_manifest = policy.has_own_manifest;
  }
  const bool checked = command.starts_with(stock_command_prefix) || !local || own_manifest;
  return granted || !checked ? Admission::Admitted : Admission::Refused;
}

}  // namespace vumak::shell
