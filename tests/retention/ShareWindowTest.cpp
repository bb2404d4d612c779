// Sharing in a real window: the whole game on the X server, its share popup's button pressed,
// and the desktop's clipboard read back by another program (xclip) while the game runs, since
// an X selection is served by the window that owns it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <string>

#include "Harness.h"
#include "ads/AdManager.h"
#include "ads/ToastHandler.h"
#include "app/Game.h"
#include "app/Runtime.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/AdServices.h"
#include "platform/services/Host.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "retention/SharePage.h"

using namespace wf;

namespace {

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

// The GL driver stays loaded after the window closes, so its process-lifetime allocations
// stay matched by the leak checker's suppressions.
void keepGlDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium")))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

ui::Button* wiredTo(GameObject& root, const char* component, const char* method) {
    std::vector<ui::Button*> buttons;
    root.getComponentsInChildren(buttons);
    for (ui::Button* b : buttons)
        for (const ui::ActionCall& c : b->onClickCalls)
            if (c.component == component && c.method == method) return b;
    return nullptr;
}

struct ShareInAWindow : ::testing::Test {
    test::TempDir data{"wf-share"};
    log::Capture log;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<app::Runtime> runtime;

    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under Xvfb)";
        if (run("command -v xclip").empty())
            GTEST_SKIP() << "xclip is missing (package xclip): the clipboard cannot be read back";
        // A player outside the consent region, and no app-open ad: the menu is free at once.
        const std::string sim = (data.path() / "adsim.json").string();
        std::ofstream(sim) << R"({"consent": {"region": "other"},
                                  "network1": {"appOpen": {"enabled": false}}})";
        app::Options o;
        o.adSimFile = sim;
        o.dataDir = data.str();
        o.offline = true;
        o.windowWidth = 640;
        o.windowHeight = 360;
        EngineConfig cfg = app::engineConfig(o);
        cfg.realtime = false;
        engine = std::make_unique<Engine>(cfg);
        runtime = std::make_unique<app::Runtime>(*engine, o);
        ASSERT_TRUE(runtime->start());
        auto* r = render::RenderSystem::instance();
        if (!r || r->headless()) GTEST_SKIP() << "no window could be opened";
        keepGlDriverLoaded();
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& l : log.lines())
                if (l.level == log::Level::Error)
                    std::fprintf(stderr, "error: %s\n", l.text.c_str());
        runtime.reset();
        engine.reset();
        prefs::close();
    }
};

}  // namespace

TEST_F(ShareInAWindow, TheShareButtonPutsTheStoreLinkOnTheClipboardAndSaysSo) {
    // The start scene hands over to the level scene and its main menu.
    for (int i = 0; i < 40 && !SharePage::instance; ++i) engine->runSeconds(0.5);
    ASSERT_NE(SharePage::instance, nullptr) << "no share popup in the level scene";
    if (auto* ads = services::AdServices::current(); ads && ads->openAd().open)
        ads->closeOpenAd(true);
    ASSERT_NE(AdManager::instance, nullptr);
    AdManager::instance->ShowSharePopUp();
    engine->runSeconds(1.0);
    GameObject& page = SharePage::instance->gameObject();
    ASSERT_TRUE(page.activeInHierarchy());
    ui::Button* share = wiredTo(page, "SharePage", "ShareClick");
    ASSERT_NE(share, nullptr);
    ASSERT_TRUE(ui::click(share->gameObject()));
    engine->runFrames(2);

    EXPECT_FALSE(page.activeInHierarchy()) << "the popup closes once shared";
    EXPECT_EQ(prefs::getString("IsFBShared"), "true");
    ASSERT_NE(ToastHandler::Instance, nullptr);
    EXPECT_EQ(ToastHandler::Instance->LastToast(), "Link copied: paste it to share");
    EXPECT_TRUE(ToastHandler::Instance->gameObject().activeInHierarchy());

    // The game answers the clipboard request from its frames: keep them going meanwhile.
    auto pasted = std::async(std::launch::async,
                             [] { return run("timeout 10 xclip -o -selection clipboard"); });
    while (pasted.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        engine->runFrames(1);
    EXPECT_EQ(pasted.get(),
              "All New Exciting Game\nhttps://play.google.com/store/apps/details?id=" +
                  services::host::packageIdentifier());
}
