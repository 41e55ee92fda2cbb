// The default show file against the default show table, and the engine's
// kinds through the reader.
#include "runtime/show_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "effects/kinds.h"
#include "runtime/kinds_reference.h"
#include "runtime/show.h"

namespace {

// Compares the bytes and not the values, so 0.0 and -0.0 count as different and a NaN matches a
// NaN of the same bits. A number that lost its last digit on the way through the text fails.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Walks the table read from the built-in show file beside the default table. Counts are asserted
// before the loops that index by them, so a missing section, entry or parameter ends the test
// instead of pairing up unrelated ones.
TEST(DefaultShowFile, IsTheDefaultTableToTheLastBit) {
    auto file = std::make_unique<ShowTable>();
    ShowFilePlaces places;
    ShowFileError error;
    const ReadResult r = read_default_show(file.get(), &places, &error);
    ASSERT_TRUE(r.ok) << r.message;
    const ShowTable& table = default_show_table();
    const ShowTable& f = *file;
    EXPECT_TRUE(same_bits(f.seconds, table.seconds));
    EXPECT_STREQ(f.module, table.module);
    EXPECT_STREQ(f.loading_picture, table.loading_picture);
    ASSERT_EQ(f.section_count, table.section_count);
    for (int s = 0; s < table.section_count; ++s) {
        SCOPED_TRACE("section " + std::to_string(s));
        EXPECT_TRUE(same_bits(f.sections[s].start, table.sections[s].start)) << f.sections[s].start;
        EXPECT_TRUE(same_bits(f.sections[s].end, table.sections[s].end)) << f.sections[s].end;
        EXPECT_EQ(f.sections[s].clear, table.sections[s].clear);
    }
    ASSERT_EQ(f.entry_count, table.entry_count);
    for (int i = 0; i < table.entry_count; ++i) {
        const ShowEntry& a = f.entries[i];
        const ShowEntry& b = table.entries[i];
        SCOPED_TRACE(b.name);
        EXPECT_STREQ(a.name, b.name);
        EXPECT_STREQ(a.kind, b.kind);
        ASSERT_EQ(a.file_count, b.file_count);
        for (int k = 0; k < b.file_count; ++k) EXPECT_STREQ(a.files[k], b.files[k]);
        EXPECT_EQ(a.target.kind, b.target.kind);
        EXPECT_STREQ(a.target.instance, b.target.instance);
        EXPECT_STREQ(a.target.picture, b.target.picture);
        EXPECT_STREQ(a.operation, b.operation);
        double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        // Each window is resolved against its own table before the comparison, so what has to
        // agree is the start and end the show would use. The section is compared on its own below,
        // as two different sections could give the same times.
        show_window(f, a.window, &a0, &a1);
        show_window(table, b.window, &b0, &b1);
        EXPECT_TRUE(same_bits(a0, b0) && same_bits(a1, b1)) << a0 << " " << a1 << " against " << b0 << " " << b1;
        EXPECT_EQ(a.window.section, b.window.section);
        ASSERT_EQ(a.param_count, b.param_count);
        for (int p = 0; p < b.param_count; ++p) {
            EXPECT_STREQ(a.params[p].name, b.params[p].name);
            ASSERT_EQ(a.params[p].value.count, b.params[p].value.count) << b.params[p].name;
            for (int n = 0; n < b.params[p].value.count; ++n)
                EXPECT_TRUE(same_bits(a.params[p].value.numbers[n], b.params[p].value.numbers[n]))
                    << b.params[p].name << " " << n;
        }
    }
}

// Reads the file in binary mode, so line endings count too. A change to the file or to the text in
// the programs without the other fails here.
TEST(DefaultShowFile, TheProgramsCarryTheFileOfTheRepository) {
    std::ifstream in(std::string(MG_SOURCE_DIR) + "/shows/default.toml", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), std::string(kDefaultShowFile));
}

// The reference page is the kinds' declarations: a kind or a parameter
// added, changed or taken away without the page fails here.
TEST(KindsReference, ThePageIsMadeFromTheKindsDeclarations) {
    std::ifstream in(std::string(MG_SOURCE_DIR) + "/docs/effect-kinds.md", std::ios::binary);
    ASSERT_TRUE(in) << "docs/effect-kinds.md is missing: build/mg-inspect --kinds > docs/effect-kinds.md";
    std::stringstream page;
    page << in.rdbuf();
    EXPECT_EQ(page.str(), kinds_reference_markdown())
        << "docs/effect-kinds.md differs from the kinds: build/mg-inspect --kinds > docs/effect-kinds.md";
    // Catches a kind that the page maker itself leaves out, which the comparison above can't see
    // because both sides would lack it. The newline after the name keeps a longer heading that
    // merely begins with it from matching.
    for (int k = 0; k < kEffectKindCount; ++k)
        EXPECT_NE(page.str().find("\n## " + std::string(kEffectKinds[k]->name) + "\n"), std::string::npos);
}
