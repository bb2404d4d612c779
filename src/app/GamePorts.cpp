/*
 * Connects the ad layer and the game flow through small adapters, each registered as the
 * implementation of a port. Coins paid by ads go to the game's currency, and ad requests from the
 * flow are forwarded to the current ad manager. Constructing GamePorts installs the adapters and
 * destroying it removes them.
 */
#include "app/GamePorts.h"

#include "ads/AdManager.h"
#include "ads/CoinPort.h"
#include "game/data/C_API.h"
#include "game/flow/AdPort.h"
#include "retention/RetentionAdPort.h"

namespace wf::app {
namespace {

class Purse final : public ads::CoinPort {
public:
    void addCoins(int coins) override { C_API::AddCurrency(coins); }
};

// The ad manager of the moment; none while its object does not exist.
class AdManagerPort final : public flow::AdPort {
public:
    bool available() override { return AdManager::instance != nullptr; }
    void runPage(flow::PageType page, int lvlNo, int score) override {
        // The instance is looked up on each call, not stored, so the manager may come and go while
        // the port stays installed; without one the request is dropped.
        if (auto* m = AdManager::instance) m->RunActions(page, lvlNo, score);
    }
    void runAction(flow::Actiontype action, int lvlNo, int score) override {
        if (auto* m = AdManager::instance) m->RunActions(action, lvlNo, score);
    }
    void showRewardVideoWithCallback(std::function<void(bool)> callback) override {
        // Without a manager the callback is dropped uncalled, not called with false, so a caller
        // that waits for an answer should ask available() first.
        if (auto* m = AdManager::instance) m->ShowRewardVideoWithCallback(std::move(callback));
    }
    void showToast(const std::string& text) override {
        if (auto* m = AdManager::instance) m->ShowToast(text);
    }
    void privacyPolicyClick() override {
        if (auto* m = AdManager::instance) m->PrivayPolicyClick();
    }
};

}  // namespace

// Owns the adapters, since the ports are handed bare pointers to them; being defined here, it
// keeps the ad headers out of GamePorts.h.
struct GamePorts::Impl {
    Purse purse;
    AdManagerPort ads;
    retention::RetentionAdPort pages;
};

GamePorts::GamePorts() : impl_(std::make_unique<Impl>()) {
    Port<ads::CoinPort>::install(&impl_->purse);
    Port<flow::AdPort>::install(&impl_->ads);
    Port<ads::RetentionPort>::install(&impl_->pages);
}

// This body runs before `impl_` is destroyed, so the adapters are still alive while they are being
// removed.
GamePorts::~GamePorts() {
    Port<ads::CoinPort>::remove(&impl_->purse);
    Port<flow::AdPort>::remove(&impl_->ads);
    Port<ads::RetentionPort>::remove(&impl_->pages);
}

}  // namespace wf::app
