#!/usr/bin/env python3
"""Writes data/templates/Foods and data/templates/Menus from the food tables and menus.json in this folder.

Usage: generate.py            rewrite the template files (stale .xml files are removed)
       generate.py --check    exit 1 when the files on disk differ from what the tables give
"""

import csv
import json
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(ROOT / "tests" / "templates"))
import corvane_files as cf  # noqa: E402

FOODS_DIR = ROOT / "data" / "templates" / "Foods"
MENUS_DIR = ROOT / "data" / "templates" / "Menus"

# Table columns holding the names, keyed by the language suffix of the Name.* element.
NAME_COLUMNS = {"IT": "it", "EN": "en", "FR": "fr", "DE": "de", "SP": "es", "ZH": "zh", "JA": "ja",
                "AR": "ar", "PT": "pt", "HI": "hi", "RU": "ru"}
NUMBER_COLUMNS = {"Kcal": "kcal", "TotalFat": "fat", "SaturatedFat": "sat", "Proteins": "protein",
                  "TotalCarbs": "carbs", "Sugars": "sugars", "Fibers": "fibre", "Salt": "salt"}
# diet column -> (Vegan, Vegetarian, VegetarianFish)
DIETS = {"vegan": (True, True, True), "vegetarian": (False, True, True),
         "pescatarian": (False, False, True), "none": (False, False, False)}


def load_foods():
    """All foods of the tables, in table order (files sorted by name, rows in file order)."""
    foods = []
    for path in sorted((HERE / "foods").glob("*.csv")):
        with open(path, newline="", encoding="utf-8") as f:
            for row in csv.DictReader(f):
                if row["diet"] not in DIETS:
                    raise ValueError(f"{path.name}: food {row['id']}: unknown diet {row['diet']!r}")
                vegan, vegetarian, fish = DIETS[row["diet"]]
                foods.append({
                    "Id": row["id"].strip(),
                    "Names": {lang: row[col].strip() for lang, col in NAME_COLUMNS.items()},
                    "Brand": "",
                    **{field: float(row[col]) for field, col in NUMBER_COLUMNS.items()},
                    "Validated": True,
                    "Vegan": vegan,
                    "Vegetarian": vegetarian,
                    "VegetarianFish": fish,
                    "DefaultQuantity": int(row["qty"]),
                    "Notes": row["notes"].strip(),
                    "NationCodes": sorted(set(row["nations"].split())),
                })
    return foods


def load_menus(foods):
    by_id = {f["Id"]: f for f in foods}
    menus = []
    for entry in json.loads((HERE / "menus.json").read_text(encoding="utf-8")):
        year, month, day = (int(p) for p in entry["date"].split("-"))
        meals = {meal: [(str(i), int(q)) for i, q in entry["meals"].get(meal, [])] for meal in cf.MEAL_TYPES}
        unknown = set(entry["meals"]) - set(cf.MEAL_TYPES)
        if unknown:
            raise ValueError(f"menu {entry['name']}: unknown meals {sorted(unknown)}")
        menu = {"Name": entry["name"], "Date": (year, month, day), "Meals": meals}
        # The snapshot holds each used food once, in the order of first use.
        menu["Foods"] = [by_id[i] for i in cf.referenced_food_ids(menu)]
        menus.append(menu)
    return menus


def build():
    """Maps (folder, file name) to the file's text for every template file."""
    foods = load_foods()
    files = {}
    for food in foods:
        key = (FOODS_DIR, cf.food_file_name(food))
        if key in files:
            raise ValueError(f"two foods give the file name {key[1]}")
        files[key] = cf.food_file_text(food)
    for menu in load_menus(foods):
        files[(MENUS_DIR, cf.menu_file_name(menu))] = cf.menu_file_text(menu)
    return files


def differences(files):
    """Names of files that are missing, stale or different on disk."""
    found = []
    for folder in (FOODS_DIR, MENUS_DIR):
        on_disk = {p.name for p in folder.glob("*.xml")} if folder.is_dir() else set()
        wanted = {name for (d, name) in files if d == folder}
        found += [f"{folder.name}/{n}: not in the tables" for n in sorted(on_disk - wanted)]
        found += [f"{folder.name}/{n}: missing" for n in sorted(wanted - on_disk)]
        for name in sorted(on_disk & wanted):
            if (folder / name).read_bytes() != files[(folder, name)].encode("utf-8"):
                found.append(f"{folder.name}/{name}: differs from the tables")
    return found


def main():
    files = build()
    if "--check" in sys.argv[1:]:
        diffs = differences(files)
        print("\n".join(diffs) or "template files match the tables")
        return 1 if diffs else 0
    for folder in (FOODS_DIR, MENUS_DIR):
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.glob("*.xml"):
            if (folder, old.name) not in files:
                old.unlink()
    for (folder, name), text in files.items():
        path = folder / name
        data = text.encode("utf-8")
        if not path.exists() or path.read_bytes() != data:
            path.write_bytes(data)
            path.chmod(0o644)
    print(f"{sum(1 for d, _ in files if d == FOODS_DIR)} foods, {sum(1 for d, _ in files if d == MENUS_DIR)} menus")
    return 0


if __name__ == "__main__":
    sys.exit(main())
