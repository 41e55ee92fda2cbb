// mg-inspect - prints what the engine reads from its asset files.
//
// One inspector per asset kind (pictures.cpp; scene_files.cpp for scenes
// and side files; render.cpp for --png), chosen by the file name's
// extension from the table below; all of them fill a Report that report.cpp
// prints as text or JSON. The engine's readers return their refusals, which
// fail one file. A new kind is a new file and a row.
#include <strings.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pictures.h"
#include "platform/message.h"
#include "render.h"
#include "report.h"
#include "runtime/kinds_reference.h"
#include "scene_files.h"
#include "show_report.h"
#include "simplify.h"

namespace {

// Printed whole on standard output by -h and --help. The options it lists are matched in parse()
// and the extensions in kKinds, so a new option or kind needs its lines here as well.
const char kUsage[] =
    "usage: mg-inspect [--json] [--ppm OUT] FILE...\n"
    "       mg-inspect [--json] --png OUT [--frame N] [--light] SCENE\n"
    "       mg-inspect [--json] [--png OUT] SHOW.toml\n"
    "       mg-inspect --kinds\n"
    "       mg-inspect --simplify FACES IN OUT\n"
    "\n"
    "Reads each FILE as the Morrowglint engine does and prints what it found.\n"
    "\n"
    "Pictures (.jpg, .jpeg, .pcx): size, width_log2 and height_log2 (the lowest\n"
    "set bit of the size), the pixel format (2 = 32-bit) and the CRC-32 of the\n"
    "decoded pixels as stored (bytes blue, green, red, 0 per pixel).\n"
    "\n"
    "Scenes (.3ds, .q3d): the records as the readers store them, one report for\n"
    "both formats: frame count; per object name, kind (mesh or dummy), vertex,\n"
    "face and mapping counts, faces per material (3DS face groups resolved as\n"
    "if the materials file defined every name; Q3D files read without\n"
    "materials), node number, parent, static position, pivot, key counts of\n"
    "each track (-1: no track) and sprite; per camera near, far, position,\n"
    "target, field of view in degrees, roll (3DS: degrees as stored) and key\n"
    "counts; per omni and spot light position, colour (0 to 1) and key counts.\n"
    "Positions are in the engine's axes (second axis up). Side files (.qzm, .qzl, .qzd): every block and\n"
    "statement as the readers see the text; a materials file also gives every\n"
    "field of every material and the textures it loaded. A name without an\n"
    "extension is a scene's base name (data/SCENA1): the scene is loaded as\n"
    "the show loads it (materials file, the built-ins FLAT and RGB, the 3DS or\n"
    "else the Q3D file, the lights and dummies files) and reported whole.\n"
    "\n"
    "Show files (.toml): the timeline, read as the player reads the file: the\n"
    "length, the module, the sections (seconds, clear rule) and every instance\n"
    "in layer order with its kind, files, target, operation, window in seconds\n"
    "and, when the module is found in the working directory (run it in the data\n"
    "set), in bars and rows (bar:row), and its parameters. With --png OUT the\n"
    "timeline picture: one row per instance over the sections.\n"
    "\n"
    "Rendering: with --png the SCENE (a .3ds or .q3d file, or a base name\n"
    "loaded as the show loads it) is set up as the show sets it up and frame N\n"
    "(default 0, from 0 to the frame count - 1) is drawn through the scene's\n"
    "cameras into a 320x240 PNG over black. A scene without a camera is seen\n"
    "through a camera of the inspector's own that frames every mesh; faces of\n"
    "the built-in FLAT material are white. Reports the frame, the camera and\n"
    "the number of pixels painted.\n"
    "\n"
    "  --json      one JSON object per file on a line of its own; the objects,\n"
    "              cameras, omnis, spots, materials, textures and blocks are\n"
    "              lists of records (\"objects\": [{\"name\": ...}, ...]);\n"
    "              numbers are numbers, vectors and colours [x, y, z], pictures\n"
    "              and settings objects, what is absent null (every key:\n"
    "              docs/inspector.md)\n"
    "  --ppm OUT   also write the decoded picture to OUT as a binary PPM (P6);\n"
    "              takes exactly one FILE\n"
    "  --png OUT   render SCENE into OUT (see Rendering)\n"
    "  --frame N   the frame to render (default 0)\n"
    "  --simplify FACES IN OUT\n"
    "              read the scene file IN (.3ds, or .q3d with the materials\n"
    "              file of its base name), bring every mesh to FACES faces (a\n"
    "              count, or a share of each mesh like 25%) by edge collapses,\n"
    "              write OUT (3DS or Q3D by its extension) and report per mesh\n"
    "              the faces and the error before and after: the largest\n"
    "              collapse's quadric error and the sampled surface distance\n"
    "              from the original (mean, max) over the bounding-box diagonal\n"
    "  --light     with --png: add a white omni light at the camera's eye, so\n"
    "              faces without a material of their own are lit (built-in RGB)\n"
    "  --kinds     print the reference of every kind of effect and its\n"
    "              parameters (docs/effect-kinds.md), made from the kinds'\n"
    "              declarations\n"
    "  -h, --help  this text\n"
    "\n"
    "File names are found as the show finds them: a name in another case\n"
    "matches the one file of that directory whose name differs only in case.\n"
    "Exit status: 0 when every file was read, 1 when one was not, 2 for a bad\n"
    "command line. A file that cannot be read is reported (for a damaged JPEG\n"
    "with libjpeg's message) and the next file is still read.\n";

// What parse() made of the command line. An empty ppm_path, png_path or simplify_budget stands for
// an option that was not given, and main() picks its way by these tests.
struct Options {
    OutputStyle style = OutputStyle::text;
    std::string ppm_path;
    std::string png_path;
    // From 0 to 1000000 after parse(); render_scene_png checks it against the scene's own frame
    // count, which is known only once the scene is loaded.
    int frame = 0;
    bool light = false;
    std::vector<std::string> files;
    std::string simplify_budget;  // set: --simplify with files[0] IN, files[1] OUT
};

// A bad command line: what is wrong, on one line, and where the options are.
[[noreturn]] void usage_error(const std::string& text) {
    std::fprintf(stderr, "mg-inspect: %s (mg-inspect --help lists the options)\n", text.c_str());
    std::exit(2);
}

// Goes over the words once, with options and file names in any order; an option that takes a value
// moves i past it. Checks on combinations wait until the loop is over, because --ppm may come
// before or after its FILE. --help and --kinds end the program where they are met, so an unknown
// option before them still gives exit status 2.
Options parse(int argc, char** argv) {
    Options o;
    // Set by --, after which a name such as -a.pcx is a file and not an option.
    bool only_files = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (only_files || a.empty() || a[0] != '-') {
            o.files.push_back(a);
        } else if (a == "--") {
            only_files = true;
        } else if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (a == "--kinds") {
            std::fputs(kinds_reference_markdown().c_str(), stdout);
            std::exit(0);
        } else if (a == "--json") {
            o.style = OutputStyle::json;
        } else if (a == "--ppm") {
            if (i + 1 >= argc) usage_error("--ppm needs an output file");
            o.ppm_path = argv[++i];
        } else if (a == "--png") {
            if (i + 1 >= argc) usage_error("--png needs an output file");
            o.png_path = argv[++i];
        } else if (a == "--simplify") {
            // With i = 1 the last word needed is argv[4], so argc must be at least 5.
            if (i + 3 >= argc) usage_error("--simplify needs FACES, IN and OUT");
            o.simplify_budget = argv[++i];
            // IN and OUT go into files in this order, which main() relies on; a stray file name
            // makes the list longer than two and is refused after the loop.
            o.files.push_back(argv[++i]);
            o.files.push_back(argv[++i]);
        } else if (a == "--light") {
            o.light = true;
        } else if (a == "--frame") {
            char* end = nullptr;
            // strtol leaves end at the first character it did not use: 12x stops at x and an empty
            // word at its start, and both are refused. A number too large for long comes back as
            // LONG_MAX and fails the upper limit, so the cast to int below loses nothing.
            const long n = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
            if (i + 1 >= argc || end == argv[i + 1] || *end || n < 0 || n > 1000000)
                usage_error("--frame needs a frame number from 0");
            o.frame = int(n);
            ++i;
        } else {
            usage_error("unknown option " + a);
        }
    }
    if (o.files.empty()) usage_error("no input file");
    if (!o.simplify_budget.empty() && (o.files.size() != 2 || !o.ppm_path.empty() || !o.png_path.empty()))
        usage_error("--simplify takes FACES, IN and OUT and nothing else");
    // There is one OUT, so a second picture would overwrite the first.
    if (!o.ppm_path.empty() && o.files.size() != 1) usage_error("--ppm takes exactly one input file");
    if (!o.png_path.empty() && (o.files.size() != 1 || !o.ppm_path.empty()))
        usage_error("--png takes exactly one scene and no --ppm");
    return o;
}

using Inspector = bool (*)(const std::string& path, const Options& options, Report* report,
                           std::string* error);

// Gives inspect_picture the Inspector signature, so that it can stand in kKinds; the ppm_path
// passed on is empty when no PPM is wanted.
bool inspect_jpeg(const std::string& path, const Options& o, Report* r, std::string* e) {
    return inspect_picture(path, PictureType::jpeg, o.ppm_path, r, e);
}
bool inspect_pcx(const std::string& path, const Options& o, Report* r, std::string* e) {
    return inspect_picture(path, PictureType::pcx, o.ppm_path, r, e);
}
// Returns true when --ppm was given, with *e filled in, so the callers' && skips the reader after
// a refusal. The check is made here because parse() does not look at the kinds of its files.
bool refuse_ppm(const Options& o, std::string* e) {
    if (o.ppm_path.empty()) return false;
    *e = "--ppm works on pictures only";
    return true;
}
bool inspect_scene_alone(const std::string& path, const Options& o, Report* r, std::string* e) {
    return !refuse_ppm(o, e) && inspect_scene_file(path, r, e);
}
bool inspect_side(const std::string& path, const Options& o, Report* r, std::string* e) {
    return !refuse_ppm(o, e) && inspect_side_file(path, r, e);
}
bool inspect_by_base_name(const std::string& path, const Options& o, Report* r, std::string* e) {
    return !refuse_ppm(o, e) && inspect_scene(path, r, e);
}

struct AssetKind {
    const char* extension;  // compared ignoring case
    Inspector inspect;
};

// Searched from the top by kind_of. Show files have no row: main() sends them elsewhere before it
// uses the kind. The message for an unknown kind in main() lists the extensions again and has to
// follow this table.
const AssetKind kKinds[] = {
    {".jpg", inspect_jpeg},
    {".jpeg", inspect_jpeg},
    {".pcx", inspect_pcx},
    {".3ds", inspect_scene_alone},
    {".q3d", inspect_scene_alone},
    {".qzm", inspect_side},
    {".qzl", inspect_side},
    {".qzd", inspect_side},
};

// Must stay out of kKinds: an empty extension has length 0 and would match every non-empty path in
// the loop of kind_of.
const AssetKind kSceneByBaseName = {"", inspect_by_base_name};

// Gives a pointer into the constant tables above, or null when neither an extension nor the base
// name test fits.
const AssetKind* kind_of(const std::string& path) {
    for (const AssetKind& k : kKinds) {
        const size_t n = std::strlen(k.extension);
        // For wall.PCX the size is 8 and n is 4, so the comparison starts at character 4 and
        // matches .pcx. The size must be greater than n, which keeps the subtraction from wrapping
        // on short names and leaves a file called just .pcx unmatched.
        if (path.size() > n && ::strcasecmp(path.c_str() + path.size() - n, k.extension) == 0) return &k;
    }
    return is_scene_base_name(path) ? &kSceneByBaseName : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that stops early (| head) only ends the output: the writes
    // fail quietly instead of ending the program with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // Ends the program itself for --help, --kinds and a bad command line, so past this point there
    // is at least one file name.
    const Options options = parse(argc, argv);
    // --simplify is a run of its own: files holds IN and OUT here, not inputs for the loop below.
    if (!options.simplify_budget.empty()) {
        std::string error;
        if (simplify_scene(options.simplify_budget, options.files[0], options.files[1], stdout, &error)) return 0;
        std::fprintf(stderr, "mg-inspect: %s\n", error.c_str());
        return 1;
    }
    const bool show_progress = options.files.size() > 1 && ::isatty(STDERR_FILENO);

    int failures = 0;
    for (size_t i = 0; i < options.files.size(); ++i) {
        const std::string& path = options.files[i];
        if (show_progress) std::fprintf(stderr, "[%zu/%zu] %s\n", i + 1, options.files.size(), path.c_str());
        const AssetKind* kind = kind_of(path);
        Report report;
        std::string error;
        bool ok = false;
        // The order of these tests matters. Show files come first since they have no row in
        // kKinds, and --png comes before the kind because render_scene_png tells scene files from
        // base names itself. kind may be null until the test for it, so kind->inspect has to stay
        // last.
        if (is_show_file(path) && !options.png_path.empty())
            ok = render_show_png(path, options.png_path, &report, &error);
        else if (is_show_file(path))
            ok = inspect_show_file(path, &report, &error);
        else if (!options.png_path.empty())
            ok = render_scene_png(path, options.frame, options.png_path, &report, &error, options.light);
        else if (!kind)
            error = "unknown kind of file (known: .jpg, .jpeg, .pcx, .3ds, .q3d, .qzm, .qzl, .qzd, .toml, a base name)";
        else
            ok = kind->inspect(path, options, &report, &error);
        // A reader may have added facts before it failed, as inspect_picture does when the PPM
        // cannot be written; such a report is dropped.
        if (ok) {
            print_report(report, options.style, stdout);
        } else {
            print_failure(path, error, options.style);
            ++failures;
        }
        // Standard output is buffered when it goes to a file or pipe and standard error is not, so
        // without this flush reports and failures sent to the same place could come out of order.
        std::fflush(stdout);
    }
    // The count itself would not do as a status: the system keeps its low 8 bits, so 256 failures
    // would look like success.
    return failures ? 1 : 0;
}
