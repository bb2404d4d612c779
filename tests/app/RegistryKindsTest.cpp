// Every component type the game registers answers the fast kind lookups exactly as a
// dynamic_cast would, for the tagged base classes and for their subclasses (a subclass taken
// for its base's bit would hand an Image out as a Text), and for interfaces found again in a
// second object of the class.
#include <gtest/gtest.h>

#include <string>

#include "Harness.h"
#include "app/Runtime.h"
#include "platform/data/Registry.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace wf {
namespace {

template <typename T>
void expectSameAsCast(Component& c, const std::string& name, const char* kind) {
    EXPECT_EQ(componentCast<T>(&c), dynamic_cast<T*>(&c)) << name << " as " << kind;
}

TEST(RegistryKinds, FastLookupsAgreeWithDynamicCastForEveryRegisteredType) {
    test::Harness h;
    app::registerEverything();
    int tagged = 0;
    for (const std::string& name : registry::names()) {
        auto c = registry::create(name);
        ASSERT_TRUE(c) << name;
        expectSameAsCast<ui::Graphic>(*c, name, "Graphic");
        expectSameAsCast<ui::CanvasGroup>(*c, name, "CanvasGroup");
        expectSameAsCast<ui::RectTransform>(*c, name, "RectTransform");
        expectSameAsCast<Rigidbody>(*c, name, "Rigidbody");
        expectSameAsCast<ui::Text>(*c, name, "Text");
        expectSameAsCast<ui::Image>(*c, name, "Image");
        expectSameAsCast<ui::RawImage>(*c, name, "RawImage");
        expectSameAsCast<ui::Button>(*c, name, "Button");
        // An interface, not a base: its place in the object is kept per class.
        expectSameAsCast<render::OpacityTarget>(*c, name, "OpacityTarget");
        // Through an object too, the way game code asks.
        GameObject* o = GameObject::create(name);
        Component* added = o->addComponent(registry::create(name), false);
        EXPECT_EQ(o->getComponent<ui::Text>(), dynamic_cast<ui::Text*>(added)) << name;
        EXPECT_EQ(o->getComponent<ui::Graphic>(), dynamic_cast<ui::Graphic*>(added)) << name;
        expectSameAsCast<render::OpacityTarget>(*added, name, "OpacityTarget, another object");
        if (componentCast<ui::Graphic>(c.get())) ++tagged;
    }
    EXPECT_GE(tagged, 3);  // Image, RawImage and Text are graphics
}

}  // namespace
}  // namespace wf
