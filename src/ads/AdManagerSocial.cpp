// The ad manager's social follow actions and the brand's store and privacy pages.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "ads/AdManager.h"
#include "ads/AdPrefKeys.h"
#include "ads/RetentionPort.h"
#include "ads/SocialBtnsController.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Json.h"
#include "platform/data/LocalFile.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/Host.h"

namespace wf {

namespace {

// Query value: unreserved characters as they are, everything else percent-encoded.
std::string queryEscape(std::string_view s) {
    std::string out;
    // The bytes are read as unsigned char because std::isalnum is undefined for negative values,
    // and a negative char would print as more than two hex digits.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the terminator; a space becomes "%20".
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

// Adds the slash only where it is missing. An empty host stays empty, so it does not turn into a
// lone "/".
std::string withSlash(std::string host) {
    if (!host.empty() && host.back() != '/') host += '/';
    return host;
}

void openPage(const std::string& url, const char* what) {
    if (url.empty()) {
        log::error(std::string("AdManager: no address for ") + what + "; nothing opens");
        return;
    }
    services::host::openUrl(url);
}

}  // namespace

// Without an engine the assets folder is empty and the path becomes relative, starting at
// "resources".
std::string AdManager::BrandLinks::defaultFile() {
    std::string assets;
    if (wf::Engine* e = wf::Engine::instance()) assets = e->config().assetsDir;
    return (std::filesystem::path(assets) / "resources" / "Settings" / "BrandLinks.json").string();
}

// Always returns an object. An unreadable or malformed file leaves the links at their defaults,
// while a missing or wrongly typed key costs just that one link, which becomes empty and is
// logged.
AdManager::BrandLinks AdManager::BrandLinks::load(const std::string& file) {
    BrandLinks links;
    wf::files::ReadResult r = wf::files::read(file, wf::files::kDataFile);
    if (!r) {
        log::error("AdManager: cannot read the brand links: " + r.error +
                   "; the social and store pages will not open");
        return links;
    }
    std::optional<data::Json> doc = data::Json::parse(r.bytes);
    if (!doc || !doc->isObject()) {
        log::error("AdManager: " + file +
                   " is not a JSON object; the social and store pages "
                   "will not open");
        return links;
    }
    // Accepts a null or non-object parent, so a missing "socialPages" or "developerIds" section is
    // reported key by key instead of being dereferenced.
    auto text = [&](const data::Json* obj, const char* key) -> std::string {
        const data::Json* v = obj && obj->isObject() ? obj->find(key) : nullptr;
        if (!v) {
            log::error(std::string("AdManager: ") + file + " gives no \"" + key + "\"");
            return {};
        }
        if (!v->isString()) {
            log::error(std::string("AdManager: ") + file + ": \"" + key + "\" is not a text");
            return {};
        }
        return v->text();
    };
    // Points into doc, which therefore has to stay alive until the last text is copied out.
    const data::Json* social = doc->find("socialPages");
    links.facebook = text(social, "facebook");
    links.youtube = text(social, "youtube");
    links.twitter = text(social, "twitter");
    links.instagram = text(social, "instagram");
    links.storeHost = text(&*doc, "storeHost");
    const data::Json* ids = doc->find("developerIds");
    // The file names the brands by text, the array is indexed by e_publisher; this loop joins the
    // two, so a new brand needs a name from PublisherName and an entry in the file.
    for (int i = 0; i < e_publisherCount; ++i)
        links.developerIds[i] = text(ids, PublisherName(static_cast<e_publisher>(i)));
    return links;
}

// Returns an empty text for a brand out of range, or for a missing host or identifier. With the
// host "h" and the identifier "A B" the result is "h/store/apps/dev?id=A%20B".
std::string AdManager::MoreGamesUrl(const BrandLinks& links, e_publisher p) {
    const int brand = static_cast<int>(p);
    if (brand < 0 || brand >= e_publisherCount) return {};
    if (links.storeHost.empty() || links.developerIds[brand].empty()) return {};
    return withSlash(links.storeHost) +
           "store/apps/dev?id=" + queryEscape(links.developerIds[brand]);
}

// Joins the brand's host from the remote settings with its page name. An empty result means an
// unlisted brand or a host that is not set.
std::string AdManager::PrivacyPolicyUrl(const RemoteSettings& s, e_publisher p) {
    const char* page = nullptr;
    switch (p) {
        case e_publisher::Pinefold:
        case e_publisher::Larkpoint:
        case e_publisher::Marrowby:
            page = "PrivacyPolicy.html";
            break;
        case e_publisher::Tessaway:
            page = "Privacy-Policy.html";  // by rule: this brand's host names it so
            break;
        default:
            // This return also guards the array access below: values without a case never reach
            // promotionHosts. A new brand needs a case here as well as a host.
            return {};
    }
    const std::string& host = s.promotionHosts[static_cast<int>(p)];
    if (host.empty()) return {};
    return withSlash(host) + page;
}

// Common path of the four follow buttons. The key serves both as the saved flag and as the page's
// name in the error log. The flag and the reward do not wait for any result from the opened page.
void AdManager::FollowAction(const std::string& page, const char* usedKey, int rewardCoins) {
    openPage(page, usedKey);
    prefs::setString(usedKey, "true");
    // The coins arrive two seconds later. Zero or negative amounts start no routine, which also
    // avoids the notice CoinReward sends even without coins.
    if (rewardCoins > 0) startRoutine(AddCoinsWithDelay(2, rewardCoins, RewardDescType::Sharing));
}

// The coin amount is not used here; the retention layer handles the sharing.
void AdManager::Share(int /*rewardCoins*/) {
    Port<ads::RetentionPort>::get().shareLink();
}

// This and the next three methods differ just in the link and the saved key, and the two must
// belong to the same service.
void AdManager::YoutubeSubscribe(int rewardCoins) {
    FollowAction(Links.youtube, ads::AdPrefKeys::YoutubeUsed, rewardCoins);
}
void AdManager::TwitterFollow(int rewardCoins) {
    FollowAction(Links.twitter, ads::AdPrefKeys::TwitterUsed, rewardCoins);
}
void AdManager::FBLike(int rewardCoins) {
    FollowAction(Links.facebook, ads::AdPrefKeys::FacebookUsed, rewardCoins);
}
void AdManager::InstagramFollow(int rewardCoins) {
    FollowAction(Links.instagram, ads::AdPrefKeys::InstagramUsed, rewardCoins);
}

// Does nothing when no panel exists; HideSocialBtns behaves the same way.
void AdManager::ShowSocialBtns() {
    if (SocialBtnsController* panel = SocialBtnsController::instance) panel->Open();
}
void AdManager::HideSocialBtns() {
    if (SocialBtnsController* panel = SocialBtnsController::instance) panel->Close();
}

// An empty address has two meanings: a publisher outside the range is passed over silently, while
// a known brand without store data is logged.
void AdManager::ShowMoreGames() {
    const std::string url = MoreGamesUrl(Links, m_publisher);
    if (url.empty() && static_cast<int>(m_publisher) >= 0 &&
        static_cast<int>(m_publisher) < e_publisherCount)
        log::error("AdManager: no store page for the brand; nothing opens");
    if (!url.empty()) services::host::openUrl(url);
}

// Follows the same pattern as ShowMoreGames, but reads the host from the remote settings, not from
// the brand links file.
void AdManager::PrivayPolicyClick() {
    const std::string url = PrivacyPolicyUrl(Remote, m_publisher);
    if (url.empty() && static_cast<int>(m_publisher) >= 0 &&
        static_cast<int>(m_publisher) < e_publisherCount)
        log::error("AdManager: no privacy page for the brand; nothing opens");
    if (!url.empty()) services::host::openUrl(url);
}

}  // namespace wf
