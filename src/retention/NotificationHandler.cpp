/*
 * Replaces the pending notifications with a fresh batch when the component wakes, reading the
 * first entry from preferences and the texts and delays from two parallel lists. The whole job is
 * one pass in awake.
 */
#include "retention/NotificationHandler.h"

#include <climits>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/Host.h"
#include "platform/services/Notifications.h"
#include "retention/RetentionKeys.h"

namespace wf {

using retention::RetentionKeys;

void NotificationHandler::visitFields(wf::FieldVisitor& v) {
    v.field("title", title);
    v.field("content", content);
    v.field("Allnotificaiontexts", Allnotificaiontexts);
    v.field("AllTimervalueinhrs", AllTimervalueinhrs);
    v.field("Timervalueinhrs", Timervalueinhrs);
}

void NotificationHandler::awake() {
    Instance = this;
    if (prefs::getInt(RetentionKeys::Stopnotification, 0) == 1)
        prefs::setInt(RetentionKeys::Notificationtimerindex, 0);
    // Notification ids are random, so a new batch can't be relied on to overwrite the old one;
    // without this call each start would add duplicates.
    services::notifications::cancelAll();
    const int k = prefs::getInt(RetentionKeys::Notificationtimerindex, 0);
    Notificationindexvalue = k;
    // The shorter list sets the limit: with 3 texts, the 14 default delays and k = 1, entries 1
    // and 2 go out after 48 and 72 hours (172800 and 259200 s).
    const size_t count = std::min(Allnotificaiontexts.size(), AllTimervalueinhrs.size());
    if (k < 0 || static_cast<size_t>(k) >= count) {
        log::info("NotificationHandler: entry " + std::to_string(k) + " is past the lists; none");
        return;
    }
    for (size_t i = static_cast<size_t>(k); i < count; ++i) {
        Timervalueinhrs = AllTimervalueinhrs[i];
        content = Allnotificaiontexts[i];
        services::notifications::Notification n;
        n.id = random::range(0, INT_MAX);
        n.title = services::host::productName();
        n.text = " " + content;
        services::notifications::send(std::move(n), static_cast<int64_t>(Timervalueinhrs) * 3600);
    }
}

void NotificationHandler::onDestroy() {
    if (Instance == this) Instance = nullptr;
}

}  // namespace wf
