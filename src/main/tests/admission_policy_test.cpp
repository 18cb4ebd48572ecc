/*
 * Tests the admission policy by sending calls through the shell's own admission function, as a
 * page's call would be. The fixture builds fresh access tables, and `admit` wraps a command,
 * window label, address and origin into one call under a policy made from those tables. The tests
 * vary one or more of these inputs and compare the verdict. The last test asks the grant function
 * directly, for a request that the helper cannot express.
 */
#include "admission_policy.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>

namespace vumak::app {
namespace {

constexpr std::string_view key = "run-key";
constexpr std::string_view local_page = "app://localhost/";

class Admission : public testing::Test {
 protected:
  // Each call builds its own tables, so changing the manifest flag for one test cannot affect
  // another.
  static std::shared_ptr<const context::AccessTables> tables(bool own_manifest = true) {
    auto t = std::make_shared<context::AccessTables>(context::build_access_tables());
    t->has_own_manifest = own_manifest;
    return t;
  }
  // The shell's admission of `command` from a document at `address` with `origin` in the window
  // `label`, under the program's policy.
  static shell::Admission admit(const shell::AdmissionPolicy& policy, std::string_view command,
                                std::string_view label, std::string_view address,
                                std::string_view origin = "") {
    // Address and origin both matter: the local page is admitted with the default empty origin and
    // refused with "null".
    const shell::PageDocument document = shell::page_document(address, origin);
    // The key and the command travel as one string, key first, and the expected key is passed
    // separately below. The calls here carry the right key, so a refusal comes from the policy and
    // not from the key.
    const std::string call = std::string(key) + std::string(command);
    std::mutex lock;
    return shell::admit_call(
        shell::CallToAdmit{
            .call = call, .document = &document, .window_label = label, .webview_label = label},
        key, policy, lock);
  }
};

// Several refused rows change one thing in the first row: the window label, the port, the scheme
// or a trailing dot on the host. In the row with "@", the text before it is user information, so
// the real host is evil.example.
TEST_F(Admission, FollowsTheGrantTable) {
  using enum shell::Admission;
  struct Case {
    const char* command;
    const char* label;
    const char* address;
    shell::Admission admission;
  };
  const auto policy = admission_policy(tables());
  for (const Case& c : {
           Case{"vumak_app_ready", "main", "https://app.vumak.example/x", Admitted},
           Case{"plugin:app|version", "main", "app://localhost/", Admitted},
           Case{"vumak_app_ready", "main", "app://localhost/index.html", Admitted},
           Case{"vumak_app_ready", "private-1", "https://deep.sub.vumak.example/", Admitted},
           Case{"plugin:window|close", "main", "https://app.vumak.example/", Refused},
           Case{"vumak_app_ready", "vumak-game", "https://app.vumak.example/", Refused},
           Case{"vumak_app_ready", "main", "https://foreign.example/", Refused},
           Case{"vumak_app_ready", "main", "https://app.vumak.example:8443/", Refused},
           Case{"vumak_app_ready", "main", "https://app.vumak.example.evil.example/", Refused},
           Case{"vumak_app_ready", "main", "https://app.vumak.example./", Refused},
           Case{"vumak_app_ready", "main", "https://app.vumak.example@evil.example/", Refused},
           Case{"vumak_app_ready", "main", "http://app.vumak.example/", Refused},
           Case{"vumak_app_ready", "main", "about:blank", Refused},
           Case{"vumak_app_ready", "main", "not an address", Refused},  // nothing to match
       }) {
    // The streamed command, label and address identify the failing row, since all rows share this
    // line.
    EXPECT_EQ(admit(policy, c.command, c.label, c.address), c.admission)
        << c.command << " " << c.label << " " << c.address;
  }
}

// A sandboxed document keeps its address while its origin serializes as "null". Each page is
// therefore tried twice with the same address, and only the origin decides between refusal and
// admission.
TEST_F(Admission, ADocumentOfAnOpaqueOriginHasNoOrigin) {
  const auto policy = admission_policy(tables());
  struct Page {
    const char* address;
    const char* origin;  // its own, when its origin is not opaque
  };
  for (const Page& p : {Page{"https://app.vumak.example/", "https://app.vumak.example"},
                        Page{"app://localhost/", "app://localhost"}}) {
    EXPECT_EQ(admit(policy, "plugin:app|version", "main", p.address, "null"),
              shell::Admission::Refused)
        << p.address;
    EXPECT_EQ(admit(policy, "plugin:app|version", "main", p.address, p.origin),
              shell::Admission::Admitted)
        << p.address;
  }
}

// The exemption needs three things together: no manifest, an own command name and a local page
// with a usable origin. The window label "vumak-game" is used throughout because it has no grant,
// so an admission here can only come from the skipped check.
TEST_F(Admission, WithoutAManifestOfItsOwnLocalOwnCommandsSkipTheCheck) {
  using enum shell::Admission;
  const auto policy = admission_policy(tables(false));
  EXPECT_FALSE(policy.has_own_manifest);
  // Own names from the local page, any window: no check.
  EXPECT_EQ(admit(policy, "vumak_app_ready", "vumak-game", local_page), Admitted);
  // A made-up name gets through as well, which shows that the name isn't looked up in the tables.
  EXPECT_EQ(admit(policy, "anything_at_all", "vumak-game", local_page), Admitted);
  // Stock names, remote pages and sandboxed local pages are checked all the same.
  EXPECT_EQ(admit(policy, "plugin:app|version", "vumak-game", local_page), Refused);
  // Being remote is enough to bring the check back, and this window has no grant for the command.
  EXPECT_EQ(admit(policy, "vumak_app_ready", "vumak-game", "https://app.vumak.example/"), Refused);
  EXPECT_EQ(admit(policy, "vumak_app_ready", "vumak-game", local_page, "null"), Refused);
  // With it, local own calls are checked too.
  EXPECT_EQ(admit(admission_policy(tables()), "vumak_app_ready", "vumak-game", local_page),
            Refused);
}

// Command and label are ones that the grant table admits for a matching address, so the null page
// is what causes the refusal. The function must answer false without reading through that pointer.
TEST_F(Admission, ARemotePageWithoutAnAddressIsNotGranted) {
  const auto access = tables();
  EXPECT_FALSE(grants_call(*access, shell::AdmissionRequest{.command = "vumak_app_ready",
                                                            .window_label = "main",
                                                            .webview_label = "main",
                                                            .local = false,
                                                            .page = nullptr}));
}

}  // namespace
}  // namespace vumak::app
