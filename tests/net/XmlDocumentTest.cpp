/*
 * Checks XmlDocument on lookups, failed parsing, lifetime and ill-formed UTF-8. A document hands
 * out XmlElement handles, and elements and attributes that are not there test as false. That lets
 * callers chain lookups and check just the last result.
 */
#include <gtest/gtest.h>

#include "platform/net/XmlDocument.h"

using wf::net::XmlDocument;
using wf::net::XmlElement;

TEST(XmlDocumentTest, LooksUpElementsAndAttributesByName) {
    XmlDocument doc = XmlDocument::parse(R"(<?xml version="1.0"?>
        <GameData>
          <!-- comment -->
          <Addelay Addelay="20" Empty=""/>
          <Item n="1">first</Item>
          <Item n="2">second</Item>
        </GameData>)");
    ASSERT_TRUE(doc.ok()) << doc.errorText();
    XmlElement root = doc.root();
    EXPECT_EQ(root.name(), "GameData");
    // On the document itself child() matches the root element, not the elements below it.
    EXPECT_EQ(doc.child("GameData").name(), "GameData");
    EXPECT_FALSE(doc.child("games"));

    XmlElement ad = root.child("Addelay");
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad.attribute("Addelay"), "20");
    EXPECT_EQ(ad.attribute("Empty"), "");   // present but empty is not absent
    EXPECT_FALSE(ad.attribute("addelay"));  // names are exact
    EXPECT_FALSE(ad.hasAttribute("Missing"));

    // The first of repeated elements; children skip comments.
    EXPECT_EQ(root.child("Item").attribute("n"), "1");
    EXPECT_EQ(root.child("Item").text(), "first");
    // Addelay and both Items, in document order, while child() gives just the first Item.
    auto kids = root.children();
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[2].text(), "second");

    // A missing element answers further lookups with nothing, so a chain of child() calls needs no
    // check in between.
    XmlElement none = root.child("Nope");
    EXPECT_FALSE(none);
    EXPECT_FALSE(none.child("X"));
    EXPECT_FALSE(none.attribute("a"));
    EXPECT_EQ(none.name(), "");
    EXPECT_TRUE(none.children().empty());
}

TEST(XmlDocumentTest, ParseFailuresGiveTheParserMessageAndAnEmptyDocument) {
    // Nothing at all, a tag left open inside its parent, text without markup, and an attribute
    // value without its closing quote.
    for (const char* text :
         {"", "<GameData><Addelay></GameData>", "not xml at all", "<a x=\"1></a>"}) {
        SCOPED_TRACE(text);
        XmlDocument doc = XmlDocument::parse(text);
        EXPECT_FALSE(doc.ok());
        EXPECT_FALSE(doc.errorText().empty());
        EXPECT_FALSE(doc.root());
        EXPECT_FALSE(doc.child("GameData"));
    }
}

TEST(XmlDocumentTest, ElementsKeepTheirDocumentAlive) {
    XmlElement kept;
    {
        XmlDocument doc = XmlDocument::parse("<games><Portrait mimg=\"m.png\"/></games>");
        // doc ends with this block, so the element itself has to keep the parsed tree alive.
        kept = doc.root().child("Portrait");
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.attribute("mimg"), "m.png");
}

TEST(XmlDocumentTest, IllFormedUtf8ComesOutReplaced) {
    const std::string R = "\xEF\xBF\xBD";
    // Expects one U+FFFD per bad byte in attribute values, attribute names and text, in nested
    // elements too. E9 would open a three-byte sequence, but '=' follows, so it is bad by itself.
    XmlDocument doc = XmlDocument::parse(
        "<GameData><Version Version=\"\xff\" Note=\"caf\xC3\xA9\"/>"
        "<Item n\xE9=\"x\">t\xC0\xAFt</Item><Deep><Deeper v=\"\xED\xA0\x80\"/></Deep></GameData>");
    ASSERT_TRUE(doc.ok()) << doc.errorText();
    XmlElement root = doc.root();
    EXPECT_EQ(root.child("Version").attribute("Version"), R);
    EXPECT_EQ(root.child("Version").attribute("Note"), "caf\xC3\xA9");  // good text untouched
    EXPECT_EQ(root.child("Item").text(), "t" + R + R + "t");
    // The attribute is found under its repaired name.
    EXPECT_EQ(root.child("Item").attribute("n" + R), "x");
    EXPECT_EQ(root.child("Deep").child("Deeper").attribute("v"), R + R + R);
}
