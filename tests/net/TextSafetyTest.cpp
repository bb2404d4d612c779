/*
 * Pins down how validUtf8, isValidUtf8 and printableText treat ill-formed or unprintable bytes.
 * Repair works byte by byte: each byte that is not part of a well-formed sequence becomes one
 * U+FFFD.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/net/TextSafety.h"

using wf::net::isValidUtf8;
using wf::net::printableText;
using wf::net::validUtf8;

TEST(TextSafetyTest, IllFormedUtf8IsReplacedAndGoodTextKept) {
    const std::string R = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        const char* name;
        std::string in, out;
    };
    // C0 AF would decode to '/', ED A0 80 to U+D800 and F4 90 80 80 to U+110000, none of them
    // allowed in that form, so each byte is replaced.
    const Case cases[] = {
        {"ascii", "Version 1.2", "Version 1.2"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x97",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x97"},
        {"lone byte", "\xff", R},
        {"between good text", "a\xffz", "a" + R + "z"},
        {"lone continuation", "\x80x", R + "x"},
        {"cut-off sequence", "\xE2\x82", R + R},
        {"overlong slash", "\xC0\xAF", R + R},
        {"overlong three bytes", "\xE0\x80\xAF", R + R + R},
        {"surrogate", "\xED\xA0\x80", R + R + R},
        {"past U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validUtf8(c.in), c.out);
        EXPECT_EQ(isValidUtf8(c.in), c.in == c.out);
        EXPECT_TRUE(isValidUtf8(validUtf8(c.in)));
    }
}

TEST(TextSafetyTest, PrintableTextEscapesEverythingElse) {
    EXPECT_EQ(printableText("ok: 200 ~"), "ok: 200 ~");
    // Ten bytes with the length given, to keep the final zero. Tabs and newlines are escaped too,
    // so the result stays on one line.
    EXPECT_EQ(printableText(std::string("\x1b[2J\t\n\x7f\x80\xff\0", 10)),
              "\\x1b[2J\\x09\\x0a\\x7f\\x80\\xff\\x00");
}
