#include "document/document_image.h"
#include "fixture/image_builder.h"

#include <gtest/gtest.h>

namespace tome::test {
namespace {

TEST(DocumentImage, FieldsAtTheirOffsets) {
    DocumentPlan plan;
    plan.title = "Title";
    plan.margin = 3;
    plan.scheme = 7;
    plan.lines = {"a", "b"};
    plan.sections = {1, 2};
    plan.labels = {"First", "Second"};
    plan.info = {"info one"};
    plan.outputRights = 2;
    TestImage t = BuildImage(plan);
    const std::uint8_t* h = t.image.header;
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
    EXPECT_TRUE(SendingAllowed(t.image));
    EXPECT_FALSE(PrintingAllowed(t.image));
}

TEST(DocumentImage, CodeSets) {
    DocumentPlan plan;
    plan.lines = {"a"};
    TestImage t = BuildImage(plan);
    int phrases = 0, styles = 0;
    for (int v = 0; v < 256; ++v) {
        phrases += InCodeSet(t.image.phraseCodes, static_cast<std::uint8_t>(v));
        styles += InCodeSet(t.image.styleCodes, static_cast<std::uint8_t>(v));
    }
    EXPECT_EQ(phrases, 128);
    EXPECT_EQ(styles, 6);
    EXPECT_FALSE(InCodeSet(t.image.phraseCodes, 255));
    EXPECT_TRUE(InCodeSet(t.image.styleCodes, 16));
}

TEST(DocumentImage, HarmlessFaultsAreClamped) {
    DocumentPlan plan;
    plan.lines = {"a", "b"};
    plan.sections = {1, 2};
    plan.labels = {"x", "y"};
    plan.menuStyle = 0;
    TestImage t = BuildImage(plan);
    t.image.header[TitleOffset] = 200; // length above 30
    t.image.header[LeftMarginOffset] = 120;
    t.image.header[HeadingCountOffset] = 9;
    t.image.header[InfoCountOffset] = 99;
    t.image.header[MenuCountOffset] = 50; // more than the two sections
    std::string fault;
    EXPECT_TRUE(ValidateImage(t.image, fault));
    EXPECT_EQ(Title(t.image).size(), 30u);
    EXPECT_EQ(LeftMargin(t.image), 80);
    EXPECT_EQ(HeadingCount(t.image), 3);
    EXPECT_EQ(InfoCount(t.image), 10);
    EXPECT_EQ(MenuCount(t.image), 2);
    EXPECT_EQ(MenuStyle(t.image), 1);
}

TEST(DocumentImage, DamagedImagesAreRefused) {
    struct Case {
        const char* what;
        void (*damage)(WritableImage&);
        const char* fault;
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
             std::fill(i.body, i.body + BodySize, 'x');
             i.body[1] = CarriageReturn; // line 1 ends, line 2 (at 2) never does
             SetHeaderWord(i, LineStartOffset(2), 2);
         },
         "line 2 has no end"},
        {"too many sections", [](WritableImage& i) { i.header[SectionCountOffset] = 141; },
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
        plan.lines = {"a", "b", "c"};
        plan.sections = {1, 3};
        TestImage t = BuildImage(plan);
        c.damage(t.image);
        std::string fault;
        EXPECT_FALSE(ValidateImage(t.image, fault)) << c.what;
        EXPECT_EQ(fault, c.fault) << c.what;
    }
}

} // namespace
} // namespace tome::test
