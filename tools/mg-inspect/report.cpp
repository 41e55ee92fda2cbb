#include "report.h"

std::string json_quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

void print_report(const Report& report, OutputStyle style, FILE* out) {
    if (style == OutputStyle::text) {
        std::fprintf(out, "%s\n", report.file.c_str());
        for (const Fact& f : report.facts) std::fprintf(out, "  %s: %s\n", f.key.c_str(), f.value.c_str());
        return;
    }
    std::string line = "{\"file\":" + json_quoted(report.file);
    for (const Fact& f : report.facts) {
        line += ',';
        line += json_quoted(f.key);
        line += ':';
        line += f.is_number ? f.value : json_quoted(f.value);
    }
    std::fprintf(out, "%s}\n", line.c_str());
}

void print_failure(const std::string& file, const std::string& error, OutputStyle style) {
    std::fprintf(stderr, "mg-inspect: %s: %s\n", file.c_str(), error.c_str());
    if (style == OutputStyle::json)
        std::printf("{\"file\":%s,\"error\":%s}\n", json_quoted(file).c_str(), json_quoted(error).c_str());
}
