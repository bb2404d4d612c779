// Ports: how a module calls a collaborator it may not include, one that sits above it or that
// the app chooses (the ad layer paying coins into the game's purse, the vehicle reporting to the
// run session).
//
// The calling module owns one header per boundary with the port's interface, every function of
// it doing nothing (or giving a neutral value) by default. The collaborator installs its own
// implementation and takes it away before it goes; until then the calls land on the default,
// so each module runs on its own in tests and tools.
//
//   // ads/CoinPort.h
//   class CoinPort {
//   public:
//       virtual ~CoinPort() = default;
//       virtual void addCoins(int coins) {}
//   };
//
//   Port<CoinPort>::get().addCoins(50);          // the installed port, else the default
//   Port<CoinPort>::install(&purse);             // by the collaborator (null: the default again)
//   Port<CoinPort>::Scoped scripted(&recorder);  // a test's port for one scope
#pragma once

namespace wf {

template <typename Interface>
class Port {
public:
    static Interface& get() {
        Interface* p = slot();
        return p ? *p : fallback();
    }
    // Replaces the installed port; null restores the default.
    static void install(Interface* port) { slot() = port; }
    // Removes `port` if it is the one installed (a collaborator going away).
    static void remove(Interface* port) {
        if (slot() == port) slot() = nullptr;
    }
    static bool installed() { return slot() != nullptr; }

    // Installs a port for a scope and puts the earlier one back after it.
    class Scoped {
    public:
        explicit Scoped(Interface* port) : previous_(slot()) { slot() = port; }
        ~Scoped() { slot() = previous_; }
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        Interface* previous_;
    };

private:
    static Interface*& slot() {
        static Interface* installed = nullptr;
        return installed;
    }
    static Interface& fallback() {
        static Interface none;
        return none;
    }
};

}  // namespace wf
