/*
 * Looks up one key of one section in an INI-style file by walking its lines in order. Section and
 * key match regardless of ASCII case, and the first match wins.
 */
#include "compat/store/ProfileString.h"

#include "base/Ascii.h"
#include "base/FileText.h"
#include "base/IniLines.h"

namespace compat {

std::string readProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                              std::size_t maxBytes) {
    const auto text = ovix::readFileText(file, {.followLinks = true, .maxBytes = maxBytes});
    if (!text)
        return {};
    ovix::IniLines lines(*text);
    bool inSection = false;
    while (const auto line = lines.next()) {
        if (line->isHeader) {
            inSection = line->section && ovix::asciiEqualNoCase(*line->section, section);
            continue;
        }
        if (!inSection || !ovix::asciiEqualNoCase(line->key, key))
            continue;
        std::string_view value = line->value;
        // Strips one pair of matching outer quotes: 'abc' gives abc, while "abc' or a lone quote
        // stays as read.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return {};
}

}  // namespace compat
