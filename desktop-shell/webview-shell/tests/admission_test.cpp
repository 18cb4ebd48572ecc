// Admission's own steps: the key, the calling document, the call's origin, whether the grant
// check applies; the grants themselves are a stand-in policy here.
#include "vumak/shell/admission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vumak::shell {
namespace {

// Calls below are written as this key followed directly by the command, so "K3yother" asks for the
// command "other".
constexpr std::string_view key = "K3y";

// The key has to be a complete, case-sensitive prefix; what follows it does not matter. An empty
// key is a prefix of any text, so the last two cases pin down that it is never accepted.
TEST(CarriesKey, TheWholeKeyFirst) {
  struct Case {
    std::string_view call;
    std::string_view key;
    bool carries;
  };
  for (const Case& c : {
           Case{"K3yvumak_app_ready", key, true},
           Case{"K3y", key, true},  // the key alone
           Case{"K3", key, false},
           Case{"k3yvumak_app_ready", key, false},  // case counts
           Case{"X3yvumak_app_ready", key, false},
           Case{"K3Xvumak_app_ready", key, false},
           Case{"vumak_app_ready", key, false},
           Case{"", key, false},
           Case{"anything", "", false},  // without a key nothing carries it
           Case{"", "", false},
       }) {
    EXPECT_EQ(carries_key(c.call, c.key), c.carries) << c.call << " / " << c.key;
  }
}

// The origin "null" makes a document opaque, whatever its address says. `local` depends on the
// address alone, so a local page with an opaque origin is both, while another host under the same
// scheme is not local.
TEST(PageDocument, ItsOriginFromItsAddressUnlessOpaque) {
  struct Case {
    std::string_view address;
    std::string_view origin;
    bool parses;
    bool local;
    bool opaque;
  };
  for (const Case& c : {
           Case{"https://app.vumak.example/p?q#f", "https://app.vumak.example", true, false, false},
           Case{"app://localhost/index.html", "app://localhost", true, true, false},
           Case{"app://localhost/", "null", true, true, true},
           Case{"app://otherhost/", "app://otherhost", true, false, false},
           Case{"https://app.vumak.example/", "null", true, false, true},
           Case{"about:blank", "null", true, false, true},
           Case{"no address", "", false, false, false},
       }) {
    const PageDocument d = page_document(c.address, c.origin);
    // The address is kept word for word even when it does not parse.
    EXPECT_EQ(d.address, c.address);
    EXPECT_EQ(d.url.has_value(), c.parses) << c.address;
    EXPECT_EQ(d.local, c.local) << c.address;
    EXPECT_EQ(d.opaque, c.opaque) << c.address << " " << c.origin;
  }
}

// A policy that records what it was asked and grants the names it was told.
struct StandIn {
  // By default no name is granted and an own manifest exists, so that calls reach the grant check
  // and are refused there.
  explicit StandIn(std::vector<std::string> granted = {}, bool own = true)
      : granted_names(std::move(granted)), own_manifest(own) {}

  std::vector<std::string> granted_names;
  bool own_manifest;
  mutable std::vector<std::string> asked;

  // The callback captures this object, which therefore has to outlive the policy made from it.
  AdmissionPolicy policy() const {
    return AdmissionPolicy{
        .granted =
            [this](const AdmissionRequest& r) {
              asked.push_back(std::string(r.command) + " " + std::string(r.window_label) +
                              (r.local             ? " local"
                               : r.page != nullptr ? " " + r.page->href()
                                                   : " no origin"));
              return std::find(granted_names.begin(), granted_names.end(), r.command) !=
                     granted_names.end();
            },
        .has_own_manifest = own_manifest,
    };
  }
};

// Every call gets a fresh mutex and the label "main" for both window and webview, so tests differ
// only in policy, call and document.
Admission admit(const StandIn& stand_in, std::string_view call, const PageDocument* document) {
  std::mutex lock;
  return admit_call(
      CallToAdmit{
          .call = call, .document = document, .window_label = "main", .webview_label = "main"},
      key, stand_in.policy(), lock);
}

// The order of the steps shows in two ways: in the result, and in `asked`, which holds just two of
// the five calls.
TEST(AdmitCall, TheKeyFirstThenTheDocumentThenTheGrants) {
  using enum Admission;
  const StandIn stand_in({"granted"});
  const PageDocument page =
      page_document("https://app.vumak.example/p", "https://app.vumak.example");
  EXPECT_EQ(admit(stand_in, "K3ygranted", &page), Admitted);
  EXPECT_EQ(admit(stand_in, "K3yother", &page), Refused);
  // Without the key a call is dropped, from whichever document.
  EXPECT_EQ(admit(stand_in, "granted", &page), Dropped);
  // Both the key and the document are missing here. Dropped and not Refused proves that the key is
  // tested first.
  EXPECT_EQ(admit(stand_in, "WRONGgranted", nullptr), Dropped);
  // A call of a document that is no longer the committed one is refused, granted or not.
  EXPECT_EQ(admit(stand_in, "K3ygranted", nullptr), Refused);
  // Neither the dropped nor the stale calls reached the policy.
  EXPECT_EQ(stand_in.asked, (std::vector<std::string>{"granted main https://app.vumak.example/p",
                                                      "other main https://app.vumak.example/p"}));
}

// Nothing is granted, so all four calls are refused; what counts is the origin the policy was
// asked about. An opaque document has none, even at a local address, and neither has one whose
// address does not parse.
TEST(AdmitCall, TheCallOriginIsTheCallingDocuments) {
  const StandIn stand_in;
  const PageDocument local = page_document("app://localhost/", "app://localhost");
  const PageDocument sandboxed_local = page_document("app://localhost/", "null");
  const PageDocument sandboxed = page_document("https://app.vumak.example/", "null");
  const PageDocument unparsed = page_document("no address", "");
  for (const PageDocument* d : {&local, &sandboxed_local, &sandboxed, &unparsed})
    EXPECT_EQ(admit(stand_in, "K3yx", d), Admission::Refused);
  EXPECT_EQ(stand_in.asked, (std::vector<std::string>{"x main local", "x main no origin",
                                                      "x main no origin", "x main no origin"}));
}

TEST(AdmitCall, OnlyOwnCommandsOfLocalPagesSkipTheCheckAndOnlyWithoutAManifest) {
  using enum Admission;
  const StandIn without({}, false);
  const StandIn with({}, true);
  const PageDocument local = page_document("app://localhost/", "app://localhost");
  const PageDocument remote =
      page_document("https://app.vumak.example/", "https://app.vumak.example");
  EXPECT_EQ(admit(without, "K3yown_command", &local), Admitted);
  EXPECT_EQ(admit(without, "K3yplugin:app|name", &local), Refused);
  EXPECT_EQ(admit(without, "K3yown_command", &remote), Refused);
  EXPECT_EQ(admit(with, "K3yown_command", &local), Refused);
}

// A local page calling an own command without a manifest is admitted in the test above. Here the
// empty check function alone turns the same situation into a refusal.
TEST(AdmitCall, WithoutAPolicyNothingIsAdmitted) {
  std::mutex lock;
  const PageDocument local = page_document("app://localhost/", "app://localhost");
  EXPECT_EQ(
      admit_call(
          CallToAdmit{
              .call = "K3yx", .document = &local, .window_label = "main", .webview_label = "main"},
          key, AdmissionPolicy{.granted = nullptr, .has_own_manifest = false}, lock),
      Admission::Refused);
}

}  // namespace
}  // namespace vumak::shell
