#include "python/VisitList.h"

#include "python/ErrorGuard.h"
#include "python/Interpreter.h"
#include "python/Text.h"

namespace ovix::py {

VisitList::VisitList() : m_list(PyList_New(0)) {
    if (!m_list)
        throw PythonError();
}

void VisitList::add(const BrowserVisitSlice& visits) {
    const InterpreterLock locked;
    for (std::size_t i = 0; i < visits.size(); ++i) {
        const PyRef visit(
            Py_BuildValue("(NLi)", newText(visits.url(i)), static_cast<long long>(visits.seconds(i)), 1));
        if (!visit || PyList_Append(m_list.get(), visit.get()) != 0)
            throw PythonError();
        ++m_size;
    }
}

namespace {

// drop(visits, count, step): drops the items of the list `visits` after the
// first `count`, `step` at a time from the end. Python code, so that between
// two steps the interpreter hands its lock to a thread that has asked for it
// (one that waited a switch interval), as it does for any Python code. C code
// cannot see that request: a lock it lets go after every step is taken back
// before the waiting thread wakes, whose wait then starts afresh.
PyRef newDropper() {
    const PyRef globals(PyDict_New());
    if (!globals || PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins()) != 0)
        return PyRef();
    const PyRef defined(
        PyRun_String("def drop(visits, count, step):\n"
                     "    while len(visits) > count:\n"
                     "        del visits[max(count, len(visits) - step):]\n",
                     Py_file_input, globals.get(), globals.get()));
    return PyRef::borrowed(defined ? PyDict_GetItemString(globals.get(), "drop") : nullptr);
}

}  // namespace

void VisitList::truncate(std::size_t count) {
    const InterpreterLock locked;
    if (!m_drop)
        m_drop = newDropper();
    const PyRef dropped(m_drop
                            ? PyObject_CallFunction(m_drop.get(), "Onn", m_list.get(), static_cast<Py_ssize_t>(count),
                                                    static_cast<Py_ssize_t>(BrowserVisitSlice::kRows))
                            : nullptr);
    if (!dropped) {
        // Only shortens a list that nothing else holds: cannot fail.
        PyErr_Clear();
        PyList_SetSlice(m_list.get(), static_cast<Py_ssize_t>(count), PY_SSIZE_T_MAX, nullptr);
    }
    m_size = count;
}

PyObject* VisitList::release() {
    return m_list.release();
}

}  // namespace ovix::py
