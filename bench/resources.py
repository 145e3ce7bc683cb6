"""The program's own resources, read from the tables that define them (src/res), so that a
benchmark that clicks a control or chooses a menu item finds it where the program puts it."""

import re
from pathlib import Path

RESOURCES = Path(__file__).resolve().parent.parent / "src" / "res"


def _fields(entry):
    """The comma-separated fields of one braced table entry, without their spaces."""
    return [field.strip() for field in " ".join(entry.split()).split(",")]


def _table(text, kind, name):
    """The body between the braces of `const KIND NAME[] = {...};` or `const KIND NAME = {...};`."""
    found = re.search(rf"const {kind} {name}(?:\[\])? = \{{(.*?)\}};", text, re.S)
    if found is None:
        raise LookupError(f"no {kind} {name} in {RESOURCES}")
    return found.group(1)


def dialog_template(name):
    """A dialog template of src/res/dialog_templates.cpp by its table's name: its size in dialog
    units and each control's place, by the control's identifier, as (x, y, width, height)."""
    text = (RESOURCES / "dialog_templates.cpp").read_text()
    head = _fields(_table(text, "DialogTemplate", name))
    # style, extended style, x, y, width, height, class, title, point size, font, items, count
    items_name = head[10]
    controls = {}
    for entry in re.findall(r"\{([^{}]*)\}", _table(text, "DialogItemTemplate", items_name)):
        # class, text, identifier, style, extended style, x, y, width, height
        fields = _fields(entry)
        controls[fields[2]] = tuple(int(value) for value in fields[5:9])
    return {"size": (int(head[4]), int(head[5])), "controls": controls}


def popup_items(name):
    """The texts of a popup menu's items in src/res/menus.cpp, top to bottom, None for a
    separator."""
    text = (RESOURCES / "menus.cpp").read_text()
    items = []
    for entry in re.findall(r"\{([^{}]*)\}", _table(text, "MenuItemTemplate", name)):
        label = _fields(entry)[0]
        items.append(None if label == "nullptr" else label.strip('"'))
    return items
