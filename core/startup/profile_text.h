// The text of a profile file (an ".ini" file of the Windows profile
// functions) changed one key at a time, read by the rules those functions
// read it by: lines end at '\n'; blanks (and '\r', ^Z) around a line do not
// count; a line whose first character is '[' and that holds a ']' starts
// the section named between the '[' and its last ']'; any other line is a
// key, named up to its first '=' (or the whole line), valued after it;
// sections and keys are found by name without regard to letter case
// (ASCII), the first that matches; keys before the first section belong to
// none. Every byte the change does not concern stays as it was, comments
// and blank lines included. Plain code on bytes, no Windows headers.
#pragma once

#include <string>

// Sets key of section to value, with its leading blanks dropped, as
// WritePrivateProfileString does: a key found keeps its line and only its
// value changes; a new key goes after the last line of its section (the
// first of that name); a new section goes at the end. A null value removes
// the key's line (the first such key of the sections of that name).
// section and key are names without line breaks, key without '='; value
// without line breaks. Returns true when the text changed.
bool SetProfileKey(std::string* text, const char* section, const char* key, const char* value);
