"""The glue that SWIG generates: the list of strings stdstrlist, its
iterators, and the X_swiginit and X_swigregister rows of every class. Calls
that once crashed run in a fresh interpreter each, which must end with the
Python exception."""

from conftest import run_isolated


def test_borrowers_alive_at_exit_let_the_interpreter_end():
    # A dictionary borrows its Fids; kept past the interpreter's end, its loan
    # is never let go.
    result = run_isolated("""
        import ctypes, ovix
        for kept in (ovix.FeatureDict(ovix.Fids(True)),):
            ctypes.pythonapi.Py_IncRef(ctypes.py_object(kept))
    """, timeout=60)
    assert result.returncode == 0, result.stderr
