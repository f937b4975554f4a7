"""The README tells the truth about the module: its Python examples run and
print what it says they print, and the classes it calls Python's are the
classes of ovix, those it calls C++ only are not."""

import pathlib
import re

import _ovix
import ovix
from conftest import run_isolated

README = (pathlib.Path(__file__).resolve().parents[2] / "README.md").read_text()


def section(title):
    """The text of the README's section `## title`."""
    return README.split(f"\n## {title}\n", 1)[1].split("\n## ", 1)[0]


def test_the_examples_print_what_the_readme_says(tmp_path):
    blocks = re.findall(r"^```(python|output)\n(.*?)^```$", section("Use from Python"), re.S | re.M)
    assert [kind for kind, _ in blocks] == ["python", "output", "python", "output"]
    result = run_isolated("".join(text for kind, text in blocks if kind == "python"), cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    assert result.stdout == "".join(text for kind, text in blocks if kind == "output")


def test_the_classes_it_names_are_where_it_says():
    paragraphs = section("What is built").split("\n\n")

    def names(opening):
        paragraph = next(p for p in paragraphs if p.startswith(opening))
        return set(re.findall(r"`(\w+)`", paragraph))

    python_classes = {name for name, value in vars(ovix).items()
                      if isinstance(value, type) and value.__module__ == "ovix" and not name.startswith("_")}
    assert names("Python's classes") - {"ovix", "dvir"} == python_classes
    cpp_only = names("C++ only")
    assert cpp_only
    assert not [name for name in cpp_only
                if name in vars(ovix) or any(row.startswith(name + "_") for row in vars(_ovix))]
