// The remote configuration documents as they arrive from the network: parsed, applied to the ad
// configuration by the game's own reader, checked against the version, and written out as the
// configuration dump does.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>
#include <vector>

#include "FuzzAdConfigs.h"
#include "FuzzSupport.h"
#include "ads/Ad_Configs.h"
#include "ads/XMLReader.h"
#include "platform/net/XmlDocument.h"

using namespace wf;

namespace {

// Every lookup the layer makes of a document is by name; walking all of it reaches each element
// and attribute the parser produced, whatever it is called.
void walk(const wf::net::XmlElement& root) {
    std::vector<wf::net::XmlElement> pending{root};
    while (!pending.empty()) {
        wf::net::XmlElement e = pending.back();
        pending.pop_back();
        std::string name = e.name();
        (void)e.text();
        (void)e.attribute(name);
        (void)e.child(name);
        for (auto& c : e.children()) pending.push_back(c);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wf::fuzz::quietLog();
    wf::fuzz::freshAdConfigs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    wf::net::XmlDocument doc = wf::net::XmlDocument::parse(text);
    walk(doc.root());
    // The promotion document is read by name from its root.
    (void)doc.child("games").child("Portrait").attribute("mimg");

    Ad_Configs& cfg = wf::fuzz::freshAdConfigs();
    std::ostringstream trace;
    bool complete = wf::ads::readCommonDocument(text, cfg, &trace);
    if (complete) (void)wf::ads::isNewerVersionPublished(cfg.LocalVersion, cfg.LiveVersion);
    (void)wf::ads::dumpAdConfigJson();

    wf::fuzz::quietLog().clear();
    return 0;
}
