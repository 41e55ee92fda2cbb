// report.h - the inspector's output layer: facts about one file, printed
// as indented text or as one JSON object per line.
//
//   Report r;
//   r.file = "wall.pcx";
//   r.add("width", 64);
//   r.add("type", "pcx");
//   print_report(r, OutputStyle::json, stdout);
//   // {"file":"wall.pcx","width":64,"type":"pcx"}
//
// Facts keep the order they were added in. Asset kinds only fill reports;
// how they look is decided here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class OutputStyle { text, json };

struct Fact {
    std::string key;
    std::string value;  // text, or the digits of a number
    bool is_number = false;
};

struct Report {
    std::string file;
    std::vector<Fact> facts;

    void add(const std::string& key, const std::string& value) { facts.push_back({key, value, false}); }
    void add(const std::string& key, const char* value) { add(key, std::string(value)); }
    void add(const std::string& key, int64_t value) { facts.push_back({key, std::to_string(value), true}); }
    void add(const std::string& key, int value) { add(key, static_cast<int64_t>(value)); }
};

void print_report(const Report& report, OutputStyle style, FILE* out);

// A failed file: in text on standard error; in JSON also as an object with
// an "error" member on standard output, so every input gives one line.
void print_failure(const std::string& file, const std::string& error, OutputStyle style);

std::string json_quoted(const std::string& text);
