#include "favorites/MemberNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace ovix::favorites {

namespace {

// In whatever order a folder lists its entries, each is listed under the same
// name: the first by file name keeps a name, the others take the lowest
// number that no member has.
TEST(MemberNames, DependOnTheEntriesNotOnTheirOrder) {
    std::vector<MemberName> members = {
        {"b", "b"}, {"b (2).url", "b (2)"}, {"b (3)", "b (3)"}, {"b.url", "b"}, {"c", "c"}, {"c.url", "c"},
    };
    const std::map<std::string, std::string> expected = {
        {"b", "b"}, {"b (2).url", "b (2)"}, {"b (3)", "b (3)"}, {"b.url", "b (4)"}, {"c", "c"}, {"c.url", "c (2)"},
    };
    const auto byFileName = [](const MemberName& a, const MemberName& b) { return a.fileName < b.fileName; };
    std::sort(members.begin(), members.end(), byFileName);
    do {
        auto listed = members;
        makeNamesDistinct(listed);
        std::map<std::string, std::string> names;
        for (const auto& member : listed)
            names[member.fileName] = member.name;
        ASSERT_EQ(names, expected);
    } while (std::next_permutation(members.begin(), members.end(), byFileName));
}

}  // namespace

}  // namespace ovix::favorites
