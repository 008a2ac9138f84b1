// The privacy consent at menu start and the menu's three privacy actions.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "old Script/MianMEn.h"
#include "old Script/PrefKeys.h"
#include "old Script/load_privacy_firsttime.h"
#include "platform/core/log.h"
#include "shell_stage.h"

namespace {

// Builds a small menu scene in a test harness, calls the privacy actions directly and checks what
// they leave behind. The consent popup is one node shared by two components:
// load_privacy_firsttime, which gets it to settle at menu start, and MianMEn, whose actions show
// or hide it later. A test that needs a stored consent value must put it in h.prefs before open(),
// since menu start acts on it. Popup state and stored values are checked right after an action,
// while clicks are counted after a further frame.
struct Menu {
    engine::Harness h;
    engine::Node* popup = nullptr;
    MianMEn* menu = nullptr;
    engine::AudioCue* click = nullptr;

    void open(bool popupStartsActive) {
        h.open([this, popupStartsActive](engine::World& w) {
            engine::Node& root = w.createNode("Menu");
            popup = &root.createChild("Privacy");
            popup->setActive(popupStartsActive);
            click = &shelltest::cue(root, "Click", shelltest::sfx("click"));
            root.add<load_privacy_firsttime>().loadpolicyfirst = popup;
            menu = &root.add<MianMEn>();
            menu->PRicvacy = popup;
            menu->normalbt = click;
            menu->privacyPolicyUrl = "https://policy.invalid/privacy";
        });
        h.frame();
    }
    int clicks() const { return h.audio.playCount("click"); }
};

// An empty stored means the key is absent, which is not the same start as a stored 0, though both
// must show the popup and end with 0 stored.
struct ConsentCase {
    const char* name;
    std::optional<int> stored;
    bool shown;
    int storedAfter;
};
// A failing case names itself rather than printing its bytes.
void PrintTo(const ConsentCase& c, std::ostream* os) { *os << c.name; }

class ConsentAtMenuStart : public ::testing::TestWithParam<ConsentCase> {};

TEST_P(ConsentAtMenuStart, ShowsThePopupOnlyWhileNotAccepted) {
    const ConsentCase& c = GetParam();
    Menu m;
    if (c.stored) m.h.prefs.setInt(PrefKeys::FirstTermPolicy, *c.stored);
    // The popup starts in the other state, so the scene start must set it.
    m.open(!c.shown);
    EXPECT_EQ(m.popup->activeSelf(), c.shown);
    // hasKey tells a written 0 from a missing key: on a fresh install nothing was stored above, so
    // menu start itself has to write the 0.
    EXPECT_TRUE(m.h.prefs.hasKey(PrefKeys::FirstTermPolicy));
    EXPECT_EQ(m.h.prefs.getInt(PrefKeys::FirstTermPolicy), c.storedAfter);
}

// Only 0 counts as not accepted. Values such as 2 and -1 hide the popup and must stay stored as
// they are, not be turned into 1.
INSTANTIATE_TEST_SUITE_P(StoredValues, ConsentAtMenuStart,
                         ::testing::Values(ConsentCase{"FreshInstall", std::nullopt, true, 0},
                                           ConsentCase{"NotYetAccepted", 0, true, 0},
                                           ConsentCase{"Accepted", 1, false, 1},
                                           ConsentCase{"OtherValueCountsAsAccepted", 2, false, 2},
                                           ConsentCase{"NegativeCountsAsAccepted", -1, false, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Consent, AcceptHidesAndIsRememberedAtTheNextMenuStart) {
    Menu first;
    // Nothing is stored and the popup starts hidden, so the assertion below holds only if menu
    // start showed it.
    first.open(false);
    ASSERT_TRUE(first.popup->activeSelf());
    first.menu->AcceptUs();
    EXPECT_EQ(first.h.prefs.getInt(PrefKeys::FirstTermPolicy), 1);
    EXPECT_FALSE(first.popup->activeSelf());
    first.h.frame();
    EXPECT_EQ(first.clicks(), 1);

    // The second menu has a harness and store of its own, so the next launch is imitated by
    // copying the value over. Its popup starts visible, so finding it hidden shows that the stored
    // 1 was acted on.
    Menu later;
    later.h.prefs.setInt(PrefKeys::FirstTermPolicy,
                         first.h.prefs.getInt(PrefKeys::FirstTermPolicy));
    later.open(true);
    EXPECT_FALSE(later.popup->activeSelf());
}

TEST(Consent, PrivacyButtonReopensAndAcceptHidesAgain) {
    Menu m;
    m.h.prefs.setInt(PrefKeys::FirstTermPolicy, 1);
    m.open(false);
    m.menu->OpenPrivacy();
    EXPECT_TRUE(m.popup->activeSelf());
    m.menu->AcceptUs();
    EXPECT_FALSE(m.popup->activeSelf());
    EXPECT_EQ(m.h.prefs.getInt(PrefKeys::FirstTermPolicy), 1);
    m.h.frame();
    // One click for OpenPrivacy and one for AcceptUs.
    EXPECT_EQ(m.clicks(), 2);
}

TEST(Consent, VisitOpensThePolicyPageWithAClick) {
    Menu m;
    m.open(false);
    m.menu->VisitUs();
    m.h.frame();
    EXPECT_EQ(m.clicks(), 1);
    ASSERT_EQ(m.h.device.openedUrls.size(), 1u);
    EXPECT_EQ(m.h.device.openedUrls[0], "https://policy.invalid/privacy");
    EXPECT_TRUE(m.popup->activeSelf());  // the menu stays as it was
}

TEST(Consent, APolicyLinkThatIsNotHttpsOpensNothing) {
    for (const char* url : {"http://policy.invalid/", "file:///etc/passwd", "javascript:x"}) {
        SCOPED_TRACE(url);
        Menu m;
        m.open(false);
        // Set after the menu is open, so VisitUs must check the link at the moment of the call.
        m.menu->privacyPolicyUrl = url;
        // Capturing starts after open(), so lines logged while the scene was built cannot satisfy
        // the check below.
        engine::log::LogCapture log;
        m.menu->VisitUs();
        EXPECT_TRUE(m.h.device.openedUrls.empty());
        EXPECT_FALSE(log.lines().empty());
    }
}

// No policy page set: the privacy button shows the game's own notice, and
// only once the device's grown-ups' check is passed.
TEST(Consent, WithNoPolicyPageVisitShowsTheNoticeOnlyAfterTheGrownUpsCheck) {
    for (const bool passes : {false, true}) {
        SCOPED_TRACE(passes);
        Menu m;
        m.open(false);
        engine::Node& notice = m.popup->parent()->createChild("Notice");
        notice.setActive(false);
        m.menu->PrivacyNotice = &notice;
        m.menu->privacyPolicyUrl.clear();
        m.h.device.grownUpsPass = passes;
        m.menu->VisitUs();
        // The check is asked for exactly once, with this wording, whether it passes or not.
        EXPECT_EQ(m.h.device.grownUpChecks, std::vector<std::string>{"the privacy notice"});
        EXPECT_EQ(notice.activeSelf(), passes);
        EXPECT_TRUE(m.h.device.openedUrls.empty());
        EXPECT_TRUE(m.popup->activeSelf()) << "the consent stays behind it";
        m.menu->CloseNotice();
        EXPECT_FALSE(notice.activeSelf());
        m.h.frame();
        // VisitUs and CloseNotice click once each, so the count is 2 even when the check failed
        // and the notice never appeared.
        EXPECT_EQ(m.clicks(), 2);
    }
}

}  // namespace
