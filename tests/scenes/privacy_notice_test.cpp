// The game's own privacy notice: the consent popup's privacy button opens it
// only once a grown-up has passed the check, a policy page set in the
// settings takes its place, and the web site's page says the same.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "old Script/GameSettings.h"
#include "platform/services/desktop_device.h"
#include "platform/testing/harness.h"
#include "platform/ui/ui.h"
#include "scenes/privacy_notice.h"
#include "scenes/scenes.h"

namespace {

constexpr const char* kPolicyButton = "Popups/PrivacyPopup/Panel/Policy";

// The menu at its first start (the consent up), with the desktop's device and
// its real grown-ups' check drawn in the world.
struct FirstMenu {
    explicit FirstMenu(const std::string& settings = "") {
        engine::DesktopDeviceConfig config;
        config.world = &h.world;
        config.urlOpener = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        device = std::make_unique<engine::DesktopDevice>(std::move(config));
        h.world.services().device = device.get();
        scenes::registerGameScenes(h.world, std::make_shared<scenes::SceneContext>(
                                                VESTALO_ASSET_DIR, std::filesystem::path{}, GameSettings::parse(settings)));
        h.loadScene(scenes::kMenuScene);
        h.advance(0.5);
    }
    ~FirstMenu() {
        device.reset();
        h.world.services().device = &h.device;
    }
    bool shows(const char* path) const {
        const engine::Node* n = h.world.find(path);
        return n && n->activeInHierarchy();
    }
    bool noticeShown() const { return shows("Popups/PrivacyNotice"); }
    engine::GrownUpCheck* check() const { return device->grownUpCheck(); }
    void answer(bool right) {
        ASSERT_TRUE(check() && check()->isOpen());
        const std::string digits = std::to_string(check()->sum()->answer());
        if (!right) {
            ASSERT_TRUE(check()->press(digits[0] == '9' ? "1" : std::string(1, static_cast<char>(digits[0] + 1))));
        } else {
            for (char d : digits) ASSERT_TRUE(check()->press(std::string(1, d)));
            ASSERT_TRUE(check()->press("OK"));
        }
        h.advance(0.3);
    }

    engine::Harness h;
    std::unique_ptr<engine::DesktopDevice> device;
    std::vector<std::string> opened;
};

TEST(PrivacyNotice, OpensFromTheConsentOnlyAfterTheGrownUpsCheck) {
    FirstMenu m;
    ASSERT_TRUE(m.shows("Popups/PrivacyPopup"));
    ASSERT_FALSE(m.noticeShown());

    // "Not now", then a child's wrong digit: the notice stays closed.
    ASSERT_TRUE(engine::ui::tap(m.h.world, kPolicyButton));
    m.h.advance(0.3);
    ASSERT_TRUE(m.check() && m.check()->isOpen());
    EXPECT_FALSE(m.noticeShown()) << "nothing shows before the check is answered";
    ASSERT_TRUE(m.check()->press("Not now"));
    m.h.advance(0.3);
    EXPECT_FALSE(m.noticeShown());
    ASSERT_TRUE(engine::ui::tap(m.h.world, kPolicyButton));
    m.h.advance(0.3);
    m.answer(false);
    EXPECT_FALSE(m.check()->isOpen());
    EXPECT_FALSE(m.noticeShown());

    // A grown-up's right answer: the notice, over the consent, every paragraph on it.
    ASSERT_TRUE(engine::ui::tap(m.h.world, kPolicyButton));
    m.h.advance(0.3);
    m.answer(true);
    ASSERT_TRUE(m.noticeShown());
    EXPECT_TRUE(m.shows("Popups/PrivacyPopup")) << "the consent waits behind it";
    std::string shown;
    const engine::Node* notice = m.h.world.find("Popups/PrivacyNotice");
    m.h.world.forEachNode([&](engine::Node& n) {
        for (const engine::Node* up = &n; up; up = up->parent())
            if (up == notice) {
                if (auto* text = n.get<engine::ui::Text>()) shown += text->text + "\n";
                break;
            }
    });
    EXPECT_NE(shown.find(scenes::kPrivacyNoticeTitle), std::string::npos);
    for (const char* paragraph : scenes::kPrivacyNotice) EXPECT_NE(shown.find(paragraph), std::string::npos) << paragraph;
    // It covers the consent: a tap on Accept's place does not accept.
    const engine::Node* accept = m.h.world.find("Popups/PrivacyPopup/Panel/Accept");
    const auto r = accept->get<engine::ui::Widget>()->screenRect();
    EXPECT_NE(engine::ui::widgetAt(m.h.world, {r.x + r.width / 2, r.y + r.height / 2}), accept->get<engine::ui::Widget>());

    // Closed, the consent is as it was; nothing was opened outside the game.
    ASSERT_TRUE(engine::ui::tap(m.h.world, "Popups/PrivacyNotice/Panel/Close"));
    m.h.frame();
    EXPECT_FALSE(m.noticeShown());
    EXPECT_TRUE(m.shows("Popups/PrivacyPopup"));
    EXPECT_TRUE(m.opened.empty());
}

// A packager's policy page takes the notice's place, behind the same check.
TEST(PrivacyNotice, APolicyPageInTheSettingsWins) {
    FirstMenu m("privacy_policy_url = https://policy.invalid/privacy\n");
    ASSERT_TRUE(engine::ui::tap(m.h.world, kPolicyButton));
    m.h.advance(0.3);
    EXPECT_TRUE(m.opened.empty()) << "not before the check";
    m.answer(true);
    EXPECT_EQ(m.opened, std::vector<std::string>{"https://policy.invalid/privacy"});
    EXPECT_FALSE(m.noticeShown());
}

// The site's page (privacy.html) says every sentence the game says.
TEST(PrivacyNotice, TheWebPageSaysWhatTheGameSays) {
    std::ifstream in(VESTALO_PAGE_DIR "/privacy.html");
    ASSERT_TRUE(in) << VESTALO_PAGE_DIR "/privacy.html";
    std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The page's own line breaks and the HTML apostrophe read as the game's text.
    for (char& c : page)
        if (c == '\n') c = ' ';
    for (std::string::size_type at; (at = page.find("&rsquo;")) != std::string::npos;) page.replace(at, 7, "'");
    for (std::string::size_type at; (at = page.find("  ")) != std::string::npos;) page.erase(at, 1);
    for (const char* paragraph : scenes::kPrivacyNotice) {
        std::string line = paragraph;
        for (char& c : line)
            if (c == '\n') c = ' ';
        EXPECT_NE(page.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(page.find("<script"), std::string::npos) << "a page with no script";
    EXPECT_EQ(page.find("http://"), page.find("http://www.w3.org")) << "no other site";
}

}  // namespace
