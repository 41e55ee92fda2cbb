// The side-file text rules and the token routines.
#include "assets/side_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Passes the length along with the bytes, so a zero byte inside the file reaches the filter
// instead of ending the input early. The returned array belongs to the caller, hence the
// unique_ptr, and the string built from it stops at the first zero byte.
std::string text_of(const std::string& file) {
    std::unique_ptr<char[]> text(
        side_text_from_bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    return std::string(text.get());
}

// The file side is a std::string and not a C string because one row holds a zero byte in the
// middle.
struct TextCase {
    const char* what;
    std::string file;
    std::string text;
};

TEST(SideText, CharacterRules) {
    const TextCase cases[] = {
        {"spaces collapse", "a   b  c", "a b c"},
        {"a space at the very start is kept", "  a", " a"},
        {"line ends and carriage returns drop", "a\r\nb\nc", "abc"},
        {"a zero byte drops", std::string("a\0b", 3), "ab"},
        {"a tab is ordinary", "a\t\tb", "a\t\tb"},
        {"line comment with its line feed", "a// note \nb", "ab"},
        {"line comment to the end of the file", "a// note", "a"},
        {"block comment", "a/* note */b", "ab"},
        {"block comment ends at its first slash", "a/* x/y */", "ay *"},
        {"slash asterisk slash is a whole comment", "x/*/y", "xy"},
        {"space after a comment collapses with the one before", "a /* c */  b", "a b"},
        {"lone slash is kept", "a/b", "a/b"},
        {"slash then quote: the quote is plain", "/\"a  b", "/\"a b"},
        {"slash at the end of the file drops", "a/", "a"},
        {"quoted strings keep everything", "\"a  //b\n/*c*/\"d", "\"a  //b\n/*c*/\"d"},
        {"unclosed quote runs to the end", "x \"a  b", "x \"a  b"},
        {"two spaces make a quote plain, the next one opens",
         "a  \"b\" x\n  y \"z\"", "a \"b\" x\n  y \"z\""},
        {"the same with one space", "a \"b\" x\n  y \"z\"", "a \"b\" x y \"z\""},
        {"two spaces make a slash plain", "a  //c\nd", "a //cd"},
        {"after a quoted string spaces collapse again", "\"q\"   x", "\"q\" x"},
    };
    // EXPECT and not ASSERT, so one failing rule doesn't hide the rows after it; the label tells
    // which row failed.
    for (const TextCase& c : cases) EXPECT_EQ(text_of(c.file), c.text) << c.what;
}

// The end is marked twice: for "ab" the zeros stand at indexes 2 and 3. Code that steps one past
// the first zero therefore still reads a zero.
TEST(SideText, TextEndsWithTwoZeroBytes) {
    const std::string file = "ab";
    std::unique_ptr<char[]> text(
        side_text_from_bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    EXPECT_EQ(text[0], 'a');
    EXPECT_EQ(text[2], 0);
    EXPECT_EQ(text[3], 0);
    // A null pointer with length 0 is valid input and still gives an allocated text, so the caller
    // can read it without a null check.
    std::unique_ptr<char[]> empty(side_text_from_bytes(nullptr, 0));
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(empty[1], 0);
}

TEST(SideText, CommentsReadLikeTheFileWithoutThem) {
    const std::string plain = "material \"A\" { trasparency = \"9\"; }";
    const std::string commented =
        "// first line\nmaterial \"A\" /* the block */{ trasparency = \"9\"; }";
    // The comment before the brace leaves the space before it.
    EXPECT_EQ(text_of(commented), "material \"A\" { trasparency = \"9\"; }");
    EXPECT_EQ(text_of(commented), text_of(plain));
}

// Shows the intended loop over a side text. skip_blanks finds the first block and next_block each
// later one. Inside a block, block_body leads to first_statement and next_statement. Each of these
// walks ends on a null pointer.
TEST(SideTokens, BlockAndStatementWalk) {
    const std::string text =
        text_of("material \"STEEL\" {\n  texture = \"steel.jpg\";\n  trasparency=\"7\" ;\n}\n"
                "light \"L1\"{scale_x = \"2\";}\n"
                "material \"EMPTY\" { }\n");
    struct Block {
        std::string word, name;
        std::string statements;  // key=value, joined by commas
    };
    std::vector<Block> blocks;
    // The routines return pointers into the text they are given, so the string must outlive the
    // loop and stay unchanged during it.
    for (const char* b = skip_blanks(text.c_str()); b; b = next_block(b)) {
        Block block;
        char word[kSideWordCapacity];
        block_word(b, word);
        block.word = word;
        // The same buffer takes the block's word and then its name, so the word has to be copied
        // out before this call.
        block_name(b, word);
        block.name = word;
        for (const char* s = first_statement(block_body(b)); s; s = next_statement(s)) {
            char key[kSideWordCapacity], value[kSideWordCapacity];
            statement_key(s, key);
            statement_value(s, value);
            if (!block.statements.empty()) block.statements += ",";
            block.statements += std::string(key) + "=" + value;
        }
        blocks.push_back(block);
    }
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].word, "material");
    EXPECT_EQ(blocks[0].name, "STEEL");
    // The second statement is written with a blank before its semicolon and none around the equals
    // sign; neither changes the key or the value.
    EXPECT_EQ(blocks[0].statements, "texture=steel.jpg,trasparency=7");
    EXPECT_EQ(blocks[1].word, "light");
    EXPECT_EQ(blocks[1].name, "L1");
    EXPECT_EQ(blocks[1].statements, "scale_x=2");
    EXPECT_EQ(blocks[2].name, "EMPTY");
    // A body holding only a blank gives a null first statement, so the inner loop doesn't run at
    // all.
    EXPECT_EQ(blocks[2].statements, "");
}

TEST(SideTokens, EdgesOfTheRoutines) {
    EXPECT_EQ(skip_blanks("   "), nullptr);
    EXPECT_EQ(skip_blanks(nullptr), nullptr);
    const char* s = "  x";
    EXPECT_EQ(skip_blanks(s), s + 2);

    EXPECT_EQ(next_block("a{}"), nullptr);     // the text ends right after the brace
    EXPECT_EQ(next_block("a{}   "), nullptr);  // or after spaces
    EXPECT_EQ(next_block("a{"), nullptr);      // no brace
    const char* two = "a{} b{}";
    // The result points at the b, index 4, past the closing brace and the space.
    EXPECT_EQ(next_block(two), two + 4);

    EXPECT_EQ(block_body("material \"x\""), nullptr);
    EXPECT_EQ(first_statement(block_body("m \"x\" {  }")), nullptr);
    EXPECT_EQ(first_statement(block_body("m \"x\" {")), nullptr);
    // A closing brace after the semicolon ends the list just as the end of the text does.
    EXPECT_EQ(next_statement("a=\"1\"; }"), nullptr);
    EXPECT_EQ(next_statement("a=\"1\""), nullptr);
    const char* statements = "a=\"1\";  b=\"2\";";
    // The first statement fills indexes 0 to 5 and two spaces follow, so the next key starts at 8.
    EXPECT_EQ(next_statement(statements), statements + 8);

    char word[kSideWordCapacity];
    // An opening quote ends the block word even with no space between them.
    block_word("material\"X\"{", word);
    EXPECT_STREQ(word, "material");
    statement_key("trasparency =\"9\";", word);
    EXPECT_STREQ(word, "trasparency");
    statement_key("alphamixfactor=\"9\";", word);
    EXPECT_STREQ(word, "alphamixfactor");
    // No quoted text: empty; an unclosed one runs to the end of the text.
    statement_value("k = v;}", word);
    EXPECT_STREQ(word, "");
    block_name("dummy \"open", word);
    EXPECT_STREQ(word, "open");
    // A null statement gives an empty word rather than leaving the buffer as it was.
    statement_value(nullptr, word);
    EXPECT_STREQ(word, "");
}

// The search for the opening quote starts at the statement and doesn't stop at its semicolon. With
// wall.jpg unquoted, the first quoted text is the one that belongs to envmap.
TEST(SideTokens, UnquotedValueTakesTheNextQuotedText) {
    const std::string text = text_of("texture = wall.jpg; envmap = \"env.jpg\";");
    char value[kSideWordCapacity];
    statement_value(text.c_str(), value);
    EXPECT_STREQ(value, "env.jpg");
}

// Block words and keys are cut silently: 40 letters become 29. Names and values are treated
// differently, since a longer one is a failure; a value of exactly 29 still fits.
TEST(SideTokens, LongWordsAndKeysAreCut) {
    const std::string long_key(40, 'k');
    char word[kSideWordCapacity];
    statement_key((long_key + "=\"1\";").c_str(), word);
    EXPECT_EQ(std::string(word), std::string(29, 'k'));
    block_word((long_key + " \"x\"").c_str(), word);
    EXPECT_EQ(std::string(word), std::string(29, 'k'));
    statement_value(("k=\"" + std::string(29, 'v') + "\";").c_str(), word);
    EXPECT_EQ(std::string(word), std::string(29, 'v'));
}

TEST(SideTokensDeathTest, LongNamesAndValuesAreRefused) {
    const std::string value = "k=\"" + std::string(30, 'v') + "\";";
    char word[kSideWordCapacity];
    // The statement runs in a child process, where exit_on_failure turns the failed result into
    // exit code 1 and a message on stderr. The expected text is a regular expression, so its dots
    // match any characters.
    EXPECT_EXIT(exit_on_failure(statement_value(value.c_str(), word)), ::testing::ExitedWithCode(1),
                "Side file: value longer than 29 characters: \"vvvvvvvvvvvvvvvvvvvvvvvvvvvvv...\"");
    const std::string name = "dummy \"" + std::string(31, 'n') + "\"{}";
    EXPECT_EXIT(exit_on_failure(block_name(name.c_str(), word)), ::testing::ExitedWithCode(1),
                "Side file: name longer than 29 characters");
}

// The extension starts after the first dot, not the last, and is at most three characters in upper
// case. So "a.b.pcx" gives "B.P" and "sky.jpeg" gives "JPE".
TEST(SideTokens, NameExtension) {
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"wall.jpg", "JPG"}, {"WALL.PCX", "PCX"}, {"sky.jpeg", "JPE"}, {"a.b.pcx", "B.P"},
        {"noext", ""},       {"x.", ""},          {"x.j", "J"},        {".Pcx", "PCX"},
    };
    for (const auto& c : cases) {
        // Three characters and the closing zero.
        char extension[4];
        name_extension(c.name, extension);
        EXPECT_STREQ(extension, c.extension) << c.name;
    }
}

TEST(SideValues, NumbersAndUpperCase) {
    char upper[kSideWordCapacity];
    side_value_upper("blend50", upper);
    EXPECT_STREQ(upper, "BLEND50");
    // Leading blanks are skipped and reading stops at the first character that can't belong to the
    // number; text with no number at all gives 0.
    EXPECT_EQ(side_value_int("  12abc"), 12);
    EXPECT_EQ(side_value_int("abc"), 0);
    EXPECT_EQ(side_value_int("-4"), -4);
    // Values outside 32 bits stop at the nearest limit instead of wrapping round.
    EXPECT_EQ(side_value_int("99999999999"), INT32_MAX);
    EXPECT_EQ(side_value_int("-99999999999"), INT32_MIN);
    EXPECT_FLOAT_EQ(side_value_float("1.5e1"), 15.0f);
    EXPECT_FLOAT_EQ(side_value_float(" 2.25x"), 2.25f);
    EXPECT_FLOAT_EQ(side_value_float("x"), 0.0f);
    EXPECT_EQ(side_clamp_level(300), 255);
    EXPECT_EQ(side_clamp_level(-4), 0);
    EXPECT_EQ(side_clamp_level(77), 77);
}

TEST(SideTextDeathTest, MissingFile) {
    std::unique_ptr<char[]> text;
    EXPECT_EXIT(exit_on_failure(read_side_file("/nonexistent/SCENA9.QZL", &text)), ::testing::ExitedWithCode(1),
                "allocQZM : File QZM non trovato");
    // Called without exit_on_failure, the same failure comes back as a result with its missing
    // flag set, so a caller can treat an absent file as acceptable. The text pointer stays null.
    EXPECT_TRUE(read_side_file("/nonexistent/SCENA9.QZL", &text).missing);
    EXPECT_EQ(text, nullptr);
}

}  // namespace
