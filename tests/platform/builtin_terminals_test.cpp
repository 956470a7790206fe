// The built-in terminal descriptions: the same capabilities as the terminfo database's
// entries, and which one a TERM the database lacks gets.
#include "platform/terminal/builtin_terminals.h"

#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace tome::test {
namespace {

// Every string capability the console reads.
std::vector<std::string> UsedStrings() {
    // The names come from three places: the console's own table, a few listed here by hand, and
    // the key table. A capability missing from this list is not compared with the database.
    std::vector<std::string> names;
    for (const char* name : CapabilityNames) {
        // The table may hold empty entries, which name no capability to look up.
        if (*name != '\0')
            names.emplace_back(name);
    }
    for (const char* name : {"Ss", "Se", "smcup", "rmcup", "smkx", "rmkx", "bel"})
        names.emplace_back(name);
    for (const std::string& name : KeyCapabilityNames())
        names.push_back(name);
    return names;
}

// GoogleTest allows only ASCII letters, digits and underscores in a parameter's name, so
// "xterm-256color" becomes "xterm_256color". Names that differ only in punctuation would collide,
// and it refuses duplicates.
std::string TestName(std::string_view term) {
    std::string name;
    // The cast matters because isalnum is undefined for a negative char.
    for (char c : term)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class BuiltInTerminalTest : public ::testing::TestWithParam<const BuiltInTerminal*> {};

TEST_P(BuiltInTerminalTest, MatchesTheDatabaseEntry) {
    const BuiltInTerminal& builtIn = *GetParam();
    // A string of its own gives the null-terminated name that the lookup takes.
    std::string name(builtIn.Name);
    std::optional<TerminalEntry> database = LoadTerminfoFor(name.c_str());
    if (!database)
        GTEST_SKIP() << "the terminfo database has no " << name;
    // An entry with BuiltIn set answers from that description, so both sides go through the same
    // lookup functions.
    TerminalEntry ours{&builtIn};
    for (const std::string& capability : UsedStrings())
        EXPECT_EQ(TerminfoString(ours, capability.c_str()),
                  TerminfoString(*database, capability.c_str()))
            << capability;
    for (const char* flag : {"am", "xenl", "bce"})
        EXPECT_EQ(TerminfoFlag(ours, flag), TerminfoFlag(*database, flag)) << flag;
    EXPECT_EQ(TerminfoNumber(ours, "colors"), TerminfoNumber(*database, "colors"));
}

TEST_P(BuiltInTerminalTest, CanDriveTheScreen) {
    TerminalAbilities a = ReadTerminalAbilities(TerminalEntry{GetParam()}, 25, 80, true);
    EXPECT_FALSE(a[Capability::CursorAddress].empty());
    EXPECT_FALSE(a[Capability::AttributesOff].empty());
    // Row and column go in counted from 0 and come out counted from 1, as the terminal expects: 2
    // and 5 give 3 and 6.
    EXPECT_EQ(a.Expand(a[Capability::CursorAddress], 2, 5), "\x1b[3;6H");
    // vt100 is the one built-in description expected to be without colour.
    bool colours = GetParam()->Name != "vt100";
    EXPECT_EQ(a.Depth != ColourDepth::Mono, colours);
}

// No name stands twice in one terminal's blocks, so their order does not matter: only a
// base's string can be given again, and then the terminal's own one counts.
TEST_P(BuiltInTerminalTest, EachNameStandsInOneBlockOnly) {
    std::vector<std::string_view> names;
    for (BuiltInStrings block : GetParam()->Strings)
        for (const BuiltInString& entry : block)
            names.push_back(entry.Name);
    // Sorting brings equal names together, which is what adjacent_find needs to see a repeat from
    // another block.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a name given twice";
}

// begin and end come from two separate calls, so BuiltInTerminals() has to return the same
// sequence both times.
INSTANTIATE_TEST_SUITE_P(Terminals, BuiltInTerminalTest,
                         ::testing::ValuesIn(BuiltInTerminals().begin(), BuiltInTerminals().end()),
                         [](const auto& param) { return TestName(param.param->Name); });

struct FallbackCase {
    const char* Term;
    const char* ColourTerm;
    const char* Chosen; // null: refused
};

class FallbackTest : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(FallbackTest, ChoosesTheDescription) {
    const FallbackCase& c = GetParam();
    const BuiltInTerminal* got = BuiltInTerminalFor(c.Term, c.ColourTerm);
    if (c.Chosen == nullptr) {
        EXPECT_EQ(got, nullptr);
    } else {
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->Name, c.Chosen);
    }
}

// A name with a description of its own gets it whatever COLORTERM says: linux stays linux under
// truecolor. Otherwise the listed modern terminals, the made-up names ending in -256color or
// -direct, and a made-up name with truecolor get xterm-256color, and the remaining ones vt100. An
// empty name and dumb are refused, even with truecolor.
INSTANTIATE_TEST_SUITE_P(
    Names, FallbackTest,
    ::testing::Values(
        FallbackCase{"xterm-256color", "", "xterm-256color"}, FallbackCase{"screen", "", "screen"},
        FallbackCase{"linux", "truecolor", "linux"},
        FallbackCase{"xterm-kitty", "", "xterm-256color"},
        FallbackCase{"xterm-ghostty", "", "xterm-256color"},
        FallbackCase{"alacritty", "", "xterm-256color"}, FallbackCase{"foot", "", "xterm-256color"},
        FallbackCase{"wezterm", "", "xterm-256color"},
        FallbackCase{"made-up-256color", "", "xterm-256color"},
        FallbackCase{"made-up-direct", "", "xterm-256color"},
        FallbackCase{"made-up", "truecolor", "xterm-256color"},
        FallbackCase{"made-up", "", "vt100"}, FallbackCase{"vt220", "", "vt100"},
        FallbackCase{"", "", nullptr}, FallbackCase{"", "truecolor", nullptr},
        FallbackCase{"dumb", "", nullptr}, FallbackCase{"dumb", "truecolor", nullptr}),
    [](const auto& param) {
        // An empty TERM needs a word in its place, as a test name cannot be empty. The suffix
        // keeps apart cases that share a TERM, such as "made-up" with and without truecolor.
        std::string name = *param.param.Term ? TestName(param.param.Term) : "Empty";
        return *param.param.ColourTerm ? name + "_WithColorterm" : name;
    });

// TERM and COLORTERM set for one test, put back after it.
class Environment {
  public:
    // Both old values are saved before either variable is changed.
    Environment(const char* term, const char* colourTerm) {
        Save("TERM", Term_);
        Save("COLORTERM", ColourTerm_);
        Set("TERM", term);
        Set("COLORTERM", colourTerm);
    }
    ~Environment() {
        Set("TERM", Term_ ? Term_->c_str() : nullptr);
        Set("COLORTERM", ColourTerm_ ? ColourTerm_->c_str() : nullptr);
    }

  private:
    static void Save(const char* name, std::optional<std::string>& into) {
        // Copied into a string, since a later setenv may invalidate the pointer from getenv. An
        // unset variable leaves the optional empty, which is not the same as an empty value.
        if (const char* value = std::getenv(name))
            into = value;
    }
    // Null removes the variable, so one that was unset before the test is unset again after it.
    static void Set(const char* name, const char* value) {
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> Term_, ColourTerm_;
};

TEST(LoadTerminal, TheDatabaseWinsThenTheBuiltInDescriptions) {
    {
        Environment env("xterm", nullptr);
        std::optional<TerminalEntry> entry = LoadTerminal(-1);
        ASSERT_TRUE(entry);
        // Without a database entry for xterm the built-in one is a right answer too, so only the
        // load itself is checked then.
        if (LoadTerminfoFor("xterm")) {
            EXPECT_EQ(entry->BuiltIn, nullptr) << "the database's own entry";
        }
    }
    {
        // COLORTERM is unset on purpose: truecolor inherited from the developer's terminal would
        // turn the expected vt100 into xterm-256color.
        Environment env("tome-no-such-terminal", nullptr);
        std::optional<TerminalEntry> entry = LoadTerminal(-1);
        ASSERT_TRUE(entry);
        ASSERT_NE(entry->BuiltIn, nullptr);
        EXPECT_EQ(entry->BuiltIn->Name, "vt100");
    }
    {
        Environment env("tome-no-such-terminal-256color", nullptr);
        std::optional<TerminalEntry> entry = LoadTerminal(-1);
        ASSERT_TRUE(entry && entry->BuiltIn);
        EXPECT_EQ(entry->BuiltIn->Name, "xterm-256color");
    }
    for (const char* refused : {"", "dumb"}) {
        // Made anew in each round, so the old values are back before the next one is set.
        Environment env(refused, "truecolor");
        EXPECT_FALSE(LoadTerminal(-1)) << "TERM=" << refused;
    }
    Environment env(nullptr, "truecolor");
    EXPECT_FALSE(LoadTerminal(-1)) << "TERM unset";
}

} // namespace
} // namespace tome::test
