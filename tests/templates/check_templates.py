#!/usr/bin/env python3
"""Checks the shipped template foods and menus: layout, names, nutrition values, diet flags, nations, snapshots.

Runs without the C++ build. Prints one line per check and a closing "N passed, N failed"; exits 1 on a failure.
"""

import json
import pathlib
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(HERE))
import corvane_files as cf  # noqa: E402

FOODS_DIR = ROOT / "data" / "templates" / "Foods"
MENUS_DIR = ROOT / "data" / "templates" / "Menus"
ISO_3166 = pathlib.Path("/usr/share/iso-codes/json/iso_3166-1.json")
GENERATOR = ROOT / "tools" / "templates" / "generate.py"

MIN_FOODS = 150
MIN_MENUS = 5
# Energy: Atwater factors, 4 kcal/g protein and carbohydrate, 9 kcal/g fat, 7 kcal/g alcohol (taken from a note
# "Alcohol N g per 100 g"). Carbohydrate includes fibre, which yields 0 to 4 kcal/g depending on the table's
# method, so the expected energy is a range: fibre counted at 0 up to fibre counted at 4 kcal/g. A food passes
# when its energy lies within that range widened by 10 % of its upper end, or by 10 kcal for foods that low.
ENERGY_TOLERANCE_SHARE = 0.10
ENERGY_TOLERANCE_MIN_KCAL = 10.0
ALCOHOL_NOTE = re.compile(r"Alcohol (\d+(?:\.\d+)?) g per 100 g")

# Each non-Latin name must be written in its own script; Latin-script names must hold none of these.
SCRIPTS = {
    "ZH": re.compile(r"[\u4e00-\u9fff]"),
    "JA": re.compile(r"[\u3040-\u30ff\u4e00-\u9fff]"),
    "AR": re.compile(r"[\u0600-\u06ff]"),
    "HI": re.compile(r"[\u0900-\u097f]"),
    "RU": re.compile(r"[\u0400-\u04ff]"),
}
FOREIGN_TO_LATIN = re.compile(r"[\u0400-\u04ff\u0600-\u06ff\u0900-\u097f\u3040-\u30ff\u4e00-\u9fff]")


def energy_range(food):
    alcohol = sum(float(m) for m in ALCOHOL_NOTE.findall(food["Notes"]))
    p, c, f, fib = food["Proteins"], food["TotalCarbs"], food["TotalFat"], food["Fibers"]
    high = 4 * p + 4 * c + 9 * f + 7 * alcohol
    low = high - 4 * fib
    tolerance = max(ENERGY_TOLERANCE_MIN_KCAL, ENERGY_TOLERANCE_SHARE * high)
    return low - tolerance, high + tolerance


def label(food):
    return f"{food['Id']} {food['Names'].get('EN', '')}"


# --- checks over the food catalogue; each returns a list of problems ---

def check_energy(foods):
    problems = []
    for food in foods:
        low, high = energy_range(food)
        if not low <= food["Kcal"] <= high:
            problems.append(f"{label(food)}: {food['Kcal']:g} kcal, macronutrients give {low:.0f} to {high:.0f}")
    return problems


def check_value_bounds(foods):
    problems = []
    for food in foods:
        values = {field: food[field] for field in cf.NUMBER_FIELDS}
        negative = [k for k, v in values.items() if not v >= 0]
        if negative:
            problems.append(f"{label(food)}: negative or missing {', '.join(negative)}")
        if food["Sugars"] > food["TotalCarbs"]:
            problems.append(f"{label(food)}: sugars {food['Sugars']:g} exceed carbohydrates {food['TotalCarbs']:g}")
        if food["Fibers"] > food["TotalCarbs"]:
            problems.append(f"{label(food)}: fibre {food['Fibers']:g} exceeds carbohydrates {food['TotalCarbs']:g}")
        if food["SaturatedFat"] > food["TotalFat"]:
            problems.append(f"{label(food)}: saturated fat {food['SaturatedFat']:g} exceeds fat {food['TotalFat']:g}")
        mass = food["Proteins"] + food["TotalCarbs"] + food["TotalFat"] + food["Salt"]
        if mass > 100.5:
            problems.append(f"{label(food)}: {mass:g} g of nutrients in 100 g")
    return problems


def check_diet_flags(foods):
    problems = []
    for food in foods:
        if food["Vegan"] and not food["Vegetarian"]:
            problems.append(f"{label(food)}: vegan but not vegetarian")
        if food["Vegetarian"] and not food["VegetarianFish"]:
            problems.append(f"{label(food)}: vegetarian but not suitable for a vegetarian diet with fish")
    return problems


def check_names(foods):
    problems = []
    for food in foods:
        for lang in cf.NAME_LANGS:
            name = food["Names"][lang]
            if not name or name != name.strip():
                problems.append(f"{label(food)}: Name.{lang} {name!r} is empty or has blanks around it")
            elif lang in SCRIPTS and not SCRIPTS[lang].search(name):
                problems.append(f"{label(food)}: Name.{lang} {name!r} is not in the language's script")
            elif lang not in SCRIPTS and FOREIGN_TO_LATIN.search(name):
                problems.append(f"{label(food)}: Name.{lang} {name!r} holds characters of another script")
    for lang in cf.NAME_LANGS:
        seen = {}
        for food in foods:
            key = food["Names"][lang].casefold()
            if key in seen:
                problems.append(f"Name.{lang} {food['Names'][lang]!r} is used by {seen[key]} and {food['Id']}")
            seen[key] = food["Id"]
    return problems


def check_generic_fields(foods):
    problems = []
    for food in foods:
        if food["Brand"]:
            problems.append(f"{label(food)}: generic food with brand {food['Brand']!r}")
        if not 1 <= food["DefaultQuantity"] <= 1000:
            problems.append(f"{label(food)}: default quantity {food['DefaultQuantity']} g")
        if not food["Validated"]:
            problems.append(f"{label(food)}: not marked validated")
    return problems


def check_ids(foods):
    problems = []
    seen = set()
    for food in foods:
        if not re.fullmatch(r"[0-9]+", food["Id"]):
            problems.append(f"{label(food)}: id is not decimal digits")
        if food["Id"] in seen:
            problems.append(f"id {food['Id']} is used twice")
        seen.add(food["Id"])
    return problems


def check_nations(foods, known_codes):
    problems = []
    for food in foods:
        codes = food["NationCodes"]
        if codes != sorted(set(codes)):
            problems.append(f"{label(food)}: nation codes {codes} not unique and ascending")
        for code in codes:
            if not re.fullmatch(r"[0-9]{3}", code) or code not in known_codes:
                problems.append(f"{label(food)}: {code!r} is not an ISO 3166-1 numeric code")
    return problems


# --- checks over the menus ---

def check_menu_snapshots(menus):
    problems = []
    for path, menu in menus:
        snapshot_ids = [f["Id"] for f in menu["Foods"]]
        used = cf.referenced_food_ids(menu)
        for meal in cf.MEAL_TYPES:
            for food_id, qty in menu["Meals"][meal]:
                if food_id not in snapshot_ids:
                    problems.append(f"{path.name}: {meal} names food {food_id!r}, which its snapshot lacks")
                if not 1 <= qty <= 2000:
                    problems.append(f"{path.name}: {meal} has {qty} g of food {food_id}")
        if len(snapshot_ids) != len(set(snapshot_ids)):
            problems.append(f"{path.name}: a food appears twice in the snapshot")
        if snapshot_ids != used:
            problems.append(f"{path.name}: snapshot {snapshot_ids} is not the used foods in order of use {used}")
        if not any(menu["Meals"][meal] for meal in cf.MEAL_TYPES):
            problems.append(f"{path.name}: no meal has a food")
    return problems


def check_snapshots_match_catalogue(menus, foods):
    by_id = {f["Id"]: f for f in foods}
    problems = []
    for path, menu in menus:
        for food in menu["Foods"]:
            if food["Id"] not in by_id:
                problems.append(f"{path.name}: snapshot food {label(food)} is not a template food")
            elif food != by_id[food["Id"]]:
                problems.append(f"{path.name}: snapshot of {label(food)} differs from the template food")
    return problems


def check_menu_diets(menus):
    """A menu named after a diet uses only foods that carry that diet's flag."""
    rules = [("vegan", "Vegan"), ("vegetarian", "Vegetarian")]
    problems = []
    for path, menu in menus:
        for word, flag in rules:
            if word in menu["Name"].lower():
                for food in menu["Foods"]:
                    if not food[flag]:
                        problems.append(f"{path.name}: {label(food)} is not {word}")
    return problems


# --- the run ---

class Runner:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def run(self, name, problems):
        if problems:
            self.failed += 1
            print(f"FAIL {name}")
            for p in problems[:40]:
                print(f"     {p}")
            if len(problems) > 40:
                print(f"     ... and {len(problems) - 40} more")
        else:
            self.passed += 1
            print(f"ok   {name}")


def self_test_helpers():
    """The file-name and number rules against known examples, so the checks below test against the right rule."""
    cases = [
        (cf.sanitize_file_stem("   "), "item"), (cf.sanitize_file_stem("CON"), "_CON"),
        (cf.sanitize_file_stem("Salt & pepper: a/b"), "Salt_&_pepper_a_b"),
        (cf.sanitize_file_stem(".hidden."), "hidden"), (cf.sanitize_file_stem("a _ b"), "a_b"),
        (cf.sanitize_file_stem("???"), "item"), (cf.sanitize_file_stem("lpt9"), "_lpt9"),
        (cf.sanitize_file_stem("a\u3000b\u00a0c"), "a_b_c"), (cf.sanitize_file_stem("x" * 79 + ". y"), "x" * 79),
        (cf.name_fingerprint("abc"), "ba7816bf"), (cf.name_fingerprint("  abc "), "ba7816bf"),
        (cf.float_text(1000000.0), "1e+06"), (cf.float_text(0.00001), "1e-05"), (cf.float_text(12.5), "12.5"),
        (cf.float_text(0.0), "0"), (cf.float_text(100.0), "100"), (cf.float_text(0.0001), "0.0001"),
        (cf.float_text(123456.0), "123456"), (cf.float_text(0.1 + 0.2), "0.30000000000000004"),
        (cf.escape_xml("a & <b>"), "a &amp; &lt;b&gt;"),
    ]
    return [f"got {got!r}, want {want!r}" for got, want in cases if got != want]


def self_test_checks():
    """The nutrition and diet checks flag a faulty food and pass a sound one."""
    def food(**over):
        base = {"Id": "1", "Names": {lang: "x" for lang in cf.NAME_LANGS}, "Brand": "", "Kcal": 100.0,
                "TotalFat": 0.0, "SaturatedFat": 0.0, "Proteins": 0.0, "TotalCarbs": 25.0, "Sugars": 5.0,
                "Fibers": 0.0, "Salt": 0.0, "Validated": True, "Vegan": False, "Vegetarian": False,
                "VegetarianFish": False, "DefaultQuantity": 100, "Notes": "", "NationCodes": []}
        base.update(over)
        return base
    cases = [
        (check_energy, food(), 0),
        (check_energy, food(Kcal=150.0), 1),
        (check_energy, food(Kcal=70.0, Fibers=8.0), 0),  # fibre explains a lower energy
        (check_energy, food(Kcal=170.0, TotalCarbs=0.0, Sugars=0.0, Notes="Alcohol 24 g per 100 g"), 0),
        (check_energy, food(Kcal=170.0, TotalCarbs=0.0, Sugars=0.0), 1),
        (check_value_bounds, food(Sugars=30.0), 1),
        (check_value_bounds, food(TotalFat=1.0, SaturatedFat=2.0, Kcal=109.0), 1),
        (check_value_bounds, food(Salt=-1.0), 1),
        (check_diet_flags, food(Vegan=True, Vegetarian=True, VegetarianFish=True), 0),
        (check_diet_flags, food(Vegan=True), 1),
        (check_diet_flags, food(Vegetarian=True), 1),
        (check_diet_flags, food(VegetarianFish=True), 0),
    ]
    problems = []
    for check, fixture, want in cases:
        got = len(check([fixture]))
        if got != want:
            problems.append(f"{check.__name__} on {fixture['Kcal']} kcal fixture: {got} problems, want {want}")
    return problems


def load_files(folder, parse):
    """Parses every .xml file of a folder; returns (parsed pairs, problems)."""
    parsed, problems = [], []
    paths = sorted(folder.glob("*.xml")) if folder.is_dir() else []
    if not paths:
        problems.append(f"{folder} holds no .xml file")
    for path in paths:
        data = path.read_bytes()
        try:
            data.decode("utf-8")
            parsed.append((path, parse(data)))
        except (UnicodeDecodeError, ET.ParseError, ValueError) as err:
            problems.append(f"{path.name}: {err}")
    return parsed, problems


def main():
    r = Runner()
    r.run("file-name and number helpers follow the program's rules", self_test_helpers())
    r.run("nutrition and diet checks catch faulty foods", self_test_checks())

    food_files, problems = load_files(FOODS_DIR, cf.parse_food_file)
    r.run("every food file parses", problems)
    menu_files, problems = load_files(MENUS_DIR, cf.parse_menu_file)
    r.run("every menu file parses", problems)
    foods = [food for _, food in food_files]

    r.run(f"at least {MIN_FOODS} foods and {MIN_MENUS} menus",
          [f"{len(foods)} foods and {len(menu_files)} menus"] if len(foods) < MIN_FOODS or len(menu_files) < MIN_MENUS
          else [])
    layout = [f"Foods/{p.name}: bytes differ from the food file layout" for p, f in food_files
              if p.read_bytes() != cf.food_file_text(f).encode("utf-8")]
    layout += [f"Menus/{p.name}: bytes differ from the menu file layout" for p, m in menu_files
               if p.read_bytes() != cf.menu_file_text(m).encode("utf-8")]
    r.run("files are written exactly as the program writes them", layout)
    r.run("food ids are unique decimal digits", check_ids(foods))
    r.run("food file names are the English name's stem and the id",
          [f"{p.name}: want {cf.food_file_name(f)}" for p, f in food_files if p.name != cf.food_file_name(f)])
    r.run("menu file names are the name's stem and fingerprint",
          [f"{p.name}: want {cf.menu_file_name(m)}" for p, m in menu_files if p.name != cf.menu_file_name(m)])
    r.run("every food has eleven distinct names in their own scripts", check_names(foods))
    r.run("energy agrees with protein, carbohydrate, fat and alcohol", check_energy(foods))
    r.run("sugars and fibre within carbohydrates, saturated within fat", check_value_bounds(foods))
    r.run("diet flags are consistent", check_diet_flags(foods))
    r.run("generic foods have no brand and a usual portion", check_generic_fields(foods))
    if ISO_3166.is_file():
        known = {e["numeric"] for e in json.loads(ISO_3166.read_text(encoding="utf-8"))["3166-1"]}
        r.run("nation codes are ISO 3166-1 numeric codes", check_nations(foods, known))
    else:
        r.run("nation codes are ISO 3166-1 numeric codes", [f"{ISO_3166} is missing (package iso-codes)"])
    r.run("menu lines name foods of the menu's snapshot", check_menu_snapshots(menu_files))
    r.run("menu snapshots equal the template foods", check_snapshots_match_catalogue(menu_files, foods))
    r.run("diet menus use only foods of that diet", check_menu_diets(menu_files))
    if GENERATOR.is_file():
        out = subprocess.run([sys.executable, str(GENERATOR), "--check"], capture_output=True, text=True)
        r.run("template files match the data tables",
              [] if out.returncode == 0 else (out.stdout + out.stderr).strip().splitlines())

    print(f"{r.passed} passed, {r.failed} failed")
    return 1 if r.failed else 0


if __name__ == "__main__":
    sys.exit(main())
