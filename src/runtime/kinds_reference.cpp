/*
 * Builds a Markdown page from the effect kinds' declarations: a fixed introduction, one section
 * for each kind in table order, and a closing note on live parameters. Small helpers turn a
 * parameter's numbers, shape and defaults into table cells. A test compares the page with its
 * stored copy, so a change to any wording or spacing here changes the expected text as well.
 */
#include "runtime/kinds_reference.h"

#include <cstdio>

#include "effects/kinds.h"

namespace {

// %g keeps six significant digits and drops trailing zeros: 0.5 gives "0.5", 1000000 gives
// "1e+06".
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// With group 1, a minimum and maximum of 1 give "1 number", and 2 and 4 give "2 to 4 numbers".
// With group 5, 2 and 8 give "2 to 8 groups of 5".
std::string value_shape(const ParamDecl& d) {
    std::string groups = d.min_groups == d.max_groups ? std::to_string(d.min_groups)
                                                       : std::to_string(d.min_groups) + " to " + std::to_string(d.max_groups);
    if (d.group == 1) return groups + (d.min_groups == 1 && d.max_groups == 1 ? " number" : " numbers");
    return groups + " groups of " + std::to_string(d.group);
}

std::string default_text(const ParamDecl& d) {
    // Without defaults, a parameter may be left out only if it accepts zero groups.
    if (d.default_count == 0) return d.min_groups == 0 ? "none" : "none: must be given";
    std::string text;
    for (int i = 0; i < d.default_count; ++i) text += (i ? ", " : "") + number(d.defaults[i]);
    // Brackets mark a list: defaults 1, 2, 3 become "[1, 2, 3]", while a single 1 stays "1".
    return d.default_count > 1 ? "[" + text + "]" : text;
}

}  // namespace

std::string kinds_reference_markdown() {
    std::string md =
        "# Effect kinds\n"
        "\n"
        "Every kind of effect a show file may name, with its parameters, made\n"
        "from the kinds' own declarations (`mg-inspect --kinds` prints this\n"
        "page; a test fails when the page and the declarations differ). The\n"
        "format of a show file is in [Show files](show-files.md).\n";
    for (int k = 0; k < kEffectKindCount; ++k) {
        const EffectKind& kind = *kEffectKinds[k];
        md += "\n## " + std::string(kind.name) + "\n\n" + kind.meaning + "\n\n";
        md += "- Files: " + (kind.min_files == kind.max_files ? std::to_string(kind.min_files)
                                                                : std::to_string(kind.min_files) + " to " +
                                                                      std::to_string(kind.max_files));
        if (kind.max_files > 0) md += std::string(" (") + kind.files_meaning + ")";
        if (kind.optional_files) md += "; a file that cannot be opened leaves the instance empty";
        md += "\n- Instances in one show: at most " + std::to_string(kind.capacity) + "\n";
        md += "- Operations: ";
        // The first operation is marked as the default, so the order in the kind's declaration
        // matters.
        for (int o = 0; o < kind.operation_count; ++o)
            md += std::string(o ? ", " : "") + "`" + kind.operations[o].name + "`" + (o == 0 ? " (the default)" : "");
        md += "\n- Picture for other instances to draw into: ";
        md += kind.picture ? "yes\n" : "no\n";
        // Ends the section here, so that no table header appears without rows.
        if (kind.param_count == 0) {
            md += "\nNo parameters.\n";
            continue;
        }
        // The leading newline leaves the blank line that separates the table from the list above.
        // Heading, rule and rows must keep the same six columns.
        md += "\n| Parameter | Value | Range | Default | Live, may follow a track | Meaning |\n| --- | --- | --- | --- | --- | --- |\n";
        for (int p = 0; p < kind.param_count; ++p) {
            const ParamDecl& d = kind.params[p];
            // Names and meanings go in as they are, so a vertical bar in one would start a new
            // cell.
            md += "| `" + std::string(d.name) + "` | " + value_shape(d) + (d.type == PARAM_INT ? ", whole" : "") +
                  " | " + number(d.low) + " to " + number(d.high) + " | " + default_text(d) + " | " +
                  (d.live ? "yes" : "no") + " | " + d.meaning + " |\n";
        }
    }
    md +=
        "\nLive parameters may change in a show file saved while the player plays\n"
        "it (`--dev`), and any number of their value may follow a track of keys\n"
        "on the music's rows instead of a constant (`{ track = \"NAME\" }`, see\n"
        "[Sync tracks](sync-tracks.md)); the others are read once, when the show\n"
        "is built.\n";
    return md;
}
