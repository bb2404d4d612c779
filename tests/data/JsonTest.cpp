#include <gtest/gtest.h>

#include <climits>

#include "platform/data/Json.h"

using wf::data::Json;

TEST(Json, TextThatIsNotOneValueGivesNothing) {
    for (const char* text : {"", "{", "{\"a\":}", "[1,]", "1 2", "nul"})
        EXPECT_FALSE(Json::parse(text).has_value()) << text;
}

TEST(Json, ReadsWhatItWritesWithSortedKeysAndExactNumbers) {
    Json doc = Json::object();
    doc.set("zeta", 1).set("alpha", Json::array().push(2.5f).push("x").push(nullptr));
    doc.set("big", 9007199254740993LL).set("ok", true).set("zeta", 7);  // a second set replaces
    const std::string text = doc.dump();
    EXPECT_EQ(text, R"({"alpha":[2.5,"x",null],"big":9007199254740993,"ok":true,"zeta":7})");

    std::optional<Json> back = Json::parse(text);
    ASSERT_TRUE(back && back->isObject());
    EXPECT_EQ(back->dump(), text);
    EXPECT_EQ(back->find("big")->integer(), 9007199254740993LL);
    EXPECT_EQ(back->find("zeta")->type(), Json::Type::Integer);
    EXPECT_EQ(back->find("alpha")->items()[0].type(), Json::Type::Number);
    EXPECT_EQ(back->find("alpha")->items()[1].text(), "x");
    EXPECT_EQ(back->find("missing"), nullptr);
    // Members of something that is not an object are simply absent.
    EXPECT_EQ(back->find("ok")->find("zeta"), nullptr);
    EXPECT_TRUE(back->find("alpha")->find("x") == nullptr);
}

TEST(Json, DamagedNumbersAndNestingStayWithinBounds) {
    // Whole numbers of numbers beyond the 64-bit range stop at its ends.
    struct Row {
        const char* text;
        long long integer;
    } rows[] = {
        {"1e300", LLONG_MAX},
        {"-1e300", LLONG_MIN},
        {"18446744073709551615", LLONG_MAX},
        {"-2.75", -2},
    };
    for (const Row& r : rows) {
        std::optional<Json> v = Json::parse(r.text);
        ASSERT_TRUE(v) << r.text;
        EXPECT_EQ(v->integer(), r.integer) << r.text;
    }
    // A document nested far deeper than a settings file is refused, not walked.
    std::string deep = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_FALSE(Json::parse(deep).has_value());
    std::string fine = std::string(50, '[') + std::string(50, ']');
    EXPECT_TRUE(Json::parse(fine).has_value());
}

// Text from the command line or a file can be ill-formed UTF-8; writing it must not throw.
TEST(Json, IllFormedTextIsWrittenReplaced) {
    Json doc = Json::object();
    doc.set("url", std::string("http://a/\xff"));
    std::string out;
    ASSERT_NO_THROW(out = doc.dump());
    EXPECT_EQ(out, "{\"url\":\"http://a/\xEF\xBF\xBD\"}");
}
