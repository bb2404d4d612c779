/*
 * Wraps pugixml behind handles whose header does not mention it. parse loads the text, repairs its
 * UTF-8 once and only then stores the tree, so lookups compare against and return repaired
 * strings. Each XmlElement made from a node pairs its pointer with a shared reference to the tree.
 * A failed parse leaves doc_ null, which makes root and child return the none element.
 */
#include "platform/net/XmlDocument.h"

#include <pugixml.hpp>

#include "platform/net/TextSafety.h"

namespace wf::net {
namespace {
pugi::xml_node nodeOf(void* p) {
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p));
}

// Every text a document hands out is valid UTF-8, so whatever writes it on (JSON, logs,
// analytics) never meets a broken sequence. The parser converts declared encodings but keeps
// the bytes of a UTF-8 document as they came.
void repairUtf8(pugi::xml_node root) {
    // An element has an empty value and a text node an empty name; empty strings pass as valid, so
    // the same two fixes can be applied to either kind of node.
    auto fixName = [](auto item) {
        if (!isValidUtf8(item.name())) item.set_name(validUtf8(item.name()).c_str());
    };
    auto fixValue = [](auto item) {
        if (!isValidUtf8(item.value())) item.set_value(validUtf8(item.value()).c_str());
    };
    pugi::xml_node n = root.first_child();
    while (n) {
        fixName(n);
        fixValue(n);
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            fixName(a);
            fixValue(a);
        }
        // Visits nodes in document order without recursion, so deep nesting uses no extra stack.
        // After a leaf, it climbs to the nearest ancestor that has a next sibling and goes on
        // there; reaching the root ends the walk.
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && !n.next_sibling() && n != root) n = n.parent();
        if (!n || n == root) break;
        n = n.next_sibling();
    }
}
}  // namespace

std::string XmlElement::name() const {
    return valid() ? nodeOf(node_).name() : std::string();
}

// child_value gives only the first text or CDATA child: an element holding x, a child element and
// then y yields just x.
std::string XmlElement::text() const {
    return valid() ? nodeOf(node_).child_value() : std::string();
}

XmlElement XmlElement::child(std::string_view name) const {
    if (!valid()) return {};
    for (pugi::xml_node c = nodeOf(node_).first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && name == c.name())
            return XmlElement(doc_, c.internal_object());
    }
    return {};
}

std::vector<XmlElement> XmlElement::children() const {
    std::vector<XmlElement> out;
    if (!valid()) return out;
    for (pugi::xml_node c = nodeOf(node_).first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) out.push_back(XmlElement(doc_, c.internal_object()));
    return out;
}

std::optional<std::string> XmlElement::attribute(std::string_view name) const {
    if (!valid()) return std::nullopt;
    // An attribute that is present but empty comes back as an empty string, which callers can tell
    // from nullopt.
    for (pugi::xml_attribute a = nodeOf(node_).first_attribute(); a; a = a.next_attribute())
        if (name == a.name()) return std::string(a.value());
    return std::nullopt;
}

XmlDocument XmlDocument::parse(std::string_view text) {
    XmlDocument d;
    auto doc = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result r =
        doc->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    if (!r) {
        d.error_ = std::string(r.description()) + " at offset " + std::to_string(r.offset);
        return d;
    }
    if (!doc->document_element()) {
        d.error_ = "no root element";
        return d;
    }
    repairUtf8(*doc);
    d.doc_ = doc;
    d.ok_ = true;
    d.error_.clear();
    return d;
}

XmlElement XmlDocument::root() const {
    if (!doc_) return {};
    auto* doc = static_cast<pugi::xml_document*>(doc_.get());
    pugi::xml_node e = doc->document_element();
    return e ? XmlElement(doc_, e.internal_object()) : XmlElement();
}

XmlElement XmlDocument::child(std::string_view name) const {
    if (!doc_) return {};
    auto* doc = static_cast<pugi::xml_document*>(doc_.get());
    for (pugi::xml_node c = doc->first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && name == c.name())
            return XmlElement(doc_, c.internal_object());
    return {};
}

}  // namespace wf::net
