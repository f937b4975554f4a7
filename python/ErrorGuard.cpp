/*
 * Turns C++ failures into Python exceptions set through the Python C API. throwError sets a Python
 * error and then throws PythonError; raiseCurrentException later maps that or any other caught
 * exception to a pending Python error.
 */
#include "python/ErrorGuard.h"

#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "python/PyRef.h"

namespace ovix::py {

void setRuntimeError(const char* text) {
    // With surrogateescape, bytes that are not valid UTF-8 still decode, so any exception text
    // reaches Python.
    const PyRef message(PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "surrogateescape"));
    if (!message)
        return;  // the decoding error stands
    PyErr_SetObject(PyExc_RuntimeError, message.get());
}

void throwError(PyObject* type, const char* text) {
    PyErr_SetString(type, text);
    throw PythonError();
}

void raiseCurrentException() noexcept {
    try {
        // Rethrows the exception being handled, so this must run inside a catch handler. bad_alloc
        // is caught before std::exception, so it becomes MemoryError.
        throw;
    } catch (const PythonError&) {
        // PythonError expects the error throwError already set; if none is pending, a SystemError
        // is set instead.
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_SystemError, "error return without exception set");
    } catch (const char* text) {
        setRuntimeError(text);
    } catch (const std::string& text) {
        setRuntimeError(text.c_str());
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        setRuntimeError(e.what());
    } catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "unknown C++ exception");
    }
}

void raiseNoMatchingOverload(const char* swigMessage) {
    const std::string_view text(swigMessage);
    const size_t open = text.find('\'');
    // For "overloaded function 'Foo_bar'." the name is Foo_bar; without a closing quote, the whole
    // message is used.
    const size_t close = open == std::string_view::npos ? open : text.find('\'', open + 1);
    const std::string name(close == std::string_view::npos ? text : text.substr(open + 1, close - open - 1));
    PyErr_Format(PyExc_NotImplementedError, "No matching function for overloaded '%s'", name.c_str());
}

}  // namespace ovix::py
