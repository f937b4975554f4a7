#pragma once
// The profile folders that a Gecko browser's "profiles.ini" lists, as the
// browser finds them: each "[Profile<N>]" section's "Path=", relative to the
// folder of profiles.ini when "IsRelative=1" (and so possibly leading out of
// it with "../"), else an absolute path. Lines end with LF or CR LF; blanks
// around keys and values, empty lines and comments (";", "#") are ignored,
// and so is a section without a usable path.
//
// Thread safety: a free function without shared state.

#include <string>
#include <string_view>
#include <vector>

namespace ovix {

// The listed folders in the order of their sections: absolute paths, or
// paths relative to the folder of profiles.ini.
std::vector<std::string> listedGeckoProfiles(std::string_view profilesIni);

}  // namespace ovix
