// A start scene with the ad layer (AdManager + XMLReader on a kept object), a loopback server
// for the remote documents and images, and a menu scene to load.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Harness.h"
#include "LoopbackServer.h"
#include "TestImages.h"
#include "ads/AdManager.h"
#include "ads/Ad_Configs.h"
#include "ads/XMLReader.h"
#include "platform/core/Scene.h"
#include "platform/net/HttpClient.h"

namespace wf::test {

// A common configuration document: element -> attribute -> value.
struct CommonDoc {
    // Sorted maps write elements and attributes by name, not in the order of the set calls, so an
    // order seen in a reader's output comes from the reader.
    std::map<std::string, std::map<std::string, std::string>> elements;

    CommonDoc& set(const std::string& el, const std::string& attr, const std::string& value) {
        elements[el][attr] = value;
        return *this;
    }
    // Without an attribute the whole element goes. With one, the element stays even when nothing
    // is left in it: dropping IsOn from Debug leaves an empty Debug element, which is a different
    // error from having none.
    CommonDoc& drop(const std::string& el, const std::string& attr = {}) {
        if (attr.empty())
            elements.erase(el);
        else
            elements[el].erase(attr);
        return *this;
    }
    // Values are written as they are, with no escaping. That lets a test send raw bytes, but a
    // quote, ampersand or less-than sign in a value would make the document ill-formed.
    std::string xml() const {
        std::string s = "<?xml version=\"1.0\"?>\n<GameData>\n";
        for (auto& [el, attrs] : elements) {
            s += "  <" + el;
            for (auto& [a, v] : attrs) s += " " + a + "=\"" + v + "\"";
            s += "/>\n";
        }
        return s + "</GameData>\n";
    }
    // Every required item, valid.
    static CommonDoc valid() {
        CommonDoc d;
        d.set("Addelay", "Addelay", "30").set("Addelay", "AdStartLvl", "2");
        d.set("Version", "Version", "0");
        d.set("PopUpLvls", "RateInLvls", "2_5_10").set("PopUpLvls", "ShareInLvls", "3_8");
        d.set("AdType", "RotationType", "2_2_1").set("AdType", "RotationRewardType", "2_1");
        // The 3 in the banner list names no network; it is still valid in a document and simply
        // serves nothing.
        d.set("AdType", "RotationBannerType", "1_3_2").set("AdType", "AdPriority", "0");
        d.set("AdIn", "pages", "1").set("AdIn", "BannerAdPages", "1_1");
        d.set("AdIn", "RwdAdBreak", "0").set("AdIn", "AdsOn", "1").set("AdIn", "MenuAdOn", "1");
        d.set("Debug", "IsOn", "0");
        return d;
    }
};

struct AdsWorld {
    // Declared first because the HTTP client below is built on its engine.
    Harness h;
    net::HttpClient http{h.engine()};
    LoopbackServer srv;  // declared last: stops first
    // Both pointers are null until makeLayer has run, and cfg and untilCommonDone use them
    // unchecked.
    AdManager* am = nullptr;
    XMLReader* xr = nullptr;
    int updatePrompts = 0, menuImages = 0, exitImages = 0;

    static constexpr const char* kCommonPath = "/ads2018/allcomman.xml";
    static constexpr const char* kPromoPath = "/PromotionXmls/Racing.xml";

    AdsWorld() {
        http.setInterfaceProbe([] { return true; });
        net::HttpLimits l;
        // A stuck transfer ends after 2 seconds, inside the 3 seconds that the waiting helpers
        // allow.
        l.connectTimeoutMs = 1000;
        l.totalTimeoutMs = 2000;
        http.setLimits(l);
        scenes::setBuildList({"Start", "Theme1"});
        scenes::registerBuilder("Start", [](Scene&) { return true; });
        scenes::registerBuilder("Theme1", [](Scene&) {
            GameObject::create("MainMenu");
            return true;
        });
        // AdManager takes its addresses when it is added, so the overrides must be in place before
        // makeLayer.
        AdManager::SetCommonConfigUrlOverride(srv.url(kCommonPath));
        AdManager::SetPromoUrlOverride(srv.url(kPromoPath));
        // The events are static and the handlers capture this object, which also serves as the key
        // for removing them in the destructor.
        XMLReader::UpdateAvailable.subscribe(this, [this] { ++updatePrompts; });
        XMLReader::MenuAdImageLoaded.subscribe(this, [this] { ++menuImages; });
        XMLReader::ExitAdImageLoaded.subscribe(this, [this] { ++exitImages; });
    }
    ~AdsWorld() {
        // Left in place, the static overrides would point later tests at a server that has
        // stopped.
        AdManager::ClearUrlOverrides();
        XMLReader::UpdateAvailable.unsubscribe(this);
        XMLReader::MenuAdImageLoaded.unsubscribe(this);
        XMLReader::ExitAdImageLoaded.unsubscribe(this);
    }

    // Creates the kept ad-layer object; its components start on the next frame.
    void makeLayer() {
        GameObject* o = h.make("AdLayer");
        // Kept across scene loads, so am and xr stay valid after the menu scene has replaced the
        // start scene.
        GameObject::dontDestroyOnLoad(o);
        am = o->addComponent<AdManager>();
        xr = o->addComponent<XMLReader>();
    }
    Ad_Configs& cfg() { return am->Configs(); }

    // Call before the first frame after makeLayer, when the reader starts and may ask for the
    // document.
    void serveCommon(const CommonDoc& d) { srv.serve(kCommonPath, d.xml()); }
    void servePromo(const std::string& inner) {
        srv.serve(kPromoPath, "<?xml version=\"1.0\"?><games>" + inner + "</games>");
    }
    void servePng(const std::string& path, int w = 2, int hgt = 2) {
        srv.serve(path, makePng(w, hgt), "image/png");
    }
    // Runs until the common document was read to its end, stopped, or failed.
    bool untilCommonDone(double maxSeconds = 3.0) {
        // A stopped reading also ends the wait, so a true result does not mean success; check
        // IsXmlDataLoaded for that.
        return h.until(
            [&] {
                return xr->IsXmlDataLoaded || h.log().count("common configuration stopped at") > 0;
            },
            maxSeconds);
    }
    // Lets every transfer in flight finish.
    void settle() {
        h.until([&] { return http.inFlight() == 0; }, 3.0);
        h.frames(5);
        // Handling a finished transfer in the frames above can start new ones, such as images
        // named in a document, so the wait is done a second time.
        h.until([&] { return http.inFlight() == 0; }, 3.0);
        h.frames(5);
    }
};

}  // namespace wf::test
