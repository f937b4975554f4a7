/*
 * Walks profiles.ini line by line, gathering the Path and IsRelative of the current Profile
 * section and adding it to the list when the next header or the end of the text closes it.
 */
#include "platform/history/GeckoProfileList.h"

#include "base/IniLines.h"

namespace ovix {

namespace {

struct ProfileSection {
    std::string_view path;
    bool relative = false;

    // The folder the section names, or nothing.
    void addTo(std::vector<std::string>& folders) const {
        // A path that is not marked relative must start with '/'. A section with no Path, or with
        // a relative Path but no IsRelative=1, adds nothing.
        if (!path.empty() && (relative || path.front() == '/'))
            folders.emplace_back(path);
    }
};

}  // namespace

std::vector<std::string> listedGeckoProfiles(std::string_view profilesIni) {
    std::vector<std::string> folders;
    IniLines lines(profilesIni);
    bool inProfile = false;
    ProfileSection section;
    while (const auto line = lines.next()) {
        if (line->isHeader) {
            if (inProfile)
                section.addTo(folders);
            inProfile = line->section && line->section->starts_with("Profile");
            section = {};
        } else if (inProfile && line->key == "Path") {
            section.path = line->value;
        } else if (inProfile && line->key == "IsRelative") {
            section.relative = line->value == "1";
        }
    }
    // The last section has no header after it to close it, so it is added here.
    if (inProfile)
        section.addTo(folders);
    return folders;
}

}  // namespace ovix
