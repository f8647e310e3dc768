#!/usr/bin/env python3
"""Writes data/nations.json, the built-in nations catalogue, from Debian's iso-codes table.

The catalogue keeps the program's fixed order of entries (ORDER, by alpha-2 code) and the ISO 3166-1
English short names; the few names where iso-codes uses its own wording are corrected in FIXES.
Run by hand when the ISO table changes: python3 src/nations/make_nations_json.py
"""
import json
import os

SOURCE = "/usr/share/iso-codes/json/iso_3166-1.json"
ORDER = """AF AL DZ UM AD AO AI AQ AG SA AR AM AW AU AT AZ BS BH BD BB BE BZ BJ BM BT BY BO BA BW BR BN BG BF
BI KH CM CA CV BQ CZ TD CL CN CY VA CO KM CD CG KP KR CI CR HR CU CW DK DM EC EG SV AE ER EE ET FJ PH FI FR
GA GM GE GS DE GH JM JP GI DJ JO GR GD GL GP GU GT GG GN GQ GW GY GF HT HN IN ID IR IQ IE IS BV CX IM NF KY CC
CK FK FO HM MP MH PN SB TC VI VG AX IL IT JE KZ KE KG KI KW LA LS LV LB LR LY LI LT LU MK MG MW MY MV ML MT
MA MQ MR MU YT MX FM MD MC MN ME MS MZ MM NA NR NP NI NE NG NU NO NC NZ OM NL PK PW PA PG PY PE PF PL PT PR
QA HK MO GB CF DO RE RO RW RU EH KN LC MF VC BL PM WS AS SM SH SN RS SC SL SG SX SY SK SI SO ES LK US SS ZA
SD SR SJ SE CH SZ ST TJ TW TZ TF PS IO TH TL TG TK TO TT TN TR TM TV UA UG HU UY UZ VU VE VN WF YE ZM ZW""".split()
FIXES = {
    "CD": "Congo, Democratic Republic of the",
    "GB": "United Kingdom of Great Britain and Northern Ireland",
    "NL": "Netherlands, Kingdom of the",
    "US": "United States of America",
    "VA": "Holy See",
    "VG": "Virgin Islands (British)",
    "VI": "Virgin Islands (U.S.)",
}

def main():
    table = {e["alpha_2"]: e for e in json.load(open(SOURCE, encoding="utf-8"))["3166-1"]}
    assert len(ORDER) == 249 and len(set(ORDER)) == 249 and set(ORDER) == set(table)
    entries = []
    for a2 in ORDER:
        e = table[a2]
        name = FIXES.get(a2, e["name"])
        entries.append("  {\r\n    \"code\": %s,\r\n    \"alpha2\": %s,\r\n    \"name\": %s\r\n  }" % (
            json.dumps(e["numeric"]), json.dumps(a2), json.dumps(name, ensure_ascii=False)))
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "nations.json")
    with open(out, "w", encoding="utf-8", newline="") as f:
        f.write("[\r\n" + ",\r\n".join(entries) + "\r\n]\r\n")

main()
