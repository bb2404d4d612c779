// Whether the host has a network it could reach the internet through.
#pragma once

namespace wf::net {

// True when a network interface other than loopback is up and has an IPv4 or IPv6 address.
bool hasActiveNetworkInterface();

}  // namespace wf::net
