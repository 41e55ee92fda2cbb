/*
 * Reduces the bytes of a side file to one flat text, then lets a caller walk that text without
 * building any structure from it. The scanning routines move a pointer from block to block and
 * from statement to statement, and the word routines copy one token at such a pointer into the
 * caller's buffer. The value routines then work on those copies. Nothing is remembered between
 * calls: the caller holds the positions, so the text must outlive them.
 */
#include "assets/side_text.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/data_file.h"

namespace {

// How the next character from the file is taken: from the start of the
// rules, or as an ordinary character handed on to the space rule or the
// plain rule.
enum class Rule { kAll, kSpace, kPlain };

// Copies characters from pos up to a stop character or the end of the
// text. Words that do not fit are cut when cut is set and refused with a
// message otherwise (out then holds the first 29 characters).
ReadResult copy_word(const char* pos, const char* stops, char* out, bool cut, const char* what) {
    // The stop test comes before the capacity test, so a value of exactly 29 characters followed
    // by its closing quote passes, and only a thirtieth character is cut or refused. A null pos
    // skips the loop and gives an empty word with an ok result.
    int length = 0;
    ReadResult result;
    if (pos) {
        while (pos[length] && !std::strchr(stops, pos[length])) {
            if (length == kSideWordCapacity - 1) {
                if (!cut)
                    result = read_failuref("Side file: %s longer than 29 characters: \"%.*s...\"", what, length,
                                           pos);
                break;
            }
            out[length] = pos[length];
            ++length;
        }
    }
    out[length] = 0;
    return result;
}

ReadResult copy_quoted(const char* pos, char* out, const char* what) {
    const char* open = pos ? std::strchr(pos, '"') : nullptr;
    // A missing quote is no failure: the caller gets an empty word, the same as for an empty pair
    // of quotes.
    if (!open) {
        out[0] = 0;
        return ReadResult{};
    }
    return copy_word(open + 1, "\"", out, false, what);
}

}  // namespace

char* side_text_from_bytes(const uint8_t* bytes, size_t length) {
    // Every character of the file gives at most one of the text.
    char* text = new char[length + 2];
    size_t out = 0;
    size_t i = 0;
    Rule next = Rule::kAll;
    while (i < length) {
        char c = static_cast<char>(bytes[i++]);
        Rule rule = next;
        next = Rule::kAll;
        if (rule == Rule::kAll) {
            if (c == '"') {
                text[out++] = c;
                while (i < length && bytes[i] != '"') text[out++] = static_cast<char>(bytes[i++]);
                if (i == length) break;
                // Handled as plain so that this quote does not open another string.
                c = static_cast<char>(bytes[i++]);  // the closing quote, kept as plain
                rule = Rule::kPlain;
            } else if (c == '/') {
                if (i == length) break;
                const char after = static_cast<char>(bytes[i++]);
                if (after == '/') {
                    while (i < length && bytes[i] != '\n') ++i;
                    if (i < length) ++i;  // the line feed goes with the comment
                    continue;
                }
                if (after == '*') {
                    while (i < length && bytes[i] != '/') ++i;
                    if (i < length) ++i;  // the first slash ends the comment
                    next = Rule::kSpace;
                    continue;
                }
                // Two characters were read and at most two are written, so the text still fits its
                // buffer. The second skips the quote and slash tests.
                text[out++] = '/';
                c = after;
                rule = Rule::kSpace;
            } else {
                rule = Rule::kSpace;
            }
        }
        if (rule == Rule::kSpace && c == ' ') {
            // With a, three spaces and b, the first space is written, the second lands in the else
            // branch and skips the third, and b is then taken as plain.
            if (out == 0 || text[out - 1] != ' ') {
                text[out++] = ' ';
            } else {
                while (i < length && bytes[i] == ' ') ++i;
                next = Rule::kPlain;
            }
            continue;
        }
        // Line ends leave no space behind, so words parted only by a line break are joined: ab,
        // line feed, cd gives abcd.
        if (c != '\n' && c != '\r' && c != 0) text[out++] = c;
    }
    text[out] = 0;
    text[out + 1] = 0;
    return text;
}

ReadResult read_side_file(const char* path, std::unique_ptr<char[]>* text) {
    std::vector<uint8_t> bytes;
    if (!read_data_file(path, &bytes)) {
        ReadResult missing = read_failure("allocQZM : File QZM non trovato");
        missing.missing = true;
        return missing;
    }
    // The unique_ptr takes over the new[] array and frees any text it held before.
    text->reset(side_text_from_bytes(bytes.data(), bytes.size()));
    return ReadResult{};
}

// Giving null instead of a pointer to the terminator is what ends the callers' loops over blocks
// and statements.
const char* skip_blanks(const char* pos) {
    if (!pos) return nullptr;
    while (*pos == ' ') ++pos;
    return *pos ? pos : nullptr;
}

const char* next_block(const char* pos) {
    const char* brace = pos ? std::strchr(pos, '}') : nullptr;
    return brace ? skip_blanks(brace + 1) : nullptr;
}

const char* block_body(const char* pos) {
    const char* brace = pos ? std::strchr(pos, '{') : nullptr;
    return brace ? brace + 1 : nullptr;
}

const char* first_statement(const char* pos) {
    pos = skip_blanks(pos);
    return pos && *pos != '}' ? pos : nullptr;
}

const char* next_statement(const char* pos) {
    const char* semicolon = pos ? std::strchr(pos, ';') : nullptr;
    return semicolon ? first_statement(semicolon + 1) : nullptr;
}

void block_word(const char* pos, char* out) { (void)copy_word(pos, " \"", out, true, "word"); }

ReadResult block_name(const char* pos, char* out) { return copy_quoted(pos, out, "name"); }

void statement_key(const char* pos, char* out) { (void)copy_word(pos, " =", out, true, "key"); }

ReadResult statement_value(const char* pos, char* out) { return copy_quoted(pos, out, "value"); }

// Only the first dot counts and the copy stops after three characters: "sky.jpeg" gives JPE, which
// is not JPG, and "a.b.jpg" gives B.J.
void name_extension(const char* name, char* out) {
    const char* dot = std::strchr(name, '.');
    int length = 0;
    if (dot)
        while (length < 3 && dot[1 + length]) {
            const char c = dot[1 + length];
            out[length++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
    out[length] = 0;
}

void side_value_upper(const char* value, char* out) {
    int i = 0;
    for (; value[i] && i < kSideWordCapacity - 1; ++i) {
        const char c = value[i];
        out[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    out[i] = 0;
}

int32_t side_value_int(const char* value) {
    char upper[kSideWordCapacity];
    side_value_upper(value, upper);
    const long number = std::strtol(upper, nullptr, 10);
    // Where long has 64 bits these tests do the saturating; where it has 32, strtol has already
    // stopped at the limits and neither test is true.
    if (number > INT32_MAX) return INT32_MAX;
    if (number < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(number);
}

float side_value_float(const char* value) {
    char upper[kSideWordCapacity];
    side_value_upper(value, upper);
    return std::strtof(upper, nullptr);
}

int32_t side_clamp_level(int32_t value) { return value < 0 ? 0 : value > 255 ? 255 : value; }
