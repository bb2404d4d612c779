/*
 * Walks the host's interface list and stops at the first entry that is up, not loopback and
 * carries an IP address; nothing is sent, so a true result does not prove the internet answers.
 */
#include "platform/net/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include "platform/core/Log.h"

namespace wf::net {

bool hasActiveNetworkInterface() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        log::error("net: cannot list network interfaces; treating the network as unreachable");
        return false;
    }
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        // Entries without an address are listed too, with a null ifa_addr.
        if (!i->ifa_addr) continue;
        if ((i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP)) continue;
        int family = i->ifa_addr->sa_family;
        found = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return found;
}

}  // namespace wf::net
