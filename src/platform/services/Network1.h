// Ad network 1 (simulated): global set-up, interstitial, rewarded and app-open ad objects with a
// static load, banner views, the app-state notifier and the app-open ad helper.
//
// Ad objects are one-shot: once shown (or once a show has been refused) they cannot be shown
// again; load a new one. Events run on the main thread from the ad services' frame work, never
// inside the call that caused them. A loaded banner stays hidden until show().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Event.h"

namespace wf::services::net1 {

struct AdError {
    int code = 0;
    std::string domain = "net1.sim";
    std::string message;
    std::string toString() const;
};

// Revenue of an impression, in micro-units of the currency.
struct AdValue {
    int64_t valueMicros = 0;
    std::string currencyCode = "USD";
};

struct Reward {
    std::string type = "coins";
    double amount = 1;
};

// Error codes the simulated network reports.
enum ErrorCode : int {
    kInternalError = 0,
    kInvalidRequest = 1,
    kNetworkError = 2,
    kNoFill = 3,
    kAlreadyUsed = 19,
    kNotReady = 20,
    kNoServices = 99,
};

class AdRequest {
public:
    AdRequest& addKeyword(std::string keyword);
    const std::vector<std::string>& keywords() const { return keywords_; }

private:
    std::vector<std::string> keywords_;
};

struct RequestConfiguration {
    std::vector<std::string> testDeviceIds;
};

// Process-wide SDK switches. They live in the running ad services (AdServices::current());
// without one they are logged and ignored.
class MobileAds {
public:
    static void setRaiseAdEventsOnMainThread(bool on);
    static bool raisesAdEventsOnMainThread();
    static void setRequestConfiguration(const RequestConfiguration& config);
    static RequestConfiguration requestConfiguration();
    // `onComplete` runs at the next frame work.
    static void initialize(std::function<void()> onComplete);
    static bool isInitialized();
};

namespace detail {
struct AdObjectState;
}

// Common part of the full-screen ad objects.
class FullScreenAd {
public:
    virtual ~FullScreenAd();
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    Event<AdValue> onAdPaid;
    Event<> onAdImpressionRecorded;
    Event<> onAdClicked;
    Event<> onAdFullScreenContentOpened;
    Event<> onAdFullScreenContentClosed;
    Event<AdError> onAdFullScreenContentFailed;

    // Loaded, not yet shown and not destroyed.
    bool canShowAd() const;
    bool isDestroyed() const;
    // Releases the ad; no event is raised for it afterwards.
    void destroy();
    const std::string& adUnitId() const;
    // Text for the log: unit and simulated response id.
    std::string responseInfo() const;

protected:
    FullScreenAd(std::string unitId, int kind);
    void present(std::function<void()> earned);
    std::shared_ptr<detail::AdObjectState> state_;
};

class InterstitialAd final : public FullScreenAd {
public:
    using LoadCallback =
        std::function<void(std::unique_ptr<InterstitialAd>, std::optional<AdError>)>;
    // Completes later with an ad or an error (never both).
    static void load(const std::string& adUnitId, const AdRequest& request, LoadCallback done);
    void show();

    explicit InterstitialAd(std::string unitId);
};

class RewardedAd final : public FullScreenAd {
public:
    using LoadCallback = std::function<void(std::unique_ptr<RewardedAd>, std::optional<AdError>)>;
    static void load(const std::string& adUnitId, const AdRequest& request, LoadCallback done);
    // `onUserEarnedReward` runs when the video was watched to the end, before the close event.
    void show(std::function<void(const Reward&)> onUserEarnedReward);
    Reward reward() const { return Reward{}; }

    explicit RewardedAd(std::string unitId);
};

class AppOpenAd final : public FullScreenAd {
public:
    using LoadCallback = std::function<void(std::unique_ptr<AppOpenAd>, std::optional<AdError>)>;
    static void load(const std::string& adUnitId, const AdRequest& request, LoadCallback done);
    void show();

    explicit AppOpenAd(std::string unitId);
};

enum class AdSize { Banner, LargeBanner, MediumRectangle };
enum class AdPosition { Top, Bottom };

class BannerView {
public:
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    Event<> onBannerAdLoaded;
    Event<AdError> onBannerAdLoadFailed;
    Event<AdValue> onAdPaid;
    Event<> onAdImpressionRecorded;
    Event<> onAdClicked;
    Event<> onAdFullScreenContentOpened;
    Event<> onAdFullScreenContentClosed;

    // Loads (or reloads) content; a load in flight is replaced.
    void loadAd(const AdRequest& request);
    void show();
    void hide();
    void destroy();
    bool isLoaded() const;
    bool isVisible() const;
    AdPosition position() const { return position_; }
    std::string responseInfo() const;

    struct State;

private:
    void sync();
    std::shared_ptr<State> state_;
    AdPosition position_;
};

enum class AppState { Foreground, Background };
const char* appStateName(AppState s);

class AppStateEventNotifier {
public:
    static Event<AppState>& appStateChanged();
    // The host reports a change (window focus, minimise); subscribers run at once.
    static void notify(AppState state);
};

// Keeps one app-open ad: loads it, shows it when asked if it is loaded, still fresh (4 hours)
// and no other ad is on screen, and loads the next one when it closes (or fails to open). It is
// showing from the show call to that close.
class AppOpenAdManager {
public:
    AppOpenAdManager() = default;
    ~AppOpenAdManager();
    AppOpenAdManager(const AppOpenAdManager&) = delete;
    AppOpenAdManager& operator=(const AppOpenAdManager&) = delete;

    std::string adUnitId;
    // Asked when a load completes: true shows the ad at once (the launch ad).
    std::function<bool()> showWhenLoaded;
    // The ad has opened full screen.
    std::function<void()> opened;

    void loadAd();
    bool isAdAvailable() const;
    void showAdIfAvailable();
    bool isShowingAd() const { return showing_; }
    bool isLoading() const { return loading_; }

    static constexpr double kFreshSeconds = 4 * 3600.0;

private:
    std::unique_ptr<AppOpenAd> ad_;
    double loadedAt_ = 0;
    bool loading_ = false;
    bool showing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace wf::services::net1
