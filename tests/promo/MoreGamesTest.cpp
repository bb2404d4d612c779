// The more-games panel over its real template: the picture it shows at each showing, the saved
// position, pictures still on their way, and the link it opens.
#include "PromoFixture.h"
#include "ads/AdPrefKeys.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "promo/OtherGameController.h"

namespace {

using namespace wf;
using wf::test::picture;

struct MoreGames : wf::test::PromoWorld {
    OtherGameController* panel = nullptr;
    std::vector<std::shared_ptr<const net::Image>> pictures;

    MoreGames() {
        GameObject* p = copy("UI/MoreGames");
        p->setActive(false);
        panel = p->getComponent<OtherGameController>();
    }
    // `arrived`: one letter per address, 'y' for a picture that is here.
    void list(const std::string& arrived) {
        cfg().MgImgLinkList.clear();
        cfg().MgLinkToList.clear();
        am->MgImgList.clear();
        pictures.clear();
        for (size_t i = 0; i < arrived.size(); ++i) {
            cfg().MgImgLinkList.push_back("http://127.0.0.1/mg" + std::to_string(i) + ".png");
            cfg().MgLinkToList.push_back("https://play.google.com/store/apps/details?id=game" +
                                         std::to_string(i));
            pictures.push_back(arrived[i] == 'y' ? picture(8 + static_cast<int>(i), 8) : nullptr);
            am->MgImgList.push_back(pictures.back());
        }
    }
    // Shows the panel; returns whether it stayed up.
    bool show() {
        panel->gameObject().setActive(false);
        panel->gameObject().setActive(true);
        h.frames(1);
        return panel->gameObject().activeSelf();
    }
    int shownWidth() const {
        auto& t = panel->OtherGameImage->texture;
        return t ? t->width() : -1;
    }
};

TEST_F(MoreGames, EachShowingTakesTheNextPictureAndSavesItsPosition) {
    start();
    list("yyy");
    prefs::setInt(ads::AdPrefKeys::LastShownMGIndex, 2);
    const int expected[] = {0, 1, 2, 0};
    for (int want : expected) {
        ASSERT_TRUE(show());
        EXPECT_EQ(panel->OtherGameIndex, want);
        EXPECT_EQ(shownWidth(), 8 + want);
        EXPECT_EQ(prefs::getInt(ads::AdPrefKeys::LastShownMGIndex), want);
    }
    // It grows in from nothing after 0.3 s and is full size once the spring has settled.
    show();
    EXPECT_FLOAT_EQ(panel->transform().localScale().x, 0.0f);
    h.seconds(1.5);
    EXPECT_NEAR(panel->transform().localScale().x, 1.0f, 1e-3);
}

TEST_F(MoreGames, APictureStillOnItsWayHidesThePanelButTheRotationMovesOn) {
    start();
    list("yny");
    prefs::setInt(ads::AdPrefKeys::LastShownMGIndex, 0);
    EXPECT_FALSE(show());
    EXPECT_EQ(prefs::getInt(ads::AdPrefKeys::LastShownMGIndex), 1);
    EXPECT_TRUE(show());
    EXPECT_EQ(panel->OtherGameIndex, 2);
    // The missing one arrives: its turn comes round again.
    am->MgImgList[1] = picture(20, 8);
    EXPECT_TRUE(show());
    EXPECT_TRUE(show());
    EXPECT_EQ(shownWidth(), 20);
}

TEST_F(MoreGames, WithoutAddressesOrPicturesThePanelHidesAndThePositionStays) {
    start();
    prefs::setInt(ads::AdPrefKeys::LastShownMGIndex, 1);
    list("");
    EXPECT_FALSE(show());
    list("yy");
    am->MgImgList.clear();
    EXPECT_FALSE(show());
    EXPECT_EQ(prefs::getInt(ads::AdPrefKeys::LastShownMGIndex), 1);
    // A saved position from a longer list starts again at the first picture.
    list("yy");
    prefs::setInt(ads::AdPrefKeys::LastShownMGIndex, 7);
    EXPECT_TRUE(show());
    EXPECT_EQ(panel->OtherGameIndex, 0);
}

TEST_F(MoreGames, PressingThePanelOpensTheShownGamesPageAndHidesIt) {
    start();
    list("yy");
    prefs::setInt(ads::AdPrefKeys::LastShownMGIndex, 0);
    ASSERT_TRUE(show());
    h.seconds(1.5);
    input::scripted()->tap(centreOf(panel->OtherGameImage->gameObject()));
    h.frames(3);
    EXPECT_FALSE(panel->gameObject().activeSelf());
    EXPECT_EQ(services::host::openedUrls(),
              std::vector<std::string>{"https://play.google.com/store/apps/details?id=game1"});
    // A picture without a target address opens nothing.
    cfg().MgLinkToList.resize(1);
    prefs::setInt(ads::AdPrefKeys::LastShownMGIndex, 0);
    ASSERT_TRUE(show());
    ASSERT_EQ(panel->OtherGameIndex, 1);
    panel->MGBtnClick();
    EXPECT_FALSE(panel->gameObject().activeSelf());
    EXPECT_EQ(services::host::openedUrls().size(), 1u);
}

}  // namespace
