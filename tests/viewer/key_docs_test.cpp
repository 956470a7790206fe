// The README, the man page and the guide each name every key of the key table in their
// section on the keys.
#include "viewer/key_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace tome::test {
namespace {

std::string ReadSource(const std::string& path) {
    std::ifstream in(std::string(TOME_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text from the line that starts with `start` to the next line that starts with `next`.
std::string Section(const std::string& text, const std::string& start, const std::string& next) {
    std::size_t from = text.find("\n" + start);
    if (from == std::string::npos)
        return {};
    std::size_t to = text.find("\n" + next, from + 1 + start.size());
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The keys section of each document as plain text: roff escapes and the guide's style codes
// taken out.
struct Document {
    const char* Name;
    std::string Keys;
};

std::vector<Document> Documents() {
    std::string man = Section(ReadSource("man/tome.1"), ".SH KEYS", ".SH");
    for (auto [from, to] : {std::pair{"\\-", "-"},
                            {"\\(ti", "~"},
                            {"\\(em", "-"},
                            {"\\&", ""},
                            {"\\fB", ""},
                            {"\\fI", ""},
                            {"\\fR", ""},
                            {"\\fP", ""}})
        man = ReplaceAll(man, from, to);
    std::string guide =
        Section(ReadSource("docs/guide.tome"), "@section Moving through the text", "@section");
    guide = std::regex_replace(guide, std::regex(R"(\{/?[biu]\})"), "");
    return {
        {"README.md", Section(ReadSource("README.md"), "## Keys", "## ")},
        {"man/tome.1", man},
        {"docs/guide.tome", guide},
    };
}

// Whether text names the key: the name, with no letter, digit or hyphen on either side (F is
// not the F of F1 or of Ctrl-F).
bool Names(const std::string& text, std::string_view name) {
    auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; };
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        bool before = at > 0 && part(text[at - 1]);
        std::size_t end = at + name.size();
        bool after = end < text.size() && part(text[end]);
        if (!before && !after)
            return true;
    }
    return false;
}

// A letter that acts as its other case may be named in either; g and G, which differ, each
// by its own name.
std::string OtherCase(const KeyEntry& entry) {
    if (entry.Name.size() != 1 || !std::isalpha(static_cast<unsigned char>(entry.Name[0])))
        return {};
    char c = entry.Name[0];
    char other = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c)
                                                                               : std::tolower(c));
    const KeyEntry* twin = FindKey(Key{false, static_cast<std::uint8_t>(other)});
    if (!twin || twin->Handler != entry.Handler)
        return {};
    return std::string(1, other);
}

TEST(KeyDocs, EachDocumentNamesEveryKeyOfTheTable) {
    for (const Document& document : Documents()) {
        SCOPED_TRACE(document.Name);
        ASSERT_FALSE(document.Keys.empty()) << "no section on the keys";
        for (const KeyEntry& entry : KeyTable()) {
            std::string other = OtherCase(entry);
            EXPECT_TRUE(Names(document.Keys, entry.Name) ||
                        (!other.empty() && Names(document.Keys, other)))
                << document.Name << " does not name the key " << entry.Name;
        }
    }
}

// The check itself: a name counts only whole.
TEST(KeyDocs, ANameCountsOnlyWhole) {
    EXPECT_TRUE(Names("| F, / / R, n |", "F"));
    EXPECT_FALSE(Names("F1 and Ctrl-F", "F"));
    EXPECT_FALSE(Names("Ctrl-F10", "Ctrl-F"));
    EXPECT_FALSE(Names("<I>nfo", "<"));
    EXPECT_TRUE(Names("g and < the start", "<"));
}

} // namespace
} // namespace tome::test
