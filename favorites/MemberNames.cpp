#include "favorites/MemberNames.h"

#include <algorithm>
#include <map>
#include <set>

namespace ovix::favorites {

void makeNamesDistinct(std::vector<MemberName>& members) {
    std::set<std::string> taken;
    std::map<std::string, std::vector<MemberName*>> byName;
    for (auto& member : members) {
        taken.insert(member.name);
        byName[member.name].push_back(&member);
    }
    for (auto& [name, alike] : byName) {
        std::sort(alike.begin(), alike.end(),
                  [](const MemberName* a, const MemberName* b) { return a->fileName < b->fileName; });
        unsigned number = 2;
        for (auto it = alike.begin() + 1; it != alike.end(); ++it) {
            std::string distinct;
            do {
                distinct = name + " (" + std::to_string(number++) + ")";
            } while (taken.contains(distinct));
            taken.insert(distinct);
            (*it)->name = std::move(distinct);
        }
    }
}

}  // namespace ovix::favorites
