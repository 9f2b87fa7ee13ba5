// The catalogue text reader: substring rules, first match wins, the resource
// load and its failure texts.
#include "dali/Unitcustominifile.h"

#include "platform/core/Resources.h"
#include "platform/core/TextConv.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sstream>
#include <string>
#include <vector>

namespace platform {
// The build's sample table, installed by the byte-for-byte test at the end.
ResourceTable TestResources();
}

namespace {

using dali::TolmerIniFile;

// A fresh reader for each text, so no lines carry over from an earlier case.
TolmerIniFile FromText(const std::string& text)
{
    TolmerIniFile ini;
    ini.LoadFromText(text);
    return ini;
}

TEST(CatalogueReader, SplitsLinesAtCrLfLoneCrAndLoneLf)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A final CR LF ends the last line without adding an empty one, while a lone "\r\n" is one
    // empty line. Lines keep their spaces, which are only trimmed at lookup.
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\rc\r\n\r\nd", {"a", "b", "c", "", "d"}},
        {"\r\n", {""}},
        {"  [S]  \r\n", {"  [S]  "}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromText(c.text).Lines, c.lines) << c.text;
}

TEST(CatalogueReader, LoadFromStreamRewindsAndReplacesTheLines)
{
    TolmerIniFile ini = FromText("old\r\n");
    std::istringstream stream("[A]\r\nK=1\r\n");
    // The stream is left at its end, so the load must rewind it to read both lines; the old line
    // is dropped.
    stream.seekg(0, std::ios::end);
    ini.LoadFromStream(stream);
    EXPECT_EQ(ini.Lines, (std::vector<std::string>{"[A]", "K=1"}));
}

TEST(CatalogueReader, FindsSectionsBySubstringOfTheBracketedName)
{
    const TolmerIniFile ini = FromText("[10]\r\n"
                                       "x=1\r\n"
                                       "noise [0] noise\r\n"
                                       "[0]\r\n"
                                       "[Power Control]\r\n");
    EXPECT_EQ(ini.FindSection("10"), 0);
    EXPECT_EQ(ini.FindSection("0"), 2); // [10] does not hold [0]; the first holder wins
    EXPECT_EQ(ini.FindSection("Power Control"), 4);
    // The match is case-sensitive, and "1" gives -1 because no line holds "[1]".
    EXPECT_EQ(ini.FindSection("power control"), -1);
    EXPECT_EQ(ini.FindSection("1"), -1);
    EXPECT_EQ(FromText("").FindSection("A"), -1);
}

TEST(CatalogueReader, SectionEndsBeforeTheNextLineHoldingABracket)
{
    const TolmerIniFile ini = FromText("[A]\r\n"
                                       "K=1\r\n"
                                       "V=\"x[y\"\r\n"
                                       "L=3\r\n"
                                       "[B]\r\n"
                                       "L=4\r\n"
                                       "\r\n");
    EXPECT_EQ(ini.FindSectionEnd(0), 1); // the bracket inside a value ends [A] there
    EXPECT_EQ(ini.FindSectionEnd(4), 6); // no later bracket: runs to the last line
    EXPECT_EQ(ini.ReadInteger("A", "K", -7), 1);
    EXPECT_EQ(ini.ReadInteger("A", "L", -7), -7); // beyond the end of [A]
    EXPECT_EQ(ini.ReadInteger("B", "L", -7), 4);
}

TEST(CatalogueReader, FindsKeysBySubstringAndTheFirstMatchWins)
{
    struct Case {
        const char* sectionBody;
        const char* expected;
    };
    // The first line whose trimmed text holds "Cmd=" wins, even when that text is part of a longer
    // key or of another value.
    const Case cases[] = {
        {"Cmd=\"Off\"\r\nCmd=\"Up\"\r\n", "Off"},
        {"XCmd=\"Long\"\r\nCmd=\"Off\"\r\n", "Long"},       // a longer key ending in Cmd
        {"Info=Cmd=\"Inner\"\r\nCmd=\"Off\"\r\n", "Inner"}, // Cmd= inside another value
        {"cmd=\"lower\"\r\nCmd=\"Off\"\r\n", "Off"},        // keys compare case-sensitively
        {"   Cmd=\"Trimmed\"   \r\n", "Trimmed"},           // lines are trimmed first
        {"Type=\"Command\"\r\n", "dflt"},                   // key absent
    };
    for (const Case& c : cases) {
        const TolmerIniFile ini = FromText(std::string("[S]\r\n") + c.sectionBody);
        EXPECT_EQ(ini.ReadString("S", "Cmd", "dflt"), c.expected) << c.sectionBody;
    }
}

TEST(CatalogueReader, ReadStringDropsTheFirstAndLastCharacterWhateverTheyAre)
{
    const TolmerIniFile ini = FromText("[S]\r\n"
                                       "Type=\"Command\"\r\n"
                                       "Plain=Off\r\n"
                                       "One=x\r\n"
                                       "Two=ab\r\n"
                                       "None=\r\n"
                                       "Blank=\"Set_Temporary x-Coordinate_208\"\r\n");
    EXPECT_EQ(ini.ReadString("S", "Type", ""), "Command");
    // Off loses O and f and leaves "f"; One and Two leave nothing. A key that is present with a
    // short value gives "", not the default.
    EXPECT_EQ(ini.ReadString("S", "Plain", ""), "f");
    EXPECT_EQ(ini.ReadString("S", "One", "d"), "");
    EXPECT_EQ(ini.ReadString("S", "Two", "d"), "");
    EXPECT_EQ(ini.ReadString("S", "None", "d"), "");
    EXPECT_EQ(ini.ReadString("S", "Blank", ""), "Set_Temporary x-Coordinate_208");
    // Only a missing section or key gives the default.
    EXPECT_EQ(ini.ReadString("Missing", "Type", "d"), "d");
}

TEST(CatalogueReader, ReadIntegerConvertsStrictlyAndRaisesOnNoInteger)
{
    const TolmerIniFile ini = FromText("[S]\r\n"
                                       "Dec=16711968\r\n"
                                       "Neg=-5\r\n"
                                       "Dollar=$1F\r\n"
                                       "Hex=0x10\r\n"
                                       "Empty=\r\n"
                                       "Word=abc\r\n"
                                       "Quoted=\"5\"\r\n");
    EXPECT_EQ(ini.ReadInteger("S", "Dec", 0), 16711968);
    EXPECT_EQ(ini.ReadInteger("S", "Neg", 0), -5);
    // $1F and 0x10 are read as hexadecimal: 31 and 16.
    EXPECT_EQ(ini.ReadInteger("S", "Dollar", 0), 31);
    EXPECT_EQ(ini.ReadInteger("S", "Hex", 0), 16);
    EXPECT_EQ(ini.ReadInteger("S", "Absent", 16), 16);
    EXPECT_EQ(ini.ReadInteger("Absent", "Dec", -1), -1);

    // The message text is compared as it stands, byte for byte.
    try {
        ini.ReadInteger("S", "Empty", 0);
        FAIL() << "an empty value must raise";
    } catch (const platform::EConvertError& e) {
        EXPECT_STREQ(e.what(), "'' ist kein g\xFCltiger Integerwert");
    }
    EXPECT_THROW(ini.ReadInteger("S", "Word", 0), platform::EConvertError);
    // Quotes are not stripped for integers, so a quoted 5 is not an integer.
    EXPECT_THROW(ini.ReadInteger("S", "Quoted", 0), platform::EConvertError);
}

TEST(CatalogueReader, IndexedLookupsAnswerAsAScanOfTheLines)
{
    // The program's catalogue and a text full of stray brackets.
    platform::InstallResourceTable(platform::ProgramResources());
    const auto packed = platform::FindResource(1000);
    ASSERT_TRUE(packed.has_value());
    const std::string catalogue = platform::Uncompress(*packed, 4 << 20).value_or("");
    ASSERT_FALSE(catalogue.empty());
    const std::string odd =
        "x [A] y [B]\r\n[[C]]\r\nk=[D\r\n]E[\r\n[]\r\n[A]\r\n  [ F ]  \r\nv=1 [G] ]\r\n[A][A]";

    for (const std::string& text : {catalogue, odd}) {
        const TolmerIniFile ini = FromText(text);
        const auto& lines = ini.Lines;
        // The two lambdas restate the rules as plain scans. A section is the first line holding
        // "[name]". It ends on the line before the next line holding any '[', or on the last line.
        const auto scanSection = [&](const std::string& name) {
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (lines[i].find("[" + name + "]") != std::string::npos) return static_cast<int>(i);
            return -1;
        };
        const auto scanEnd = [&](int start) {
            for (std::size_t i = static_cast<std::size_t>(start) + 1; i < lines.size(); ++i)
                if (lines[i].find('[') != std::string::npos) return static_cast<int>(i) - 1;
            return static_cast<int>(lines.size()) - 1;
        };
        std::vector<std::string> names;
        ini.ReadSections(names);
        // The extra names probe edge cases: "" looks for "[]", and "A][A" matches the line
        // "[A][A]".
        for (const char* extra : {"", " F ", "F", "[C]", "C]", "D", "E", "missing", "A][A"})
            names.push_back(extra);
        for (const std::string& name : names) {
            const int s = ini.FindSection(name);
            EXPECT_EQ(s, scanSection(name)) << name;
            if (s >= 0) EXPECT_EQ(ini.FindSectionEnd(s), scanEnd(s)) << name;
        }
        // Every line, not only section heads, is checked as a start for the end search.
        for (int i = 0; i < static_cast<int>(lines.size()); ++i)
            EXPECT_EQ(ini.FindSectionEnd(i), scanEnd(i)) << i;
    }
}

TEST(CatalogueReader, ReadSectionsListsEveryBracketPairInFileOrder)
{
    const TolmerIniFile ini = FromText("; comment\r\n"
                                       "[Power Control]\r\n"
                                       "K=1\r\n"
                                       "[A]\r\n"
                                       "V=\"x[in]y\"\r\n"
                                       "odd ] before [ \r\n"
                                       "[A]\r\n"
                                       "only [ open\r\n");
    // The stale entry shows that the list is cleared before it is filled.
    std::vector<std::string> list{"stale"};
    ini.ReadSections(list);
    // Each line holding both brackets gives one name: "x[in]y" gives "in", a ']' before '[' gives
    // "", and "only [ open" gives none. Duplicates stay.
    EXPECT_EQ(list, (std::vector<std::string>{"Power Control", "A", "in", "", "A"}));
}

// A table of our own so the failure paths can be reached.
std::vector<unsigned char> Packed(const std::string& text)
{
    // compressBound leaves room for the worst case; compress then writes the real size into size,
    // and the vector is cut to it.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<unsigned char> out(size);
    EXPECT_EQ(compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                       static_cast<uLong>(text.size())),
              Z_OK);
    out.resize(size);
    return out;
}

class CatalogueReaderResource : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Three entries: 20 holds packed valid text, 21 four bytes that do not unpack, and 22 the
        // same pointer with length zero.
        good_ = Packed("[S]\r\nK=1\r\n");
        entries_[0] = {20, good_.data(), good_.size()};
        entries_[1] = {21, garbage_, sizeof garbage_};
        entries_[2] = {22, garbage_, 0};
        // The table points into good_, garbage_ and entries_, so TearDown must uninstall it before
        // the fixture is destroyed.
        platform::InstallResourceTable({entries_, 3});
    }
    void TearDown() override { platform::InstallResourceTable({}); }

    std::vector<std::string> shown_;
    // Each text the reader would show the user is collected here instead.
    TolmerIniFile ini_{[this](const std::string& text) { shown_.push_back(text); }};

  private:
    std::vector<unsigned char> good_;
    const unsigned char garbage_[4] = {1, 2, 3, 4};
    platform::ResourceEntry entries_[3];
};

TEST_F(CatalogueReaderResource, LoadsAPackedTextWithoutAWord)
{
    // Id 20 unpacks to valid text, so nothing is shown and K reads as 1.
    ini_.LoadFromCompressedResource(20);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(ini_.ReadInteger("S", "K", 0), 1);
}

TEST_F(CatalogueReaderResource, MissingResourceShowsTheFourTextsInOrderAndLeavesNoLines)
{
    ini_.LoadFromText("[Old]\r\nK=1\r\n");
    // Id 999 has no entry: the four texts arrive in order, and the earlier [Old] lines are
    // dropped, so the read falls back to 5.
    ini_.LoadFromCompressedResource(999);
    EXPECT_EQ(shown_, (std::vector<std::string>{"Cannot find resource", "Cannot load resource",
                                                "Cannot get size of resource", "Cannot lock resource"}));
    EXPECT_TRUE(ini_.Lines.empty());
    EXPECT_EQ(ini_.ReadInteger("Old", "K", 5), 5);
    std::vector<std::string> sections{"x"};
    ini_.ReadSections(sections);
    EXPECT_TRUE(sections.empty());
}

TEST_F(CatalogueReaderResource, UndecompressableResourceLeavesNoLinesSilently)
{
    ini_.LoadFromText("[Old]\r\n");
    // Data that will not unpack clears the lines but shows no text.
    ini_.LoadFromCompressedResource(21);
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(ini_.Lines.empty());
}

TEST_F(CatalogueReaderResource, EmptyResourceReportsOnlyItsSize)
{
    // A zero length fails only the size step, so one text is shown.
    ini_.LoadFromCompressedResource(22);
    EXPECT_EQ(shown_, (std::vector<std::string>{"Cannot get size of resource"}));
    EXPECT_TRUE(ini_.Lines.empty());
}

TEST(CatalogueReader, LoadsTheBuildsPackedSampleByteForByte)
{
    platform::InstallResourceTable(platform::TestResources());
    TolmerIniFile ini;
    ini.LoadFromCompressedResource(7);
    // The table is uninstalled before the checks, so a failing expectation cannot leave it
    // installed for later tests.
    platform::InstallResourceTable({});
    EXPECT_EQ(ini.Lines, (std::vector<std::string>{"Packed sample resource.", "Second line \xE4\xF6\xFC."}));
}

} // namespace
