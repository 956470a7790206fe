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
        EXPECT_TRUE(keys.insert({entry.key.extended, entry.key.code}).second) << entry.name;
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        EXPECT_EQ(entry.key.meta, 0) << entry.name;
        EXPECT_NE(entry.handler, nullptr) << entry.name;
        EXPECT_EQ(FindKey(entry.key), &entry) << entry.name;
        // A key the help box lists has its column; one it leaves out has no label there.
        EXPECT_EQ(entry.column == HelpColumn::None, entry.boxLabel.empty()) << entry.name;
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
            const Key upper{extended, UpperCaseChar(key.code)};
            const KeyEntry* entry = FindKey(key);
            const KeyEntry* twin = FindKey(upper);
            SCOPED_TRACE((extended ? "scan code " : "code ") + std::to_string(code));
            ASSERT_EQ(entry == nullptr, twin == nullptr);
            if (entry) {
                EXPECT_EQ(entry->handler, twin->handler);
                EXPECT_EQ(entry->allowed, twin->allowed);
                EXPECT_EQ(entry->help, twin->help);
            }
        }
    }
    ASSERT_NE(FindKey({false, 'g'}), nullptr);
    EXPECT_NE(FindKey({false, 'g'})->handler, FindKey({false, 'G'})->handler);
}

} // namespace
} // namespace tome::test
