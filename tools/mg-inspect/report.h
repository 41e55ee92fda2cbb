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
    // The JSON value when it is not the text's (an array, an object, a
    // boolean, null): already JSON.
    std::string json;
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
    // A stored single in full ("%.9g"); JSON null when it is not finite.
    void add_number(const std::string& key, double value);
    // Several numbers: "(x, y, z)" (or "a, b" unbracketed) in text, an array
    // in JSON.
    void add_numbers(const std::string& key, const std::vector<double>& values, bool bracketed = true);
    // A setting: the word in text, true or false in JSON.
    void add_flag(const std::string& key, bool value, const char* yes, const char* no);
    // A fact whose JSON value is given apart from its text.
    void add_json(const std::string& key, const std::string& text, const std::string& json);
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
// A number as text and JSON use it: "%.9g" ("%.6g" for worked-out values),
// -0 as 0; JSON null for infinities and NaN.
std::string number_text(double value, int digits = 9);
std::string json_number(double value, int digits = 9);
// A side file's value: a JSON number when the whole text is one, else a
// string.
std::string json_scalar(const std::string& text);
