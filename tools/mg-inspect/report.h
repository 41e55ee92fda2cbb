// report.h - the inspector's output layer: facts about one file, printed
// as indented text or as one JSON object per line.
//
//   Report r;
//   r.file = "wall.pcx";
//   r.add("width", 64);
//   r.add("type", "pcx");
//   Record& o = r.add_item("objects", "object");
//   o.add("name", "Box");
//   print_report(r, OutputStyle::json, stdout);
//   // {"file":"wall.pcx","width":64,"type":"pcx","objects":[{"name":"Box"}]}
//   // as text: "  object[0].name: Box"
//
// Facts keep the order they were added in. Asset kinds only fill reports;
// how they look is decided here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class OutputStyle { text, json };

struct Record;

struct Fact {
    std::string key;
    std::string value;  // text, or the digits of a number
    bool is_number = false;
    // A list of records: in JSON "key": [{...}, ...]; in text one line per
    // fact of item i as "text_name[i].fact: value" (or "text_name[i]: value"
    // for a fact with an empty key).
    bool is_list = false;
    std::string text_name;
    std::vector<Record> items;
};

struct Record {
    std::vector<Fact> facts;

    void add(const std::string& key, const std::string& value) { add_fact(key, value, false); }
    void add(const std::string& key, const char* value) { add(key, std::string(value)); }
    void add(const std::string& key, int64_t value) { add_fact(key, std::to_string(value), true); }
    void add(const std::string& key, int value) { add(key, static_cast<int64_t>(value)); }
    // A number with up to nine significant digits ("9.69569999").
    void add_number(const std::string& key, double value) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.9g", value);
        add_fact(key, digits, true);
    }
    // A new item of the list `key`, which starts here unless it is the last
    // fact so far. The reference holds until the next item of that list.
    Record& add_item(const std::string& key, const std::string& text_name);
    // Starts the list `key` (empty until items come), so that JSON shows
    // "key": [] for a list without items.
    void add_list(const std::string& key, const std::string& text_name);

private:
    void add_fact(const std::string& key, const std::string& value, bool is_number) {
        Fact f;
        f.key = key;
        f.value = value;
        f.is_number = is_number;
        facts.push_back(std::move(f));
    }
};

struct Report : Record {
    std::string file;
};

void print_report(const Report& report, OutputStyle style, FILE* out);

// A failed file: in text on standard error; in JSON also as an object with
// an "error" member on standard output, so every input gives one line.
void print_failure(const std::string& file, const std::string& error, OutputStyle style);

std::string json_quoted(const std::string& text);
