// AdController: banners on the network the rotation names, shown, hidden and destroyed.
#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "platform/core/Log.h"
#include "platform/services/AdServices.h"

namespace wf {

namespace net1 = wf::services::net1;
namespace net2 = wf::services::net2;

// Returns while any banner request is pending, on either network, since both share
// IsBannerAdRequested, or when a network 1 banner is already loaded.
void AdController::RequestAdmobBanner() {
    if (IsBannerAdRequested || IsAdmobBannerAdLoaded) return;
    IsAdmobBannerAdLoaded = false;
    // Counts a failed attempt without loading. With the default limit of 1 the count reaches 1 and
    // the rotation stops at once.
    if (BannerLoopRequestTest) {
        CurrentBannerAdType_Request = AdType::Admob;
        ++RequestBannerLoopCheckCount;
        IsBannerAdRequested = false;
        Request_NextPossible_BannerAd();
        return;
    }
    // The view is kept between requests and reused, so a changed AdmobBannerID takes effect only
    // when a new view is created.
    if (!AdmobBannerView) CreateBannerView();
    IsBannerAdRequested = true;
    CurrentBannerAdType_Request = AdType::Admob;
    ++RequestBannerLoopCheckCount;
    net1::AdRequest request;
    request.addKeyword(kRequestKeyword);
    AdmobBannerView->loadAd(request);
    LogEvent("Admob_BAN_Request");
}

void AdController::RequestIronsourceBannerAd() {
    if (IsBannerAdRequested || IsIronsourceBannerAdLoaded) return;
    IsIronsourceBannerAdLoaded = false;
    if (BannerLoopRequestTest) {
        CurrentBannerAdType_Request = AdType::IronSource;
        ++RequestBannerLoopCheckCount;
        IsBannerAdRequested = false;
        Request_NextPossible_BannerAd();
        return;
    }
    // State is recorded before the load, because the bannerLoadFailed handler clears the flag and
    // uses the type and counter to pick the next network.
    IsBannerAdRequested = true;
    CurrentBannerAdType_Request = AdType::IronSource;
    ++RequestBannerLoopCheckCount;
    net2::Agent::loadBanner(net2::BannerSize::Smart, net2::BannerPosition::Bottom, true);
    LogEvent("Ironsource_BAN_Request");
}

// With {Admob, IronSource} and a limit of 2, a failed Admob banner (count 1) leads to IronSource,
// and a second failure (count 2) stops here. An empty order gives -1 and also stops.
void AdController::Request_NextPossible_BannerAd() {
    if (RequestBannerLoopCheckCount >= possibleBannerRequestTypeCount) return;
    const int j = NextInOrder(Banner_Pref_Order, CurrentBannerAdType_Request);
    if (j < 0) return;
    if (Banner_Pref_Order[j] == AdType::IronSource)
        RequestIronsourceBannerAd();
    else if (Banner_Pref_Order[j] == AdType::Admob)
        RequestAdmobBanner();
}

// An existing view is destroyed first, which also clears its loaded and showing flags. The new
// view has no handlers of its own, so they must be attached before loadAd() is called.
void AdController::CreateBannerView() {
    if (AdmobBannerView) DestroyAdmobBannerAd();
    AdmobBannerView = std::make_unique<net1::BannerView>(AdmobBannerID, net1::AdSize::Banner,
                                                         net1::AdPosition::Bottom);
    ListenToBanerAdEvents();
}

// Needs an existing AdmobBannerView, which it dereferences without a check; CreateBannerView()
// guarantees that.
void AdController::ListenToBanerAdEvents() {
    net1::BannerView& v = *AdmobBannerView;
    v.onBannerAdLoaded.subscribe(this, [this] {
        // Raised before CheckNShowBannerAd(), since ShowAdmobBannerAd() shows the view only when
        // this flag is up.
        IsAdmobBannerAdLoaded = true;
        wf::log::info("BBBBBBBB banner loaded: " +
                      (AdmobBannerView ? AdmobBannerView->responseInfo() : std::string()));
        LogEvent("Admob_BAN_Loaded");
        if (AdManager::instance) AdManager::instance->CheckNShowBannerAd();
    });
    v.onBannerAdLoadFailed.subscribe(this, [this](net1::AdError e) {
        wf::log::error("BBBBBBBB network 1 banner failed to load: " + e.toString());
        LogEvent("Admob_BAN_Failed");
        // Has to be lowered first, or the request made by the rotation would return at its guard.
        IsBannerAdRequested = false;
        Request_NextPossible_BannerAd();
    });
    v.onAdPaid.subscribe(this, [](net1::AdValue a) {
        wf::log::info("BBBBBBBB banner paid " + std::to_string(a.valueMicros) + " " +
                      a.currencyCode);
    });
    v.onAdImpressionRecorded.subscribe(this, [] { wf::log::info("BBBBBBBB banner impression"); });
    v.onAdClicked.subscribe(this, [] { wf::log::info("BBBBBBBB banner clicked"); });
    v.onAdFullScreenContentOpened.subscribe(this, [] { wf::log::info("BBBBBBBB banner opened"); });
    v.onAdFullScreenContentClosed.subscribe(this, [] { wf::log::info("BBBBBBBB banner closed"); });
}

bool AdController::IsBannerAdAvailable() const {
    return IsAdmobBannerAdLoaded || IsIronsourceBannerAdLoaded;
}

void AdController::ShowAdmobBannerAd() {
    // Both networks place their banner at the bottom of the screen, so a banner of either one
    // blocks another show.
    if (IsShowingAdmobBannerAd || IsShowingIronsourceBannerAd) return;
    if (!AdmobBannerView || !IsAdmobBannerAdLoaded) {
        Show_NextPossible_BannerAd();
        return;
    }
    LogEvent("Admob_BAN_Show");
    AdmobBannerView->show();
    IsShowingAdmobBannerAd = true;
}

void AdController::ShowIronsourceBannerAd() {
    if (IsShowingAdmobBannerAd || IsShowingIronsourceBannerAd) return;
    if (!IsIronsourceBannerAdLoaded) {
        Show_NextPossible_BannerAd();
        return;
    }
    LogEvent("Ironsource_BAN_Show");
    net2::Agent::displayBanner();
    IsShowingIronsourceBannerAd = true;
}

// Takes the first loaded banner in preference order that is not already showing, so the one that
// appears may come from the other network than the caller asked for. These fallback shows send no
// analytics event.
void AdController::Show_NextPossible_BannerAd() {
    for (AdType t : Banner_Pref_Order) {
        if (t == AdType::Admob && IsAdmobBannerAdLoaded && !IsShowingAdmobBannerAd &&
            AdmobBannerView) {
            AdmobBannerView->show();
            IsShowingAdmobBannerAd = true;
            return;
        }
        if (t == AdType::IronSource && IsIronsourceBannerAdLoaded && !IsShowingIronsourceBannerAd) {
            net2::Agent::displayBanner();
            IsShowingIronsourceBannerAd = true;
            return;
        }
        IsBannerAdRequested = false;
        IsShowingAdmobBannerAd = false;
        IsShowingIronsourceBannerAd = false;
    }
}

// Hiding keeps the view and its loaded flag, so the same banner can be shown again without a new
// request.
void AdController::HideAdmobBannerAd() {
    if (AdmobBannerView && IsAdmobBannerAdLoaded) {
        AdmobBannerView->hide();
        IsShowingAdmobBannerAd = false;
    }
}

void AdController::HideIronsourceBannerAd() {
    if (IsIronsourceBannerAdLoaded || IsShowingIronsourceBannerAd) {
        net2::Agent::hideBanner();
        IsShowingIronsourceBannerAd = false;
    }
}

void AdController::HideAllBannerAds() {
    // The showing flags are tested too, so a banner marked as showing is passed on even if its
    // loaded flag is down; the called method then applies its own check.
    if (IsAdmobBannerAdLoaded || IsShowingAdmobBannerAd) HideAdmobBannerAd();
    if (IsIronsourceBannerAdLoaded || IsShowingIronsourceBannerAd) HideIronsourceBannerAd();
}

// Does nothing without a view, so onDestroy() can call it whether or not a banner was ever
// requested. The flags go down before the view is freed, so no show method takes it for loaded.
void AdController::DestroyAdmobBannerAd() {
    if (!AdmobBannerView) return;
    IsAdmobBannerAdLoaded = false;
    IsShowingAdmobBannerAd = false;
    AdmobBannerView->destroy();
    AdmobBannerView.reset();
}

// Works from the loaded flag, as network 2 owns its banner and there is no object here to test. A
// second call returns at once.
void AdController::DestroyIronsourceBannerAd() {
    if (!IsIronsourceBannerAdLoaded) return;
    IsIronsourceBannerAdLoaded = false;
    IsShowingIronsourceBannerAd = false;
    net2::Agent::destroyBanner();
}

}  // namespace wf
