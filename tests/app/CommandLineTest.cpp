/*
 * Checks the command line parser through its returned result, which carries the options and an
 * error text that is empty on success. One test reads accepted values back, the other runs a table
 * of rejected arguments.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

using namespace wf::app;

TEST(CommandLine, ValidOptionsAreRead) {
    auto r = parseCommandLine({"--headless", "--seed", "7", "--quit-after", "2.5", "--data-dir",
                               "/d", "--window", "1920x1080", "--autoplay", "3", "--report",
                               "r.json", "--offline", "--quality", "low"});
    // Stops here on an error, because the options mean nothing after a failed parse.
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.seed, 7u);
    EXPECT_DOUBLE_EQ(r.options.quitAfter, 2.5);
    EXPECT_EQ(r.options.dataDir, "/d");
    EXPECT_EQ(r.options.windowWidth, 1920);
    EXPECT_EQ(r.options.windowHeight, 1080);
    EXPECT_EQ(r.options.autoplayRuns, 3);
    EXPECT_TRUE(r.options.offline);
    EXPECT_EQ(r.options.quality, "low");
    EXPECT_EQ(parseCommandLine({"--quality", "auto"}).options.quality, "auto");
    // Seeds are 64-bit unsigned, the largest included.
    EXPECT_EQ(parseCommandLine({"--seed", "18446744073709551615"}).options.seed, UINT64_MAX);
}

TEST(CommandLine, BadArgumentsGiveAOneLineReason) {
    // Only a part of the reason is compared, so the rest of the wording may change. The seed
    // 18446744073709551616 is one above UINT64_MAX and must be refused, not wrapped to 0; likewise
    // "-3" must not turn into a huge unsigned number.
    struct Case {
        std::vector<std::string> args;
        std::string reasonPart;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--seed"}, "--seed needs a value"},
        {{"--seed", "-3"}, "non-negative integer"},
        {{"--seed", "12abc"}, "non-negative integer"},
        {{"--seed", "18446744073709551616"}, "non-negative integer"},
        {{"--seed", ""}, "non-negative integer"},
        {{"--debug-crash", "now"}, "segv, abort or throw"},
        {{"--quit-after", "0"}, "positive number"},
        {{"--quit-after", "nan"}, "positive number"},
        {{"--window", "800"}, "WIDTHxHEIGHT"},
        {{"--window", "10x10"}, "at least 320x240"},
        {{"--autoplay", "0"}, "number of runs"},
        {{"--quality", "ultra"}, "low, medium, high or auto"},
        {{"--record", "a", "--replay", "b"}, "cannot be used together"},
        {{"--replay-speed", "3"}, "0.25, 0.5, 1, 2 or 4"},
    };
    for (auto& c : cases) {
        auto r = parseCommandLine(c.args);
        // The message uses args[0], so each row needs at least one argument.
        EXPECT_NE(r.error.find(c.reasonPart), std::string::npos) << c.args[0] << ": " << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}
