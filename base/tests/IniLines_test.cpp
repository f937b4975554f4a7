/*
 * Checks IniLines by walking each text into a one-line summary and comparing it with the one
 * expected.
 */
#include "base/IniLines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The lines walked, each as "[section]", "[?]" for a header that names no
// section, or "key=value", one after another.
std::string walked(std::string_view text) {
    std::string out;
    ovix::IniLines lines(text);
    while (const auto line = lines.next()) {
        if (line->isHeader)
            out += line->section ? "[" + std::string(*line->section) + "]" : "[?]";
        else
            out += std::string(line->key) + "=" + std::string(line->value);
        // Every line ends with a space, so empty text gives "".
        out += ' ';
    }
    return out;
}

// The cases cover CR LF ends, blanks trimmed inside brackets and around "=", text after "]", a
// header without "]", empty names and values, a split at the first "=", and each kind of skipped
// line.
TEST(IniLines, GivesHeadersAndEntriesTrimmed) {
    const struct {
        const char* text;
        const char* lines;
    } cases[] = {
        {"[A]\r\nk=v\r\n", "[A] k=v "},
        {" [ A b ] \t\n \tk k \t= v v \n", "[A b] k k=v v "},
        {"[A] after\n[B\nk=v", "[A] [?] k=v "},
        {"[]\n=\nk=\n=v\n", "[] = k= =v "},
        {"k=a=b\nno equals\n\n\r\n; k=c\n# k=d\n  ;k=e\n", "k=a=b "},
        {"", ""},
    };
    // The text is streamed on failure to name the case.
    for (const auto& c : cases)
        EXPECT_EQ(walked(c.text), c.lines) << c.text;
}

}  // namespace
