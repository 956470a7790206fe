/*
 * Checks the binary image that BuildImage lays out from a plan. One test reads raw header bytes at
 * literal offsets, so a field that moves is noticed even if its named offset moves with it.
 * Another counts the codes in the phrase and style sets. The last two spoil fields of a built
 * image and pass it to ValidateImage, which either accepts it, the accessors then giving values in
 * range, or refuses it with a message naming the fault.
 */
#include "document/document_image.h"
#include "fixture/image_builder.h"

#include <gtest/gtest.h>

namespace tome::test {
namespace {

TEST(DocumentImage, FieldsAtTheirOffsets) {
    DocumentPlan plan;
    plan.Title = "Title";
    plan.Margin = 3;
    plan.Scheme = 7;
    plan.Lines = {"a", "b"};
    plan.Sections = {1, 2};
    plan.Labels = {"First", "Second"};
    plan.Info = {"info one"};
    plan.OutputRights = 2;
    TestImage t = BuildImage(plan);
    const std::uint8_t* h = t.Image.Header;
    EXPECT_EQ(h[1], 3);
    EXPECT_EQ(h[2], 7);
    EXPECT_EQ(h[3], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + 4), 5), "Title");
    EXPECT_EQ(h[159], 2);
    EXPECT_EQ(h[160], 5);  // label 1 at 119 + 41
    EXPECT_EQ(h[201], 6);  // label 2 at 119 + 82
    EXPECT_EQ(h[2470], 2); // line count, low byte first
    EXPECT_EQ(h[2471], 0);
    EXPECT_EQ(h[2474], 2); // LineStart[2] = 2
    EXPECT_EQ(h[36072], 2);
    EXPECT_EQ(h[36075], 2); // SectionStart[2]
    EXPECT_EQ(h[36354], 1);
    EXPECT_EQ(h[36355], 8);
    EXPECT_EQ(h[36945], 2);
    EXPECT_TRUE(SendingAllowed(t.Image));
    EXPECT_FALSE(PrintingAllowed(t.Image));
}

TEST(DocumentImage, CodeSets) {
    DocumentPlan plan;
    plan.Lines = {"a"};
    TestImage t = BuildImage(plan);
    int phrases = 0, styles = 0;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end.
    for (int v = 0; v < 256; ++v) {
        phrases += InCodeSet(t.Image.PhraseCodes, static_cast<std::uint8_t>(v));
        styles += InCodeSet(t.Image.StyleCodes, static_cast<std::uint8_t>(v));
    }
    EXPECT_EQ(phrases, 128);
    EXPECT_EQ(styles, 6);
    EXPECT_FALSE(InCodeSet(t.Image.PhraseCodes, 255));
    EXPECT_TRUE(InCodeSet(t.Image.StyleCodes, 16));
}

TEST(DocumentImage, HarmlessFaultsAreClamped) {
    DocumentPlan plan;
    plan.Lines = {"a", "b"};
    plan.Sections = {1, 2};
    plan.Labels = {"x", "y"};
    plan.MenuStyle = 0;
    TestImage t = BuildImage(plan);
    t.Image.Header[TitleOffset] = 200; // length above 30
    t.Image.Header[LeftMarginOffset] = 120;
    t.Image.Header[HeadingCountOffset] = 9;
    t.Image.Header[InfoCountOffset] = 99;
    t.Image.Header[MenuCountOffset] = 50; // more than the two sections
    std::string fault;
    EXPECT_TRUE(ValidateImage(t.Image, fault));
    EXPECT_EQ(Title(t.Image).size(), 30u);
    EXPECT_EQ(LeftMargin(t.Image), 80);
    EXPECT_EQ(HeadingCount(t.Image), 3);
    EXPECT_EQ(InfoCount(t.Image), 10);
    EXPECT_EQ(MenuCount(t.Image), 2);
    EXPECT_EQ(MenuStyle(t.Image), 1);
}

TEST(DocumentImage, DamagedImagesAreRefused) {
    struct Case {
        const char* What;
        void (*Damage)(WritableImage&);
        const char* Fault;
    };
    const Case cases[] = {
        {"no lines", [](WritableImage& i) { SetHeaderWord(i, LineCountOffset, 0); },
         "it has no lines"},
        {"too many lines", [](WritableImage& i) { SetHeaderWord(i, LineCountOffset, 16801); },
         "it has 16801 lines, more than 16800"},
        {"start outside", [](WritableImage& i) { SetHeaderWord(i, LineStartOffset(2), BodySize); },
         "line 2 starts outside the text"},
        {"no end",
         [](WritableImage& i) {
             std::fill(i.Body, i.Body + BodySize, 'x');
             i.Body[1] = CarriageReturn; // line 1 ends, line 2 (at 2) never does
             SetHeaderWord(i, LineStartOffset(2), 2);
         },
         "line 2 has no end"},
        {"too many sections", [](WritableImage& i) { i.Header[SectionCountOffset] = 141; },
         "it has 141 sections, more than 140"},
        {"section past the end",
         [](WritableImage& i) { SetHeaderWord(i, SectionStartOffset(2), 4); },
         "section 2 starts at line 4, outside the document"},
        {"section zero", [](WritableImage& i) { SetHeaderWord(i, SectionStartOffset(1), 0); },
         "section 1 starts at line 0, outside the document"},
        {"not ascending", [](WritableImage& i) { SetHeaderWord(i, SectionStartOffset(2), 1); },
         "section 2 does not start after section 1"},
    };
    for (const Case& c : cases) {
        DocumentPlan plan;
        plan.Lines = {"a", "b", "c"};
        plan.Sections = {1, 3};
        // Built anew for each case, so that the message comes from this damage alone.
        TestImage t = BuildImage(plan);
        c.Damage(t.Image);
        std::string fault;
        EXPECT_FALSE(ValidateImage(t.Image, fault)) << c.What;
        EXPECT_EQ(fault, c.Fault) << c.What;
    }
}

} // namespace
} // namespace tome::test
