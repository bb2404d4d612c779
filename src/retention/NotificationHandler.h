// Schedules the local notifications at every start: the stored entry ("Notificationtimerindex",
// reset to 0 when "Stopnotification" is 1) and every later one, each text at its own delay, so a
// player who comes back daily never reaches the later ones. Published as
// NotificationHandler::Instance.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace wf {

class NotificationHandler : public wf::Component {
    WF_COMPONENT(NotificationHandler)
public:
    static inline NotificationHandler* Instance = nullptr;
    std::string title;  // not read: the product name is the title
    std::string content;
    std::vector<std::string> Allnotificaiontexts;
    std::vector<int> AllTimervalueinhrs{24,  48,  72,  96,  120, 144, 168,
                                        192, 216, 240, 264, 288, 312, 336};
    int Timervalueinhrs = 10;
    int Notificationindexvalue = 0;

    void visitFields(wf::FieldVisitor& v) override;
    void awake() override;
    void onDestroy() override;
};

}  // namespace wf
