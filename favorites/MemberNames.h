#pragma once
// The names under which the entries of one folder are listed, made distinct.
// A page's JSON parser keeps one member of each name, so two entries listed
// under one name would lose one of them, a whole folder maybe: a folder
// "News" beside the shortcut "News.url", a file "Mail" beside "Mail.url",
// two names that read alike once their invalid bytes are replaced.

#include <string>
#include <vector>

namespace ovix::favorites {

struct MemberName {
    std::string fileName;  // the entry's name in its folder
    std::string name;      // the name it is listed under, valid UTF-8
};

// Of the members whose names are equal, the one whose file name comes first
// in byte order keeps its name; each other one, in that order, gets it
// followed by " (2)", " (3)", ...: the lowest number that makes a name no
// other member has. So the names depend on the folder's entries only, not on
// the order in which they are listed.
void makeNamesDistinct(std::vector<MemberName>& members);

}  // namespace ovix::favorites
