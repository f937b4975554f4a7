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
// first `count`, `step` at a time from the end. Run as Python code, so that
// the interpreter hands its lock to a waiting thread between two steps, as it
// does for any Python code: a lock that C code gives up and takes back at
// once never reaches a thread that waits for it.
PyObject* dropper() {
    static PyObject* const function = []() -> PyObject* {
        const PyRef globals(PyDict_New());
        if (!globals || PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins()) != 0)
            return nullptr;
        const PyRef defined(
            PyRun_String("def drop(visits, count, step):\n"
                         "    while len(visits) > count:\n"
                         "        del visits[max(count, len(visits) - step):]\n",
                         Py_file_input, globals.get(), globals.get()));
        PyObject* drop = defined ? PyDict_GetItemString(globals.get(), "drop") : nullptr;
        Py_XINCREF(drop);
        return drop;
    }();
    return function;
}

}  // namespace

void VisitList::truncate(std::size_t count) {
    const InterpreterLock locked;
    PyObject* drop = dropper();
    const PyRef dropped(drop ? PyObject_CallFunction(drop, "Onn", m_list.get(), static_cast<Py_ssize_t>(count),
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
