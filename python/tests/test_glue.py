"""The glue that SWIG generates: the list of strings stdstrlist, its
iterators, and the X_swiginit and X_swigregister rows of every class. Calls
that once crashed run in a fresh interpreter each, which must end with the
Python exception."""

import gc
import os
import random
import resource

import pytest

import _ovix
import ovix
from conftest import run_isolated

# (call, the exception it ends in)
REFUSED_CALLS = [
    # An empty list has no element to give or take.
    ("ovix.stdstrlist().front()", "IndexError"),
    ("ovix.stdstrlist().back()", "IndexError"),
    ("ovix.stdstrlist().pop_front()", "IndexError"),
    ("ovix.stdstrlist().pop_back()", "IndexError"),
    # Iterators stay between the ends of their list...
    ("ovix.stdstrlist(['a']).end().next()", "StopIteration"),
    ("ovix.stdstrlist(['a']).end().value()", "StopIteration"),
    ("ovix.stdstrlist(['a']).begin().previous()", "StopIteration"),
    ("ovix.stdstrlist(['a']).begin().incr(2)", "StopIteration"),
    ("ovix.stdstrlist(['a']).begin().advance(-1)", "StopIteration"),
    ("ovix.stdstrlist(['a']).rend().value()", "StopIteration"),
    ("ovix.stdstrlist(['a']).rbegin().decr()", "StopIteration"),
    ("ovix.stdstrlist(['a']).begin().advance(-2**63)", "OverflowError"),
    # ... in their own list...
    ("ovix.stdstrlist(['a']).begin().distance(ovix.stdstrlist(['b']).begin())", "ValueError"),
    ("ovix.stdstrlist(['a']).begin().distance(ovix.stdstrlist(['a']).rbegin())", "ValueError"),
    ("ovix.stdstrlist(['a']).erase(ovix.stdstrlist(['b']).begin())", "ValueError"),
    ("ovix.stdstrlist(['a']).insert(ovix.stdstrlist(['b']).begin(), 'x')", "ValueError"),
    ("l = ovix.stdstrlist(['a']); l.erase(l.end())", "ValueError"),
    ("l = ovix.stdstrlist(['a', 'b']); l.erase(l.end(), l.begin())", "ValueError"),
    # ... while their element is in it...
    ("l = ovix.stdstrlist(['a', 'b']); i = l.begin(); l.pop_front(); i.value()", "ValueError"),
    ("l = ovix.stdstrlist(['a', 'b']); i = iter(l); l.clear(); next(i)", "ValueError"),
    ("l = ovix.stdstrlist(['a', 'b']); i = l.begin(); l.erase(l.begin()); l.erase(i)", "ValueError"),
    ("l = ovix.stdstrlist(['a']); i = l.begin(); l.swap(ovix.stdstrlist(['b'])); i.value()", "ValueError"),
    # ... which lives as long as they do.
    ("l = ovix.stdstrlist(['a']); i = l.begin(); _ovix.delete_stdstrlist(l)", "RuntimeError"),
    # Slices and indices are ints within their range.
    ("ovix.stdstrlist(['a', 'b'])[0.5:]", "TypeError"),
    ("ovix.stdstrlist(['a'])[-2**63]", "IndexError"),
    ("del ovix.stdstrlist(['a'])[-2**63]", "IndexError"),
    # A proxy takes a pointer object, and only while it holds none.
    ("_ovix.Tidy_swiginit(ovix.Fids(True), 1)", "TypeError"),
    ("f = ovix.Fids(True); _ovix.Fids_swiginit(f, f.this)", "TypeError"),
    ("_ovix.Fid_swiginit(ovix.Fid, _ovix.new_Fid('a'))", "TypeError"),
    # A class registered for a type destroys its objects with the type's row.
    ("_ovix.FeatureDict_swigregister(ovix.FeatureDict(ovix.Fids(True)))", "TypeError"),
    ("_ovix.Fid_swigregister(type('K', (), {'__swig_destroy__': lambda this: None}))", "TypeError"),
    ("_ovix.Fid_swigregister(ovix.Fids)", "TypeError"),
]


@pytest.mark.parametrize("call, exception", REFUSED_CALLS)
def test_refused_calls_end_in_python_exceptions(call, exception):
    result = run_isolated(f"""
        import _ovix, ovix
        try:
            {call}
        except Exception as e:
            print(type(e).__name__, e)
        else:
            print("no exception")
    """, timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split(" ")[0].strip() == exception, result.stdout


def test_every_class_refuses_foreign_objects_in_its_swiginit_and_swigregister():
    result = run_isolated("""
        import _ovix, ovix
        rows = [name for name in vars(_ovix) if name.endswith(("_swiginit", "_swigregister"))]
        fids = ovix.Fids(True)
        misuses = {
            "_swiginit": [(fids, 1), (fids, _ovix.new_stdstrlist()), (object(), "x"), (ovix.Fid, _ovix.new_Fid("a"))],
            "_swigregister": [(fids,), (int,), (type("K", (), {"__swig_destroy__": len}),)],
        }
        for row in rows:
            for args in misuses[row[row.rindex("_"):]]:
                try:
                    getattr(_ovix, row)(*args)
                except TypeError:
                    continue
                print(row, "took", args)
        print(len(rows), "rows")
    """, timeout=60)
    assert result.returncode == 0, result.stderr
    rows = [name for name in vars(_ovix) if name.endswith(("_swiginit", "_swigregister"))]
    assert result.stdout == f"{len(rows)} rows\n"


def test_iterators_work_on_their_own_list():
    result = run_isolated("""
        import gc, _ovix, ovix
        def churn():
            gc.collect()
            return [ovix.stdstrlist(["freed"]).begin() for _ in range(100)]
        l = ovix.stdstrlist(["a", "b", "c"])
        # incr returns the iterator it was given, which owns itself.
        i = l.begin().incr()
        churn()
        assert i.value() == "b" and i.incr() is i
        # An iterator keeps its list.
        j = ovix.stdstrlist(["kept"]).begin()
        churn()
        assert j.value() == "kept"
        # Other elements' iterators outlive a removal; erase gives the next.
        k = l.begin() + 2
        i = l.erase(l.begin())
        assert (i.value(), k.value(), list(l)) == ("b", "c", ["b", "c"])
        assert (l.end() - l.begin(), l.begin().distance(l.end()), l.rbegin().distance(l.rend())) == (2, 2, 2)
        assert list(l.rbegin()) == ["c", "b"] and list(l) == ["b", "c"]
        # The copy of the allocator that get_allocator gives is destroyed
        # without a word.
        l.get_allocator()
        print("ok")
    """, timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout == "ok\n"


def test_slices_select_what_they_select_in_a_python_list():
    result = run_isolated("""
        import ovix
        texts = ["a", "b", "c", "d"]
        big = 2**63 - 1
        for s in [slice(4, None), slice(9, 2), slice(None, None, big), slice(None, None, -big), slice(-2**70, 2**70),
                  slice(2**70, None, -2**70), slice(-1, -5, -1), slice(1, None, 2)]:
            got = ovix.stdstrlist(texts)
            assert list(got[s]) == texts[s], (s, list(got[s]))
            del got[s]
            kept = list(texts)
            del kept[s]
            assert list(got) == kept, (s, list(got))
        got = ovix.stdstrlist(texts)
        got[4:] = ["e"]
        assert list(got) == texts + ["e"] and list(got.__getslice__(5, 9)) == []
        print("ok")
    """, timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout == "ok\n"


def test_lists_changed_and_destroyed_as_the_process_exits():
    # A native exit handler registered before the module is loaded runs after
    # the module's own exit work, as a thread of a host that exits may still
    # run: a list changed (before and) there, then destroyed, finds what its
    # rows keep (the marks of objects in use, the counts of changes).
    result = run_isolated("""
        import ctypes
        libc = ctypes.CDLL(None)
        kept = []

        @ctypes.CFUNCTYPE(None, ctypes.c_void_p)
        def at_exit(_):
            strings = kept.pop()
            strings.pop_front()
            del strings

        libc.__cxa_atexit(at_exit, None, None)
        import ovix
        kept.append(ovix.stdstrlist(['a', 'b', 'c']))
        kept[0].pop_front()
        libc.exit(0)
    """, timeout=60)
    assert result.returncode == 0, result.stderr


def test_borrowers_alive_at_exit_let_the_interpreter_end():
    # An iterator borrows its list, a dictionary its Fids; kept past the
    # interpreter's end, their loans are never let go.
    result = run_isolated("""
        import ctypes, ovix
        for kept in (ovix.stdstrlist(["a"]).begin(), ovix.FeatureDict(ovix.Fids(True))):
            ctypes.pythonapi.Py_IncRef(ctypes.py_object(kept))
    """, timeout=60)
    assert result.returncode == 0, result.stderr


def in_child(call, timeout=120):
    """Runs `call` (Python text over this module, `t`) in a fresh interpreter
    whose address space is held to 2 GiB, so that a count that passes ends
    there and not with the machine's memory (AddressSanitizer, which reserves
    far more, runs without the limit); returns its standard output."""
    result = run_isolated(f"""
        import os, resource, test_glue as t
        if "libasan" not in os.environ.get("LD_PRELOAD", ""):
            resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))
        {call}
    """, timeout, cwd=os.path.dirname(__file__))
    assert result.returncode == 0, result.stderr[-2000:]
    return result.stdout


def refuse_big_counts():
    """Calls that ask for far more than 1 GiB of strings, then a big list
    within it; prints what was made and the peak resident size in MiB."""
    lst = ovix.stdstrlist(["a"])
    calls = [
        lambda: ovix.stdstrlist(2**40),
        lambda: ovix.stdstrlist(2**40, "x"),
        lambda: ovix.stdstrlist(["x" * 1000] * 2_000_000),
        lambda: lst.resize(2**40),
        lambda: lst.resize(2**25, "x" * 100),
        lambda: lst.assign(2**40, "x"),
        lambda: lst.insert(lst.begin(), 2**40, "x"),
        lambda: lst.__setitem__(slice(0, 1), ["x" * 1000] * 2_000_000),
    ]
    for call in calls:
        try:
            call()
            print("made")
        except MemoryError:
            pass
    made = ovix.stdstrlist(10**6, "x")
    print(len(made), list(lst), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss >> 10)


def test_counts_beyond_a_gigabyte_are_refused_before_anything_is_allocated():
    size, kept, peak_mib = in_child("t.refuse_big_counts()").split()
    assert (size, kept) == ("1000000", "['a']")
    assert int(peak_mib) < 512


def random_glue_calls(seed, calls):
    """Calls the glue rows at random: most often on a list or an iterator with
    arguments of the kinds the rows take (lists, iterators of any list, small
    counts, texts, results of earlier calls), else with anything. Lists are
    replaced now and then, so that iterators outlive them."""
    rng = random.Random(seed)
    glue = ("SwigPyIterator_", "delete_SwigPyIterator", "stdstrlist_", "new_stdstrlist", "delete_stdstrlist")
    rows = [name for name in vars(_ovix) if name.startswith(glue) or name.endswith(("_swiginit", "_swigregister"))]
    classes = [c for c in vars(ovix).values() if isinstance(c, type) and hasattr(c, "__swig_destroy__")]
    odd = [2**40, 2**63 - 1, -2**63, 2**64, None, 1.5, slice(None), slice(2, None, -1), slice(0, 2, 0),
           slice(0.5), slice(-2**63, None, 2**63 - 1), slice(2**70, None, -2**70), ["p", "q"], object(), int, len,
           *classes]
    lists = [ovix.stdstrlist(["a", "b", "c"]) for _ in range(3)]
    kept = []

    def iterator(of):
        return rng.choice([of.begin, of.end, of.rbegin, of.rend, of.iterator])()

    def argument(of):
        pick = rng.random()
        try:
            if pick < 0.15:
                return rng.choice(lists)
            if pick < 0.4:
                return iterator(of if rng.random() < 0.7 else rng.choice(lists))
            if pick < 0.55:
                return rng.choice([0, 1, 2, 3, -1, -4])
            if pick < 0.65:
                return rng.choice(["", "x", "\u00e9" * 9])
            if pick < 0.75 and kept:
                return rng.choice(kept)
            if pick < 0.8:
                return rng.choice([_ovix.new_stdstrlist(), _ovix.new_Fids(True), of.this])
        except TypeError:  # `of` was deleted
            pass
        return rng.choice(odd)

    def subject(row, of):
        try:
            if row.endswith("_swiginit"):
                cls = rng.choice(classes)
                return cls.__new__(cls)
            if row.endswith("_swigregister"):
                return rng.choice(classes)
            return iterator(of) if "SwigPyIterator" in row else of
        except TypeError:
            return None

    for call in range(calls):
        row = rng.choice(rows)
        of = rng.choice(lists)
        args = [argument(of) for _ in range(rng.choice((0, 1, 1, 2, 2, 3, 3)))]
        if rng.random() < 0.8:
            args.insert(0, subject(row, of))
        try:
            result = getattr(_ovix, row)(*args)
        except Exception:
            continue
        if result is not None:
            kept[:] = [*kept[-29:], result]
        if call % 101 == 0:
            lists[rng.randrange(len(lists))] = ovix.stdstrlist(rng.choice(([], ["p"], ["p", "q", "r", "s"])))
            gc.collect()


def test_random_calls_of_the_glue_rows_end_in_python_exceptions():
    done = in_child("t.random_glue_calls(seed=44, calls=200_000); print('done')", timeout=600)
    assert done == "done\n"
