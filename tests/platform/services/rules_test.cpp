// The shared safety rules: which gallery names and URLs are let through.
#include <gtest/gtest.h>

#include <string>

#include "platform/services/ads.h"
#include "platform/services/device.h"

namespace engine {
namespace {

struct NameCase {
    std::string name;
    bool safe;
};
// A failing case names itself rather than printing its bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class GalleryNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(GalleryNameTest, OnlyPlainNamesInsideTheAlbumPass) {
    EXPECT_EQ(isSafeGalleryName(GetParam().name), GetParam().safe) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, GalleryNameTest,
    ::testing::Values(NameCase{"Vestalo0.png", true}, NameCase{"Kelvaro", true},
                      NameCase{"my photo 12.png", true}, NameCase{"Fotó.png", true},
                      NameCase{"", false}, NameCase{".", false}, NameCase{"..", false},
                      NameCase{".hidden.png", false}, NameCase{"../escape.png", false},
                      NameCase{"a..b.png", false}, NameCase{"sub/dir.png", false},
                      NameCase{"/etc/passwd", false}, NameCase{"win\\path.png", false},
                      NameCase{std::string("nul\0.png", 8), false},
                      NameCase{"line\nbreak.png", false}, NameCase{"tab\t.png", false},
                      NameCase{"del\x7f.png", false}));

struct UrlCase {
    std::string url;
    bool https;
};
void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << (c.url.size() > 100 ? c.url.substr(0, 40) + "... (" + std::to_string(c.url.size()) + " characters)" : c.url);
}

class HttpsUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(HttpsUrlTest, OnlyHttpsWithAHostPasses) {
    EXPECT_EQ(isHttpsUrl(GetParam().url), GetParam().https) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, HttpsUrlTest,
    ::testing::Values(UrlCase{"https://example.org/privacy", true},
                      UrlCase{"HTTPS://Example.org", true}, UrlCase{"https://a.b:8443/x?y#z", true},
                      UrlCase{"https://[::1]/", true}, UrlCase{"http://example.org", false},
                      UrlCase{"https:/example.org", false}, UrlCase{"https://", false},
                      UrlCase{"https:///path", false}, UrlCase{"https://:443/", false},
                      UrlCase{"https://user@/x", false}, UrlCase{"file:///etc/passwd", false},
                      UrlCase{"javascript:alert(1)", false}, UrlCase{"market://details?id=x", false},
                      UrlCase{" https://example.org", false},
                      UrlCase{"https://example.org/a b", false},
                      UrlCase{"https://example.org/\n", false},
                      UrlCase{std::string("https://ex\0ample.org", 20), false},
                      UrlCase{"", false}, UrlCase{"https://[]/", false},
                      // Parsed, not pattern-matched: the host must be a host.
                      UrlCase{"https://play.example.com/store/apps/details?id=com.x&hl=en", true},
                      UrlCase{"https://example.org/a%20b", true}, UrlCase{"https://example.org.", true},
                      UrlCase{"https://[2001:db8::1]:8443/x", true},
                      UrlCase{"https://[::1]evil", false}, UrlCase{"https://[::1]evil.org/", false},
                      UrlCase{"https://[::1]:", false}, UrlCase{"https://[evil]/", false},
                      UrlCase{"https://example.org;rm -rf/", false},
                      UrlCase{"https://example.org/;reboot", false},
                      UrlCase{"https://example.org/`id`", false},
                      UrlCase{"https://example.org/$(id)", false},
                      UrlCase{"https://$HOME.example.org/", false},
                      UrlCase{"https://good.example@evil.example/", false},
                      UrlCase{"https://exa mple.org/", false}, UrlCase{"https://example.org	/", false},
                      UrlCase{"https://example.org/", false},
                      UrlCase{"https://example.org/cafÃ©", false},
                      UrlCase{"https://example.org/%zz", false}, UrlCase{"https://example.org/%4", false},
                      UrlCase{"https://-bad.example/", false}, UrlCase{"https://a..b/", false},
                      UrlCase{"https://example.org:0/", false}, UrlCase{"https://example.org:65536/", false},
                      UrlCase{"https://example.org:44x/", false},
                      UrlCase{"https://example.org/<script>", false},
                      UrlCase{"https://example.org/a|b", false},
                      UrlCase{"https://example.org\\@evil/", false},
                      // At most 2048 characters, the longest link a browser is sure to take.
                      UrlCase{"https://example.org/" + std::string(2048 - 20, 'a'), true},
                      UrlCase{"https://example.org/" + std::string(2049 - 20, 'a'), false},
                      UrlCase{"https://example.org/" + std::string(100'000, 'a'), false}));

TEST(AdNames, EveryKindHasAReadableName) {
    EXPECT_STREQ(name(ShowError::notReady), "NOT_READY");
    EXPECT_STREQ(name(LoadError::noFill), "NO_FILL");
    EXPECT_STREQ(name(InitializationError::internalError), "INTERNAL_ERROR");
    EXPECT_STREQ(name(ShowCompletionState::completed), "COMPLETED");
    EXPECT_STREQ(name(ShowCompletionState::skipped), "SKIPPED");
}

}  // namespace
}  // namespace engine
