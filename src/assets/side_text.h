// side_text.h - the text format shared by the scene side files (.QZM
// materials, .QZL light sprites, .QZD dummy sprites), and the token
// routines that read it.
//
// A side file is first turned into a text: quoted strings are kept as
// written, line comments (two slashes to the line end) and block comments
// (slash asterisk up to the next slash) are dropped, runs of spaces
// collapse to one, line ends and zero bytes are dropped. A space that
// follows a space hands the character after the run on as an ordinary
// character: a double quote or slash there opens nothing. The text then
// reads as blocks and statements:
//
//   material "STEEL" { texture = "steel.jpg"; trasparency = "128"; }
//
//   std::unique_ptr<char[]> text;
//   if (!read_side_file("SCENA1.QZM", &text).ok) ...
//   for (const char* b = skip_blanks(text); b; b = next_block(b)) {
//       char word[kSideWordCapacity];
//       block_word(b, word);                       // "material"
//       for (const char* s = first_statement(block_body(b)); s;
//            s = next_statement(s)) { statement_key(s, key); ... }
//   }
//
// Positions are pointers into the text; "none" is null, and every routine
// takes null and answers none (or an empty word). No scan passes the end
// of the text. Block words and keys longer than 29 characters are cut to
// 29 (no keyword is that long, so a cut word still matches nothing); names
// and values longer than 29 characters are refused: block_name and
// statement_value return the failure ("Side file: value longer than 29
// characters: ...") and leave the first 29 characters in out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/message.h"

constexpr int kSideWordCapacity = 30;  // 29 characters and the terminator

// The text of a side file's bytes, ending with two zero bytes; new[].
char* side_text_from_bytes(const uint8_t* bytes, size_t length);

// Reads a side file into its text; a file that cannot be opened gives the
// failure "allocQZM : File QZM non trovato" (`missing` set) and leaves text.
ReadResult read_side_file(const char* path, std::unique_ptr<char[]>* text);

const char* skip_blanks(const char* pos);      // first non-space, none at the end
const char* next_block(const char* pos);       // past the next "}" and spaces
const char* block_body(const char* pos);       // past the next "{"
const char* first_statement(const char* pos);  // first non-space; none on "}"
const char* next_statement(const char* pos);   // past the next ";" and spaces; none on "}"

// Words copied into out (kSideWordCapacity characters).
void block_word(const char* pos, char* out);       // up to a space or double quote
ReadResult block_name(const char* pos, char* out);       // the next quoted text
void statement_key(const char* pos, char* out);    // up to a space or "="
ReadResult statement_value(const char* pos, char* out);  // the next quoted text

// The (at most) three characters after the first dot, upper-cased; empty
// without a dot. out holds 4 characters.
void name_extension(const char* name, char* out);

// Values: upper-cased copies (at most 29 characters), and numbers read from them as the C
// library's decimal conversions read them (0 when there are no digits).
void side_value_upper(const char* value, char* out);
int32_t side_value_int(const char* value);  // saturates at the int32 range
float side_value_float(const char* value);
int32_t side_clamp_level(int32_t value);     // into 0..255
