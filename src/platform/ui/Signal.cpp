/*
 * Holds the one process-wide invoker and runs scene-wired calls through it in list order. A call
 * that cannot run is logged and skipped, and the rest still run.
 */
#include "platform/ui/Signal.h"

#include "platform/core/Log.h"

namespace wf::ui {

ActionInvoker& actionInvoker() {
    static ActionInvoker invoker;
    return invoker;
}

void runActions(const std::vector<ActionCall>& calls, const char* what) {
    for (const ActionCall& call : calls) {
        if (!call.target) {
            log::error(std::string("ui: a ") + what + " names a missing object (" + call.component +
                       "." + call.method + ")");
            continue;
        }
        // Calling an empty std::function would throw, so a missing invoker is caught here first.
        if (!actionInvoker()) {
            log::error(std::string("ui: no action invoker for ") + call.component + "." +
                       call.method + " on " + call.target->path());
            continue;
        }
        if (!actionInvoker()(call))
            log::error(std::string("ui: ") + what + ": unknown call " + call.component + "." +
                       call.method + " on " + call.target->path());
    }
}

}  // namespace wf::ui
