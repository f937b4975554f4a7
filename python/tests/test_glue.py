"""The glue that SWIG generates: the list of strings stdstrlist, its
iterators, and the X_swiginit and X_swigregister rows of every class. Calls
that once crashed run in a fresh interpreter each, which must end with the
Python exception."""

import pytest

import _ovix
import ovix
from conftest import run_isolated

# (call, the exception it ends in)
REFUSED_CALLS = [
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
    assert result.stdout == f"{len([r for r in vars(_ovix) if r.endswith(('_swiginit', '_swigregister'))])} rows\n"


def test_borrowers_alive_at_exit_let_the_interpreter_end():
    # A dictionary borrows its Fids; kept past the interpreter's end, its loan
    # is never let go.
    result = run_isolated("""
        import ctypes, ovix
        for kept in (ovix.FeatureDict(ovix.Fids(True)),):
            ctypes.pythonapi.Py_IncRef(ctypes.py_object(kept))
    """, timeout=60)
    assert result.returncode == 0, result.stderr
