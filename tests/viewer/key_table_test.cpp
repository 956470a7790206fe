// The key table against the key loop's rule: every key once, and each key acting as its
// upper-cased form does (a..z as A..Z, scan codes 97..122 as 65..90), but for g and G.
#include "screen/keyboard.h"
#include "viewer/key_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tome::test {
namespace {

TEST(KeyTable, EachKeyAndEachNameOnce) {
    std::set<std::pair<bool, int>> keys;
    std::set<std::string_view> names;
    for (const KeyEntry& entry : KeyTable()) {
        EXPECT_TRUE(keys.insert({entry.Keystroke.Extended, entry.Keystroke.Code}).second)
            << entry.Name;
        EXPECT_TRUE(names.insert(entry.Name).second) << entry.Name;
        EXPECT_EQ(entry.Keystroke.Meta, 0) << entry.Name;
        EXPECT_NE(entry.Handler, nullptr) << entry.Name;
        EXPECT_EQ(FindKey(entry.Keystroke), &entry) << entry.Name;
        // A key the help box lists has its column; one it leaves out has no label there.
        EXPECT_EQ(entry.Column == HelpColumn::None, entry.BoxLabel.empty()) << entry.Name;
    }
}

// A key and its upper-cased form have one entry's command, or neither has one: the table
// holds every alias the upper-casing makes, and no key means something of its own.
TEST(KeyTable, EveryKeyActsAsItsUpperCasedForm) {
    for (bool extended : {false, true}) {
        for (int code = 0; code < 256; ++code) {
            const Key key{extended, static_cast<std::uint8_t>(code)};
            if (key == Key{false, 'g'})
                continue; // g is the start, G the end, as in less
            const Key upper{extended, UpperCaseChar(key.Code)};
            const KeyEntry* entry = FindKey(key);
            const KeyEntry* twin = FindKey(upper);
            SCOPED_TRACE((extended ? "scan code " : "code ") + std::to_string(code));
            ASSERT_EQ(entry == nullptr, twin == nullptr);
            if (entry) {
                EXPECT_EQ(entry->Handler, twin->Handler);
                EXPECT_EQ(entry->Allowed, twin->Allowed);
                EXPECT_EQ(entry->Help, twin->Help);
            }
        }
    }
    ASSERT_NE(FindKey({false, 'g'}), nullptr);
    EXPECT_NE(FindKey({false, 'g'})->Handler, FindKey({false, 'G'})->Handler);
}

} // namespace
} // namespace tome::test
