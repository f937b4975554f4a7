#include "python/InUse.h"

#include <Python.h>

#include <algorithm>
#include <new>
#include <vector>

namespace ovix::py {
namespace {

// One entry per mark: as many as rows run at once, so a short list. Guarded
// by the interpreter lock. Made once and never destroyed: a thread may run a
// row while the process exits.
std::vector<const void*>& marks() {
    static auto* const kMarks = new std::vector<const void*>;
    return *kMarks;
}

}  // namespace

InUse::~InUse() {
    if (!m_object)
        return;
    auto& all = marks();
    const auto mark = std::find(all.begin(), all.end(), m_object);
    *mark = all.back();
    all.pop_back();
}

bool InUse::mark(const void* object) noexcept {
    try {
        marks().push_back(object);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        return false;
    }
    m_object = object;
    return true;
}

bool InUse::isMarked(const void* object) {
    const auto& all = marks();
    return std::find(all.begin(), all.end(), object) != all.end();
}

}  // namespace ovix::py
