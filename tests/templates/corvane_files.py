"""Reads and writes food and menu files in the program's exact byte layout (used by the generator and the check)."""

import decimal
import hashlib
import math
import xml.etree.ElementTree as ET

# Name fields in file order: (XML element, column/key suffix).
NAME_LANGS = ["IT", "EN", "FR", "DE", "SP", "ZH", "JA", "AR", "PT", "HI", "RU"]
NUMBER_FIELDS = ["Kcal", "TotalFat", "SaturatedFat", "Proteins", "TotalCarbs", "Sugars", "Fibers", "Salt"]
FLAG_FIELDS = ["Validated", "Vegan", "Vegetarian", "VegetarianFish"]
MEAL_TYPES = ["mtBreakfast", "mtMorningSnack", "mtLunch", "mtAfternoonSnack", "mtDinner", "mtEveningSnack"]
FOOD_DECLARATION = '<?xml version="1.0" encoding="utf-8"?>\n'

RESERVED_NAMES = {"CON", "PRN", "AUX", "NUL"} | {f"COM{i}" for i in range(1, 10)} | {f"LPT{i}" for i in range(1, 10)}
# The Unicode White_Space property.
WHITE_SPACE = set("\t\n\v\f\r \x85\xa0\u1680\u2028\u2029\u202f\u205f\u3000") | {chr(c) for c in range(0x2000, 0x200B)}
BAD_STEM_CHARS = set('<>:"/\\|?*')
NO_BRAND_WORDS = {"", "na", "nd", "n/a", "n.d.", "none", "generic", "generico", "generico."}


def float_text(value):
    """Shortest text that reads back to the same double; exponent form outside 1e-4 <= |x| < 1e6."""
    if math.isnan(value):
        return "NaN"
    if math.isinf(value):
        return "+Inf" if value > 0 else "-Inf"
    if value == 0:
        return "-0" if math.copysign(1, value) < 0 else "0"
    sign, digit_tuple, exp = decimal.Decimal(repr(value)).as_tuple()
    digits = "".join(map(str, digit_tuple))
    exp10 = exp + len(digits) - 1
    digits = digits.rstrip("0") or "0"
    minus = "-" if sign else ""
    if -4 <= exp10 < 6:
        if exp10 < 0:
            return minus + "0." + "0" * (-exp10 - 1) + digits
        whole = digits[: exp10 + 1].ljust(exp10 + 1, "0")
        frac = digits[exp10 + 1 :]
        return minus + whole + ("." + frac if frac else "")
    mantissa = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
    return f"{minus}{mantissa}e{'+' if exp10 >= 0 else '-'}{abs(exp10):02d}"


def bool_text(value):
    return "True" if value else "False"


def escape_xml(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def normalize_brand(text):
    text = text.strip()
    return "" if text.lower() in NO_BRAND_WORDS else text


def sanitize_file_stem(text):
    """The file stem of a name: bad characters become '_', ends trimmed, device names guarded, 80 bytes at most."""
    text = text.strip()
    if not text:
        return "item"
    out = []
    in_bad = False
    for ch in text:
        bad = ord(ch) < 32 or ord(ch) == 127 or ch in BAD_STEM_CHARS or ch in WHITE_SPACE
        if bad:
            if not in_bad:
                out.append("_")
            in_bad = True
        else:
            out.append(ch)
            in_bad = False
    stem = "".join(out).strip(" ._")
    while "__" in stem:
        stem = stem.replace("__", "_")
    stem = stem.strip(" ._")
    if not stem:
        return "item"
    if stem.upper() in RESERVED_NAMES:
        stem = "_" + stem
    raw = stem.encode("utf-8")
    if len(raw) > 80:
        stem = raw[:80].decode("utf-8", errors="replace").rstrip(" ._")
        if not stem:
            return "item"
    return stem


def name_fingerprint(text):
    return hashlib.sha256(text.strip().encode("utf-8")).hexdigest()[:8]


def food_file_name(food):
    """File name of a food saved while the display language is English (the default for a fresh install)."""
    return f"{sanitize_file_stem(localized_name(food, 'EN'))}_{food['Id'].strip()}.xml"


def menu_file_name(menu):
    return f"{sanitize_file_stem(menu['Name'])}_{name_fingerprint(menu['Name'])}.xml"


def localized_name(food, lang):
    order = [lang] + [c for c in ["EN", "FR", "SP", "IT", "DE", "ZH", "JA", "AR", "PT", "HI", "RU"] if c != lang]
    for code in order:
        name = food["Names"].get(code, "").strip()
        if name:
            return name
    return ""


def _text_elem(out, tag, text, depth):
    out.append(f"{'  ' * depth}<{tag}>{escape_xml(text)}</{tag}>\n")


def _line(out, tag, depth):
    out.append(f"{'  ' * depth}{tag}\n")


def write_food_element(out, food, depth):
    _line(out, "<Food>", depth)
    _text_elem(out, "Id", food["Id"].strip(), depth + 1)
    for lang in NAME_LANGS:
        _text_elem(out, f"Name.{lang}", food["Names"][lang], depth + 1)
    _text_elem(out, "Brand", normalize_brand(food["Brand"]), depth + 1)
    for field in NUMBER_FIELDS:
        _text_elem(out, field, float_text(food[field]), depth + 1)
    for field in FLAG_FIELDS:
        _text_elem(out, field, bool_text(food[field]), depth + 1)
    _text_elem(out, "DefaultQuantity", str(food["DefaultQuantity"]), depth + 1)
    _text_elem(out, "Notes", food["Notes"], depth + 1)
    codes = sorted(set(food["NationCodes"]))
    if codes:
        _line(out, "<Nations>", depth + 1)
        for code in codes:
            _text_elem(out, "NationCode", code, depth + 2)
        _line(out, "</Nations>", depth + 1)
    _line(out, "</Food>", depth)


def food_file_text(food):
    out = [FOOD_DECLARATION]
    write_food_element(out, food, 0)
    return "".join(out)


def menu_file_text(menu):
    """Menu layout: no declaration, name, date, the six meals in order, then the food snapshot."""
    out = []
    _line(out, "<Menu>", 0)
    _text_elem(out, "Name", menu["Name"], 1)
    year, month, day = menu["Date"]
    _text_elem(out, "Date", f"{day:02d}/{month:02d}/{year:04d}", 1)
    for meal in MEAL_TYPES:
        _line(out, f"<{meal}>", 1)
        for food_id, qty in menu["Meals"].get(meal, []):
            _line(out, "<Item>", 2)
            _text_elem(out, "FoodId", food_id, 3)
            _text_elem(out, "Quantity", str(qty), 3)
            _line(out, "</Item>", 2)
        _line(out, f"</{meal}>", 1)
    _line(out, "<Foods>", 1)
    for food in menu["Foods"]:
        write_food_element(out, food, 2)
    _line(out, "</Foods>", 1)
    _line(out, "</Menu>", 0)
    return "".join(out)


def _child_text(node, tag):
    child = node.find(tag)
    return (child.text or "").strip() if child is not None else None


def read_food_node(node):
    """A parsed Food element as a food record; raises ValueError on text the program would not read as written."""
    food = {"Id": _child_text(node, "Id") or "", "Names": {}}
    for lang in NAME_LANGS:
        food["Names"][lang] = _child_text(node, f"Name.{lang}") or ""
    food["Brand"] = _child_text(node, "Brand") or ""
    for field in NUMBER_FIELDS:
        food[field] = float(_child_text(node, field) or "nan")
    for field in FLAG_FIELDS:
        food[field] = (_child_text(node, field) or "").lower() == "true"
    food["DefaultQuantity"] = int(_child_text(node, "DefaultQuantity") or "x")
    food["Notes"] = _child_text(node, "Notes") or ""
    nations = node.find("Nations")
    food["NationCodes"] = [] if nations is None else [(c.text or "").strip() for c in nations.findall("NationCode")]
    return food


def parse_food_file(data):
    return read_food_node(ET.fromstring(data))


def parse_menu_file(data):
    root = ET.fromstring(data)
    day, month, year = (int(p) for p in (_child_text(root, "Date") or "").split("/"))
    menu = {"Name": _child_text(root, "Name") or "", "Date": (year, month, day), "Meals": {}, "Foods": []}
    for meal in MEAL_TYPES:
        node = root.find(meal)
        items = [] if node is None else node.findall("Item")
        menu["Meals"][meal] = [(_child_text(i, "FoodId") or "", int(_child_text(i, "Quantity") or "x")) for i in items]
    foods = root.find("Foods")
    if foods is not None:
        menu["Foods"] = [read_food_node(f) for f in foods.findall("Food")]
    return menu


def referenced_food_ids(menu):
    seen = []
    for meal in MEAL_TYPES:
        for food_id, _ in menu["Meals"].get(meal, []):
            food_id = food_id.strip()
            if food_id and food_id not in seen:
                seen.append(food_id)
    return seen
