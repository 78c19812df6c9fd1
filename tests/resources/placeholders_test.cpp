// Filling a message's placeholders, the one way the core's and the
// window's messages are filled in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/string_table.h"
#include "resources/user_interface.h"

namespace miravel {
namespace {

TEST(Placeholders, EachNumberTakesItsArgumentInOnePass) {
    struct Case {
        std::string text;
        std::vector<std::string> arguments;
        std::string filled;
    };
    const Case cases[] = {
        {"%1 and %1", {"a.mp3"}, "a.mp3 and a.mp3"},
        {"%1\ncould not be written: %2.", {"/m/a.mp3", "disk full"}, "/m/a.mp3\ncould not be written: disk full."},
        {"%2 before %1", {"one", "two"}, "two before one"},
        // What an argument holds stays as it is.
        {"%1: %2", {"/m/%2%1.mp3", "why"}, "/m/%2%1.mp3: why"},
        // A placeholder without an argument stays, and so does any other %.
        {"%1: %2", {"a.mp3"}, "a.mp3: %2"},
        {"%0 %3 %a 100%", {"x", "y"}, "%0 %3 %a 100%"},
        {"%%1 %12", {"x"}, "%x x2"},
        {"", {"x"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string filled;
        if (c.arguments.size() == 1)
            filled = ReplacePlaceholders(c.text, {c.arguments[0]});
        else
            filled = ReplacePlaceholders(c.text, {c.arguments[0], c.arguments[1]});
        EXPECT_EQ(filled, c.filled);
    }
}

TEST(Placeholders, TheTablesMessagesTakeTheFileAndTheReason) {
    EXPECT_EQ(FormatReasonedString(kStrSplitFailed, Language::English, "/m/%2.mp3", "disk full"),
              "/m/%2.mp3\ncould not be split: disk full");
    EXPECT_EQ(FormatString(kStrSplitFailed, Language::English, "/m/a.mp3"), "/m/a.mp3\ncould not be split: %2");
}

}  // namespace
}  // namespace miravel
