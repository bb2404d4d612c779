// The simulated ad networks' engine system: it completes ad loads on later frames, keeps the
// full-screen ad that is open and the banners that are displayed, raises the networks' events on
// the main thread, and lets tests (and the on-screen overlay) script outcomes.
//
// Add one to the engine before the render system; the network facades (Network1.h, Network2.h)
// reach it through current(). Loads complete after their latency in unscaled time, so a paused
// game still gets its ads. Headless, an open ad closes by itself after its length; in a window
// the overlay draws it and the player closes it. Either way the overlay takes the pointer while
// an ad is open (and over a banner), on the UI's input path (detail/AdOverlay.h).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/services/AdSimConfig.h"

namespace wf::services {

namespace detail {
struct Network1State;
struct Network2State;
class AdOverlay;
}  // namespace detail

// Why a full-screen ad did not open.
enum class ShowFailure {
    Busy,    // another ad is on screen
    Failed,  // the network failed to open it (showFailRate, scriptNextShows)
};

// What a network hands over when a full-screen ad is shown. Every callback runs on the main
// thread from the system's frame work; any may be empty.
struct Presentation {
    AdNetwork network = AdNetwork::Network1;
    AdFormat format = AdFormat::Interstitial;
    std::function<void()> opened;  // on screen (the impression follows at once)
    std::function<void()> impression;
    std::function<void()> clicked;
    std::function<void()> earned;  // rewarded, watched to the end; before closed
    std::function<void()> closed;
    // The ad did not open; runs at the next frame work instead of every other callback.
    std::function<void(ShowFailure why, const std::string& message)> failed;
};

class AdServices final : public EngineSystem {
public:
    // Settings from the --ad-sim file (adSimFile()), or the defaults.
    AdServices();
    explicit AdServices(AdSimConfig config);
    ~AdServices() override;
    AdServices(const AdServices&) = delete;
    AdServices& operator=(const AdServices&) = delete;

    // The most recently made live system; null when none.
    static AdServices* current();
    // Takes the --ad-sim settings file for this run: systems made without explicit settings
    // read it, and a running system switches to it now. Empty: the defaults.
    static void configure(const std::string& adSimFile);

    const char* systemName() const override { return "ad-services"; }
    void frameUpdate() override;

    AdSimConfig& config() { return config_; }

    // ---- scripting (tests, the overlay) --------------------------------------------------
    // The next loads of a format fill or fail in this order; then the fill rate applies again.
    void scriptNextLoads(AdNetwork n, AdFormat f, std::initializer_list<bool> fills);
    // The next shows of a format open (true) or fail to (false) in this order; then the
    // format's showFailRate applies again.
    void scriptNextShows(AdNetwork n, AdFormat f, std::initializer_list<bool> opens);
    // Loads (and network 2's own fetches) still outstanding for a format.
    int pendingLoads(AdNetwork n, AdFormat f) const;
    // Every outstanding load completes at the next frame, whatever its latency.
    void completeLoadsNextFrame();
    // Number of loads a format has started since the system was made.
    int loadsStarted(AdNetwork n, AdFormat f) const;

    struct OpenAd {
        bool open = false;
        bool onScreen = false;  // the opened event has been raised
        uint64_t id = 0;        // tells one open ad from the next
        AdNetwork network = AdNetwork::Network1;
        AdFormat format = AdFormat::Interstitial;
        double elapsed = 0;  // unscaled seconds on screen
        float length = 0;
    };
    OpenAd openAd() const;
    // Closes the open full-screen ad now; a rewarded video earns its reward only when
    // `watchedToEnd`. Does nothing when no ad is open.
    void closeOpenAd(bool watchedToEnd);
    // The close button: a rewarded video closed before its length forfeits the reward.
    void pressClose();
    void clickOpenAd();
    // Headless runs close open ads by themselves (default: when the engine is headless).
    void setAutoClose(bool on) { autoClose_ = on; }

    struct Banner {
        uint64_t id = 0;
        AdNetwork network = AdNetwork::Network1;
        bool visible = false;
        std::function<void()> clicked;
    };
    bool bannerVisible(AdNetwork n) const;
    const std::vector<Banner>& banners() const { return banners_; }
    void clickBanner(AdNetwork n);

    // ---- used by the network facades -----------------------------------------------------
    using LoadDone = std::function<void(bool filled, int errorCode, const std::string& message)>;
    // Starts a load: `done` runs after the format's latency with the fill decision.
    uint64_t requestLoad(AdNetwork n, AdFormat f, LoadDone done);
    void cancel(uint64_t id);
    // Runs `fn` after `seconds` of unscaled time, from the frame work.
    uint64_t after(double seconds, std::function<void()> fn);
    // Runs `fn` at the next frame work.
    void post(std::function<void()> fn);
    // Opens a full-screen ad. False when it does not open (another one is open, or the show
    // fails): its failed callback then runs at the next frame work.
    bool present(Presentation p);
    uint64_t addBanner(AdNetwork n, std::function<void()> clicked);
    void setBannerVisible(uint64_t id, bool visible);
    void removeBanner(uint64_t id);

    detail::Network1State& network1() { return *net1_; }
    detail::Network2State& network2() { return *net2_; }

private:
    struct Timer {
        uint64_t id = 0;
        double due = 0;
        AdNetwork network = AdNetwork::Network1;
        int format = -1;  // -1: not a load
        std::function<void()> fn;
    };
    bool decideFill(AdNetwork n, AdFormat f);
    bool decideShowOpens(AdNetwork n, AdFormat f);
    void finishOpen(bool earned);

    AdSimConfig config_;
    std::vector<Timer> timers_;
    std::vector<Timer> dueScratch_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> postedScratch_;
    std::vector<bool> scripted_[2][kAdFormatCount];
    std::vector<bool> scriptedShows_[2][kAdFormatCount];
    int loadsStarted_[2][kAdFormatCount] = {};
    uint64_t nextId_ = 1;
    bool completeAll_ = false;
    bool autoClose_ = true;

    Presentation open_;
    bool isOpen_ = false;
    bool onScreen_ = false;
    double openedAt_ = 0;
    uint64_t openGeneration_ = 0;
    float openLength_ = 0;

    std::vector<Banner> banners_;
    std::unique_ptr<detail::Network1State> net1_;
    std::unique_ptr<detail::Network2State> net2_;
    std::unique_ptr<detail::AdOverlay> overlay_;
};

}  // namespace wf::services
