/*
 * Stores facts in the order they come and prints them as indented text or as one JSON object on
 * one line. The add functions build up Fact entries, some with separate wording for text and JSON;
 * print_report then walks them with print_text or with json_value. json_value and json_item call
 * each other, so a list may hold records with lists of their own.
 */
#include "report.h"

#include <cmath>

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

std::string number_text(double value, int digits) {
    char text[40];
    // Adding 0.0 turns -0 into 0 and changes no other value.
    std::snprintf(text, sizeof text, "%.*g", digits, value + 0.0);
    return text;
}

std::string json_number(double value, int digits) {
    return std::isfinite(value) ? number_text(value, digits) : "null";
}

std::string json_scalar(const std::string& text) {
    // JSON's own number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    size_t i = 0;
    const size_t n = text.size();
    auto digits = [&] {
        const size_t from = i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
        return i > from;
    };
    bool number = true;
    if (i < n && text[i] == '-') ++i;
    // A leading 0 must stand alone: in 007 only the first 0 is used up, i stops at 1 of 3 and the
    // text is quoted. An empty text, 1. and .5 are quoted too, since digits() needs at least one
    // digit.
    if (i < n && text[i] == '0') ++i;
    else number = digits();
    if (number && i < n && text[i] == '.') {
        ++i;
        number = digits();
    }
    if (number && i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        number = digits();
    }
    return number && i == n ? text : json_quoted(text);
}

void Record::add_number(const std::string& key, double value) {
    add_json(key, number_text(value), json_number(value));
}

void Record::add_numbers(const std::string& key, const std::vector<double>& values, bool bracketed) {
    std::string text, json;
    for (double v : values) {
        if (!text.empty()) text += ", ", json += ',';
        text += number_text(v);
        json += json_number(v);
    }
    add_json(key, bracketed ? "(" + text + ")" : text, "[" + json + "]");
}

void Record::add_flag(const std::string& key, bool value, const char* yes, const char* no) {
    add_json(key, value ? yes : no, value ? "true" : "false");
}

void Record::add_json(const std::string& key, const std::string& text, const std::string& json) {
    add_fact(key, text, false);
    // An empty json would make json_value fall back to the quoted text.
    facts.back().json = json;
}

void Record::add_list(const std::string& key, const std::string& text_name) {
    // Only the last fact is looked at. Items of one list must be added without another fact
    // between them, or a second list with the same key starts.
    if (!facts.empty() && facts.back().is_list && facts.back().key == key) return;
    Fact list;
    list.key = key;
    list.is_list = true;
    list.text_name = text_name;
    facts.push_back(std::move(list));
}

Record& Record::add_item(const std::string& key, const std::string& text_name) {
    add_list(key, text_name);
    facts.back().items.emplace_back();
    return facts.back().items.back();
}

namespace {

void print_text(const Record& record, const std::string& prefix, FILE* out) {
    for (const Fact& f : record.facts) {
        if (!f.is_list) {
            // With the prefix object[0], the key name gives object[0].name and an empty key gives
            // object[0] alone.
            const std::string key = prefix.empty() ? f.key : f.key.empty() ? prefix : prefix + "." + f.key;
            std::fprintf(out, "  %s: %s\n", key.c_str(), f.value.c_str());
            continue;
        }
        const std::string base = prefix.empty() ? f.text_name : prefix + "." + f.text_name;
        // A list without items prints nothing in text.
        for (size_t i = 0; i < f.items.size(); ++i) print_text(f.items[i], base + "[" + std::to_string(i) + "]", out);
    }
}

std::string json_value(const Fact& f);

// An item whose one fact has no key is that fact's value alone.
std::string json_item(const Record& item) {
    if (item.facts.size() == 1 && item.facts[0].key.empty()) return json_value(item.facts[0]);
    std::string text = "{";
    for (const Fact& f : item.facts) {
        // The opening brace alone has size 1, so no comma is put before the first fact.
        if (text.size() > 1) text += ',';
        text += json_quoted(f.key) + ':' + json_value(f);
    }
    return text + "}";
}

std::string json_value(const Fact& f) {
    // Ready JSON comes first, then the bare digits of a number; other text is quoted.
    if (!f.is_list) return !f.json.empty() ? f.json : f.is_number ? f.value : json_quoted(f.value);
    std::string text = "[";
    for (size_t i = 0; i < f.items.size(); ++i) {
        if (i) text += ',';
        text += json_item(f.items[i]);
    }
    return text + "]";
}

}  // namespace

void print_report(const Report& report, OutputStyle style, FILE* out) {
    if (style == OutputStyle::text) {
        std::fprintf(out, "%s\n", report.file.c_str());
        print_text(report, "", out);
        return;
    }
    std::string line = "{\"file\":" + json_quoted(report.file);
    for (const Fact& f : report.facts) line += ',' + json_quoted(f.key) + ':' + json_value(f);
    std::fprintf(out, "%s}\n", line.c_str());
}

void print_failure(const std::string& file, const std::string& error, OutputStyle style) {
    std::fprintf(stderr, "mg-inspect: %s: %s\n", file.c_str(), error.c_str());
    if (style == OutputStyle::json)
        std::printf("{\"file\":%s,\"error\":%s}\n", json_quoted(file).c_str(), json_quoted(error).c_str());
}
