#include "platform/history/GeckoProfileList.h"

namespace ovix {

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

struct ProfileSection {
    std::string_view path;
    bool relative = false;

    // The folder the section names, or nothing.
    void addTo(std::vector<std::string>& folders) const {
        if (!path.empty() && (relative || path.front() == '/'))
            folders.emplace_back(path);
    }
};

}  // namespace

std::vector<std::string> listedGeckoProfiles(std::string_view profilesIni) {
    std::vector<std::string> folders;
    bool inProfile = false;
    ProfileSection section;
    while (!profilesIni.empty()) {
        const std::size_t end = profilesIni.find('\n');
        const std::string_view line = trimmed(profilesIni.substr(0, end));
        profilesIni.remove_prefix(end == std::string_view::npos ? profilesIni.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            if (inProfile)
                section.addTo(folders);
            inProfile = line.starts_with("[Profile");
            section = {};
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inProfile || equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (key == "Path")
            section.path = value;
        else if (key == "IsRelative")
            section.relative = value == "1";
    }
    if (inProfile)
        section.addTo(folders);
    return folders;
}

}  // namespace ovix
