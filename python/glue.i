// The list-of-strings container and the iterator glue that comes with it, as
// SWIG's library generates them, with checks before each call that would reach
// past a list's ends, into another list or into freed memory:
// - front, back, pop_front and pop_back of an empty list raise IndexError;
// - every iterator is a StringListIterator: it keeps its list alive, raises
//   StopIteration at the list's ends and ValueError once its element may have
//   been removed, and erase and insert take only iterators of their own list;
// - slices and indices reach SWIG's code as plain ints within their range;
// - a row that would add more than 1 GiB of strings at once raises
//   MemoryError before it allocates.
// In the rows of a list, SWIG names the list arg1 and its Python object obj0.

// incr, decr and advance return the Python object they were given, which owns
// the iterator, rather than a second one that does not and could outlive it.
// (The in-place += and -= move the ownership to the object they return.)
// Declared before SWIG's iterator class.
%typemap(out, noblock=1) swig::SwigPyIterator *incr, swig::SwigPyIterator *decr, swig::SwigPyIterator *advance {
  (void)$1;  // the iterator given
  Py_INCREF(obj0);
  $result = obj0;
}
// A step count that has no negative (the rows move by -n).
%typemap(check, noblock=1) ptrdiff_t n {
  if ($1 == PTRDIFF_MIN) {
    %argument_fail(SWIG_OverflowError, "$type", $symname, $argnum);
  }
}
// A copy moved past an end is not left behind.
%feature("action") swig::SwigPyIterator::operator +(ptrdiff_t n) const {
  std::unique_ptr<swig::SwigPyIterator> moved(arg1->copy());
  moved->advance(arg2);
  result = moved.release();
}
%feature("action") swig::SwigPyIterator::operator -(ptrdiff_t n) const {
  std::unique_ptr<swig::SwigPyIterator> moved(arg1->copy());
  moved->advance(-arg2);
  result = moved.release();
}

%include <std_string.i>
%include <std_list.i>

%fragment("StringListIterator", "header", fragment="SwigPyIterator_T", fragment="StdSequenceTraits") %{
#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace ovix::py {

using StringList = std::list<std::string>;

// --- Changes -----------------------------------------------------------------

// How often each list has run a row that may remove elements: an iterator
// looks for its element again only after such a row. A list is forgotten when
// it is destroyed, which its iterators' loans hold off. Guarded by the
// interpreter lock. Made once and never destroyed: a thread may change or
// destroy a list while the process exits.
std::unordered_map<const StringList*, std::uint64_t>& listChanges() {
    static auto* const kChanges = new std::unordered_map<const StringList*, std::uint64_t>;
    return *kChanges;
}

std::uint64_t changesOf(const StringList* list) {
    const auto& changes = listChanges();
    const auto found = changes.find(list);
    return found == changes.end() ? 0 : found->second;
}

void noteChange(const StringList* list) {
    ++listChanges()[list];
}

void forgetList(const StringList* list) {
    listChanges().erase(list);
}

// --- Sizes -------------------------------------------------------------------

// The most that one row may add to a list, far beyond any real use, so that a
// wrong count is refused before anything is allocated.
constexpr size_t kMaxGrowth = size_t{1} << 30;

// The memory of one string of `bytes` bytes in a list, with the list's node.
constexpr size_t stringCost(size_t bytes) {
    return sizeof(std::string) + 2 * sizeof(void*) + bytes;
}

// Refuses, with MemoryError, a row that would add `count` strings of `bytes`
// bytes each beyond kMaxGrowth.
void checkGrowth(size_t count, size_t bytes) {
    if (count > kMaxGrowth / stringCost(bytes)) {
        PyErr_Format(PyExc_MemoryError, "%zu strings of %zu bytes take more than the 1 GiB a stdstrlist row may add",
                     count, bytes);
        throw PythonError();
    }
}

// Whether a list made from the Python sequence stays within kMaxGrowth, its
// texts counted by their code points (a byte at least each); reads no more
// items than fit. Items that are no str are left to SWIG's conversion, which
// refuses them. Leaves no Python exception set.
bool fitsGrowth(PyObject* sequence) {
    const Py_ssize_t count = PySequence_Size(sequence);
    size_t cost = 0;
    for (Py_ssize_t i = 0; i < count; ++i) {
        const PyRef item(PySequence_GetItem(sequence, i));
        const Py_ssize_t codePoints = item && PyUnicode_Check(item.get()) ? PyUnicode_GET_LENGTH(item.get()) : 0;
        PyErr_Clear();
        cost += stringCost(static_cast<size_t>(codePoints));
        if (cost > kMaxGrowth)
            return false;
    }
    PyErr_Clear();
    return true;
}

// The strings that resize(size, ...) adds.
size_t addedBy(const StringList& list, size_t size) {
    return size > list.size() ? size - list.size() : 0;
}

// --- Positions ---------------------------------------------------------------

void checkNotEmpty(const StringList& list) {
    if (list.empty())
        throwError(PyExc_IndexError, "stdstrlist is empty");
}

// An index that SWIG's check would negate beyond the range of its type lies
// outside every list.
void checkIndex(ptrdiff_t index) {
    if (index == PTRDIFF_MIN)
        throwError(PyExc_IndexError, "index out of range");
}

// The slice that SWIG's slice rows read with PySlice_GetIndices, which leaves
// its results unset for parts that are no int and overflows on large ones:
// the same elements of a list of `size` as `slice` selects, in ints of that
// order. A new reference, or null with the Python exception set (TypeError,
// ValueError for a step of 0).
PyObject* plainSlice(PyObject* slice, size_t size) {
    Py_ssize_t start, stop, step;
    if (PySlice_Unpack(slice, &start, &stop, &step) < 0)
        return nullptr;
    const auto length = static_cast<Py_ssize_t>(size);
    PySlice_AdjustIndices(length, &start, &stop, step);
    step = std::clamp(step, -(length + 1), length + 1);  // a longer step selects its first element alone too
    if (step > 0 && start == length)
        stop = 0;  // SWIG reads nothing from there, as from any stop before the start
    // PySlice_GetIndices adds the length to a negative index.
    const auto index = [length](Py_ssize_t i) { return PyLong_FromSsize_t(i < 0 ? i - length : i); };
    const PyRef first(index(start)), end(index(stop)), stride(PyLong_FromSsize_t(step));
    if (!first || !end || !stride)
        return nullptr;
    return PySlice_New(first.get(), end.get(), stride.get());
}

// Whether `position` is one of the list's elements or its end.
bool holds(const StringList& list, StringList::const_iterator position) {
    for (auto p = list.begin();; ++p) {
        if (p == position)
            return true;
        if (p == list.end())
            return false;
    }
}

// Whether `last` follows `first` in the list (or is it).
bool isRange(const StringList& list, StringList::const_iterator first, StringList::const_iterator last) {
    for (auto p = first; p != last; ++p) {
        if (p == list.end())
            return false;
    }
    return true;
}

// The ends and the element of the list's two kinds of iterators.
template <class Position>
struct Ends;
template <>
struct Ends<StringList::iterator> {
    static StringList::iterator first(StringList& list) { return list.begin(); }
    static StringList::iterator last(StringList& list) { return list.end(); }
    static StringList::iterator element(StringList::iterator position) { return position; }
};
template <>
struct Ends<StringList::reverse_iterator> {
    static StringList::reverse_iterator first(StringList& list) { return list.rbegin(); }
    static StringList::reverse_iterator last(StringList& list) { return list.rend(); }
    static StringList::iterator element(StringList::reverse_iterator position) { return position.base(); }
};

// --- Iterators ---------------------------------------------------------------

// An iterator over a list that checks each use against the list: it borrows
// the list's Python object (python/Loans.h), moves only between the list's
// ends (StopIteration beyond them, as SWIG's bounded iterators do) and, after
// a row that may have removed elements, looks for its element in the list
// again (ValueError when it is gone).
template <class Position>
class StringListIterator : public swig::SwigPyIterator_T<Position> {
    using Base = swig::SwigPyIterator_T<Position>;

public:
    StringListIterator(StringList* list, Position position, PyObject* listObject)
        : Base(position, nullptr), m_list(list), m_listObject(listObject), m_seen(changesOf(list)) {
        lend(this, m_list, m_listObject);
    }
    StringListIterator(const StringListIterator& other)
        : Base(other), m_list(other.m_list), m_listObject(other.m_listObject), m_seen(other.m_seen) {
        lend(this, m_list, m_listObject);
    }
    StringListIterator& operator=(const StringListIterator&) = delete;
    ~StringListIterator() override { const PyRef lender = endLoan(this); }

    const StringList* list() const { return m_list; }

    // Whether its element (or the end) is still in the list; false with
    // ValueError when not.
    bool isValid() const {
        const std::uint64_t changes = changesOf(m_list);
        if (changes == m_seen)
            return true;
        if (!holds(*m_list, Ends<Position>::element(this->current))) {
            PyErr_SetString(PyExc_ValueError, "the element of the iterator was removed from its stdstrlist");
            return false;
        }
        m_seen = changes;
        return true;
    }

    PyObject* value() const override {
        check();
        if (this->current == Ends<Position>::last(*m_list))
            throw swig::stop_iteration();
        return swig::from(static_cast<const std::string&>(*this->current));
    }

    swig::SwigPyIterator* incr(size_t n) override {
        check();
        for (; n > 0; --n) {
            if (this->current == Ends<Position>::last(*m_list))
                throw swig::stop_iteration();
            ++this->current;
        }
        return this;
    }

    swig::SwigPyIterator* decr(size_t n) override {
        check();
        for (; n > 0; --n) {
            if (this->current == Ends<Position>::first(*m_list))
                throw swig::stop_iteration();
            --this->current;
        }
        return this;
    }

    bool equal(const swig::SwigPyIterator& other) const override {
        return this->current == ofThisKind(other).current;
    }

    // The steps from this iterator to `other`, negative when `other` comes
    // first.
    ptrdiff_t distance(const swig::SwigPyIterator& other) const override {
        const StringListIterator& to = ofThisKind(other);
        if (to.m_list != m_list)
            throwError(PyExc_ValueError, "the iterators are of two stdstrlists");
        check();
        to.check();
        ptrdiff_t steps = 0;
        for (Position p = this->current; p != to.current; ++p, ++steps) {
            if (p == Ends<Position>::last(*m_list))
                return -to.distance(*this);
        }
        return steps;
    }

    swig::SwigPyIterator* copy() const override { return new StringListIterator(*this); }

private:
    void check() const {
        if (!isValid())
            throw PythonError();
    }

    // `other`, which must be an iterator of the same kind (ValueError).
    static const StringListIterator& ofThisKind(const swig::SwigPyIterator& other) {
        const auto* same = dynamic_cast<const StringListIterator*>(&other);
        if (!same)
            throwError(PyExc_ValueError, "the iterators are of two kinds");
        return *same;
    }

    StringList* m_list;
    PyObject* m_listObject;         // kept alive by the loan
    mutable std::uint64_t m_seen;  // the list's changes when its element was last found
};

// A new pointer object that owns an iterator at `position`; null with the
// Python exception set.
template <class Position>
PyObject* newIteratorObject(StringList* list, Position position, PyObject* listObject) noexcept {
    try {
        return SWIG_NewPointerObj(new StringListIterator<Position>(list, position, listObject),
                                  swig::SwigPyIterator::descriptor(), SWIG_POINTER_OWN);
    } catch (...) {
        raiseCurrentException();
        return nullptr;
    }
}

// The position of an iterator given to erase or insert of `list`; false with
// the Python exception set for an iterator of another list or one whose
// element is gone.
bool positionIn(const StringList* list, swig::SwigPyIterator* iterator, StringList::iterator* position) {
    const auto* own = dynamic_cast<const StringListIterator<StringList::iterator>*>(iterator);
    if (!own || own->list() != list) {
        PyErr_SetString(PyExc_ValueError, "the iterator is not one of this stdstrlist");
        return false;
    }
    if (!own->isValid())
        return false;
    *position = own->get_current();
    return true;
}

// Frees the copy of a list's allocator that get_allocator hands out.
void deleteAllocator(void* allocator) {
    delete static_cast<StringList::allocator_type*>(allocator);
}

}  // namespace ovix::py

namespace swig {

// A list made from a Python sequence (new_stdstrlist, __setitem__,
// __setslice__) is held to kMaxGrowth as well: beyond it the row's form is
// chosen, and its conversion raises MemoryError.
template <>
struct traits_asptr<ovix::py::StringList> {
    static int asptr(PyObject* object, ovix::py::StringList** list) {
        if (object != Py_None && !SWIG_Python_GetSwigThis(object) && PySequence_Check(object) &&
            !ovix::py::fitsGrowth(object))
            return list ? SWIG_MemoryError : SWIG_OK;
        return traits_asptr_stdseq<ovix::py::StringList>::asptr(object, list);
    }
};

}  // namespace swig
%}
%fragment("StringListIterator");

%ovix_handle_destructor(std::allocator<std::string> *, ovix::py::deleteAllocator)

// Iterators that the list's rows return.
%typemap(out, noblock=1) std::list<std::string>::iterator begin, std::list<std::string>::iterator end,
                         std::list<std::string>::iterator erase, std::list<std::string>::iterator insert,
                         std::list<std::string>::reverse_iterator rbegin,
                         std::list<std::string>::reverse_iterator rend {
  $result = ovix::py::newIteratorObject(arg1, $1, obj0);
  if (!$result)
    SWIG_fail;
}
%feature("action") std::list<std::string>::iterator(PyObject **PYTHON_SELF) {
  result = new ovix::py::StringListIterator<std::list<std::string>::iterator>(arg1, arg1->begin(), *arg2);
}

// Iterators that erase and insert take.
%typemap(in, noblock=1) std::list<std::string>::iterator pos (swig::SwigPyIterator *given = 0, int res),
                        std::list<std::string>::iterator first (swig::SwigPyIterator *given = 0, int res),
                        std::list<std::string>::iterator last (swig::SwigPyIterator *given = 0, int res) {
  res = SWIG_ConvertPtr($input, %as_voidptrptr(&given), swig::SwigPyIterator::descriptor(), 0);
  if (!SWIG_IsOK(res) || !given) {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
  if (!ovix::py::positionIn(arg1, given, &$1))
    SWIG_fail;
}

// Slices, made plain for SWIG's slice rows.
%typemap(in, noblock=1) PySliceObject *slice (ovix::py::PyRef plain) {
  if (!PySlice_Check($input)) {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
  plain = ovix::py::PyRef(ovix::py::plainSlice($input, arg1->size()));
  if (!plain)
    SWIG_fail;
  $1 = reinterpret_cast<PySliceObject *>(plain.get());
}

// Rows of an empty list that have no element to give or take.
%ovix_checked_call(std::list<std::string>::front, ovix::py::checkNotEmpty(*arg1);)
%ovix_checked_call(std::list<std::string>::back, ovix::py::checkNotEmpty(*arg1);)
%ovix_checked_call(std::list<std::string>::pop_front, ovix::py::checkNotEmpty(*arg1); ovix::py::noteChange(arg1);)
%ovix_checked_call(std::list<std::string>::pop_back, ovix::py::checkNotEmpty(*arg1); ovix::py::noteChange(arg1);)

// SWIG reads a slice that begins at the end or after it from the start.
%ovix_checked_call(std::list<std::string>::__getslice__,
  if (arg2 >= static_cast<ptrdiff_t>(arg1->size())) arg3 = 0;)

// Other rows that may remove elements.
%ovix_checked_call(std::list<std::string>::pop, ovix::py::noteChange(arg1);)
%ovix_checked_call(std::list<std::string>::clear, ovix::py::noteChange(arg1);)
%ovix_checked_call(std::list<std::string>::__delitem__, ovix::py::noteChange(arg1);)
%ovix_checked_call(std::list<std::string>::__delitem__(difference_type i),
  ovix::py::checkIndex(arg2); ovix::py::noteChange(arg1);)
%ovix_checked_call(std::list<std::string>::__delslice__, ovix::py::noteChange(arg1);)
%ovix_checked_call(std::list<std::string>::__setitem__, ovix::py::noteChange(arg1);)
%ovix_checked_call(std::list<std::string>::__setitem__(difference_type i, value_type const &x),
  ovix::py::checkIndex(arg2); ovix::py::noteChange(arg1);)
%ovix_checked_call(std::list<std::string>::__getitem__(difference_type i) const, ovix::py::checkIndex(arg2);)
%ovix_checked_call(std::list<std::string>::__setslice__, ovix::py::noteChange(arg1);)
%ovix_checked_call(std::list<std::string>::swap, ovix::py::noteChange(arg1); ovix::py::noteChange(arg2);)
%ovix_checked_call(std::list<std::string>::erase(iterator pos),
  if (arg2 == arg1->end()) ovix::py::throwError(PyExc_ValueError, "erase at the end of a stdstrlist");
  ovix::py::noteChange(arg1);)
%ovix_checked_call(std::list<std::string>::erase(iterator first, iterator last),
  if (!ovix::py::isRange(*arg1, arg2, arg3))
    ovix::py::throwError(PyExc_ValueError, "erase of a range that ends before it begins");
  ovix::py::noteChange(arg1);)
%ovix_checked_call(std::list<std::string>::~list, ovix::py::forgetList(arg1);)

// Rows that add strings by the count.
%ovix_checked_call(std::list<std::string>::list(size_type size), ovix::py::checkGrowth(arg1, 0);)
%ovix_checked_call(std::list<std::string>::list(size_type size, value_type const &value),
  ovix::py::checkGrowth(arg1, arg2->size());)
%ovix_checked_call(std::list<std::string>::resize(size_type new_size),
  ovix::py::checkGrowth(ovix::py::addedBy(*arg1, arg2), 0); ovix::py::noteChange(arg1);)
%ovix_checked_call(std::list<std::string>::resize(size_type new_size, value_type const &x),
  ovix::py::checkGrowth(ovix::py::addedBy(*arg1, arg2), arg3->size()); ovix::py::noteChange(arg1);)
%ovix_checked_call(std::list<std::string>::assign(size_type n, value_type const &x),
  ovix::py::checkGrowth(arg2, arg3->size()); ovix::py::noteChange(arg1);)
%ovix_checked_call(std::list<std::string>::insert(iterator pos, size_type n, value_type const &x),
  ovix::py::checkGrowth(arg3, arg4->size());)

%template(stdstrlist) std::list<std::string>;
