/*
 * Tables for two functions on installer names: one reduces a text to a bare file name of at most
 * 128 bytes or refuses it, the other reads the installer kind from the suffix.
 */
#include "installer_name.h"

#include <gtest/gtest.h>

#include <string>

namespace vumak::app {
namespace {

TEST(SanitizeInstallerName, Cases) {
  // The longest name that passes; one more "a" in front makes 129 bytes and is refused.
  const std::string long_name = std::string(124, 'a') + ".deb";  // 128 bytes
  struct Case {
    std::string text;
    std::string name;  // empty: "bad installer name"
  };
  // Only the part after the last slash or backslash counts, so "setup.exe/" leaves nothing and is
  // an error. Blanks, brackets and non-ASCII bytes are dropped, and dots go from both ends but
  // stay inside, as in "a..b.deb".
  const Case cases[] = {
      {"../../etc/passwd", "passwd"},
      {"C:\\Downloads\\Setup.EXE", "Setup.EXE"},
      {"...app.deb...", "app.deb"},
      {"my app (1).AppImage", "myapp1.AppImage"},
      {"dir\\sub/x-1_2.3.msi", "x-1_2.3.msi"},
      {"na\xc3\xafve.deb", "nave.deb"},  // non-ASCII letters go too
      {"a..b.deb", "a..b.deb"},
      {long_name, long_name},
      {"." + long_name + ".", long_name},  // trimmed before the length is measured
      {"a" + long_name, ""},
      {"", ""},
      {"///", ""},
      {"...", ""},
      {"setup.exe/", ""},
      {"() []", ""},
  };
  for (const auto& c : cases) {
    auto name = sanitize_installer_name(c.text);
    if (c.name.empty()) {
      // The message reads the value only when the assertion fails, which is when there is one.
      ASSERT_FALSE(name) << c.text << " gave " << *name;
      EXPECT_EQ(name.error(), "bad installer name");
    } else {
      ASSERT_TRUE(name) << c.text;
      EXPECT_EQ(*name, c.name);
    }
  }
}

TEST(InstallerKind, BySuffixIgnoringAsciiCase) {
  using enum InstallerKind;
  struct Case {
    std::string_view name;
    std::optional<InstallerKind> kind;
  };
  // The dot belongs to the suffix: "exe" has no kind while ".deb" has one. The last suffix
  // decides, so "setup.exe.zip" has none.
  const Case cases[] = {
      {"setup.exe", Exe},
      {"Setup.EXE", Exe},
      {"pkg.msi", Msi},
      {"app.AppImage", AppImage},
      {"APP.APPIMAGE", AppImage},
      {"app.deb", Deb},
      {".deb", Deb},
      {"passwd", std::nullopt},
      {"setup.exe.zip", std::nullopt},
      {"exe", std::nullopt},
      {"appimage", std::nullopt},
      {"pkg.rpm", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(installer_kind(c.name), c.kind) << c.name;
}

}  // namespace
}  // namespace vumak::app
