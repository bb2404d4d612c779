// Reads the two remote XML documents once per app start: the common configuration document
// (ad spacing, popup levels, network rotation, per-action and per-page tables, switches, the
// published version, more-games links) and the promotion document (menu-ad and exit-ad links),
// then downloads the images they name. Published as XMLReader::Instance.
//
// Until it has finished the layer runs on the configuration's reset values; IsXmlDataLoaded
// tells the rest of the layer that the configuration stage is over.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/net/XmlDocument.h"

namespace wf {

class Ad_Configs;

class XMLReader : public wf::Component {
    WF_COMPONENT(XMLReader)
public:
    static inline XMLReader* Instance = nullptr;

    wf::net::XmlElement MainNode;        // GameData of the common document
    wf::net::XmlElement MainMenuAdNode;  // games of the promotion document
    bool IsXmlDataLoaded = false;
    // Designer switch; false skips both documents.
    bool IsEnableXMLDownloadSetup = true;
    wf::net::XmlElement MoreGamesNode;
    int NextMGIndex = 0;

    // The pages that show what arrives subscribe here (they are above this layer):
    // AdManager::MenuAdTexture has arrived (the menu-ad page shows it).
    static inline wf::Event<> MenuAdImageLoaded;
    // AdManager::ExitAdTexture has arrived (the exit popup's SetExitAdTexture).
    static inline wf::Event<> ExitAdImageLoaded;
    // A newer version is published (the update prompt opens).
    static inline wf::Event<> UpdateAvailable;

    void visitFields(wf::FieldVisitor& v) override;
    void awake() override;
    void start() override;
    void onDestroy() override;

    // First position j != p whose more-games address equals the one at p and whose image has
    // already arrived; -1 when none.
    int IsFoundMGLink(int p) const;

private:
    wf::Routine LoadAllCommonXml();
    wf::Routine LoadPromotionXml();
    wf::Routine LoadMenuAdImage();
    wf::Routine LoadExitAdImage();
    wf::Routine LoadMoreGamesImages(int p);
    void EndConfigurationStage();
    bool ReadPromotionDocument(Ad_Configs& cfg);
};

namespace ads {

// 32-bit whole number: optional sign, digits, surrounding white space allowed.
bool parseConfigInt(std::string_view text, int& out);
// The update check: for each dotted part of `live` in order, a part above 0 that the local
// version has and exceeds prompts. A part that is not a whole number ends the check.
bool isNewerVersionPublished(std::string_view local, std::string_view live);

// JSON of every configuration field, IsXmlDataLoaded and the three network preference orders
// the running AdController uses (null without one).
std::string dumpAdConfigJson();
// Reads a common configuration document offline and prints, item by item in application
// order, what it would set; returns 1 at the first malformed item (named with its element and
// attribute) or when the file cannot be read, else 0.
int checkConfigFile(const std::string& path, std::ostream& out);
// Applies a common configuration document to `cfg` as the game does at start, leaving the rest
// of the layer alone; `trace`, when given, gets one line per item. True when every item applies.
bool readCommonDocument(std::string_view text, Ad_Configs& cfg, std::ostream* trace = nullptr);

// Makes AdManager, XMLReader and the Ad_Configs asset known to the data loader.
void registerRemoteConfigTypes();

}  // namespace ads

}  // namespace wf
