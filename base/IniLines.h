#pragma once
// Walks the lines of an INI text: "[section]" headers and "key=value"
// entries. Lines end with LF or CR LF; spaces and tabs around a line, a
// section's name, a key and a value are dropped. A header's name is what lies
// between its "[" and the first "]"; a header without "]" names no section.
// An entry's value is all that follows its first "=". Empty lines, comments
// (";" or "#" first) and lines without "=" are passed over. Names and values
// are given as they are written: how to compare them is the caller's.

#include <optional>
#include <string_view>

#include "base/Ascii.h"

namespace ovix {

struct IniLine {
    // A header, or else an entry.
    bool isHeader = false;
    // A header's section name; none for a header without "]".
    std::optional<std::string_view> section;
    // An entry's key and value.
    std::string_view key;
    std::string_view value;
};

class IniLines {
public:
    explicit IniLines(std::string_view text) : m_rest(text) {}

    // The next header or entry; none at the end of the text.
    std::optional<IniLine> next() {
        while (!m_rest.empty()) {
            const std::size_t end = m_rest.find('\n');
            std::string_view line = m_rest.substr(0, end);
            m_rest.remove_prefix(end == std::string_view::npos ? m_rest.size() : end + 1);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            line = trimAsciiBlanks(line);
            if (line.empty() || line.front() == ';' || line.front() == '#')
                continue;
            IniLine found;
            if (line.front() == '[') {
                found.isHeader = true;
                if (const std::size_t close = line.find(']'); close != std::string_view::npos)
                    found.section = trimAsciiBlanks(line.substr(1, close - 1));
                return found;
            }
            const std::size_t equals = line.find('=');
            if (equals == std::string_view::npos)
                continue;
            found.key = trimAsciiBlanks(line.substr(0, equals));
            found.value = trimAsciiBlanks(line.substr(equals + 1));
            return found;
        }
        return std::nullopt;
    }

private:
    std::string_view m_rest;
};

}  // namespace ovix
