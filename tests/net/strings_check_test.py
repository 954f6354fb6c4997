#!/usr/bin/env python3
"""Checks tools/check_strings.py on small fixtures, and the real catalogue."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(ROOT, "tools", "check_strings.py")


def run(client_files, catalog_text):
    with tempfile.TemporaryDirectory() as d:
        client = os.path.join(d, "client")
        os.mkdir(client)
        for name, text in client_files.items():
            with open(os.path.join(client, name), "w") as f:
                f.write(text)
        catalog = os.path.join(d, "strings.json")
        with open(catalog, "w") as f:
            f.write(catalog_text)
        p = subprocess.run([sys.executable, TOOL, "--client", client, "--catalog", catalog],
                           capture_output=True, text=True)
        return p.returncode, p.stderr


CATALOG = '{"locales":["en"],"strings":{"a.b":{"en":"A"},"p.one":{"en":"1"},"p.other":{"en":"n"}}}'


class CheckStringsTest(unittest.TestCase):
    def test_all_keys_present_passes(self):
        code, err = run({"ixo_a.cc": 'x = I18nString("a.b"); y = I18nPlural("p", 3);'}, CATALOG)
        self.assertEqual(code, 0, err)

    def test_missing_key_fails_and_names_file_and_key(self):
        code, err = run({"ixo_a.cc": '\nI18nFormat(\n  "missing.key", {});'}, CATALOG)
        self.assertEqual(code, 1)
        self.assertIn('ixo_a.cc:2: key "missing.key"', err)

    def test_plural_needs_both_forms(self):
        code, err = run({"ixo_a.h": 'I18nPlural("a", n);'}, CATALOG)
        self.assertEqual(code, 1)
        self.assertIn('"a.one"', err)
        self.assertIn('"a.other"', err)

    def test_keys_in_comments_are_ignored(self):
        code, err = run({"ixo_a.cc": '// I18nString("gone")\n/* I18nString("gone2") */'}, CATALOG)
        self.assertEqual(code, 0, err)

    def test_key_without_english_text_fails(self):
        code, err = run({"ixo_a.cc": 'I18nString("a.b");'},
                        '{"locales":["en"],"strings":{"a.b":{"de":"A"}}}')
        self.assertEqual(code, 1)
        self.assertIn("no English text", err)

    def test_broken_catalogue_fails(self):
        code, _ = run({}, "{not json")
        self.assertEqual(code, 1)

    def test_keys_that_reach_the_catalogue_by_other_ways_are_checked(self):
        # Each snippet hands "a.gone" (missing) to the catalogue without a
        # literal first argument; the "a" namespace is the catalogue's.
        cases = {
            "ternary": 'I18nString(on ? "a.b" : "a.gone");',
            "key parameter": ('void ShowToast(int tab, const char* text_key);\n'
                              'ShowToast(3, "a.gone");'),
            "variable": 'const char* key = "a.gone";\nI18nString(key);',
            "table": 'constexpr const char* kRangeKeys[] = {"a.b", "a.gone"};',
            "key function": 'const char* HintKey(int z) {\n  return z ? "a.b" : "a.gone";\n}',
            "row beside its group": ('Row rows[] = {{"x", "a.b.c"}, {"y", "a.b.gone"}};'),
        }
        catalog = '{"locales":["en"],"strings":{"a.b":{"en":"A"},"a.b.c":{"en":"C"}}}'
        for name, text in cases.items():
            with self.subTest(name):
                code, err = run({"ixo_a.cc": text}, catalog)
                self.assertEqual(code, 1, name)
                self.assertIn('gone"', err)

    def test_ids_and_other_dotted_literals_are_not_keys(self):
        text = ('IxoMenuItem MakeCatalogItem(const char* id, const char* labelKey);\n'
                'MakeCatalogItem("a.newTab", "a.b");\n'
                'Send("a.verb.list");\n'
                'const char* host = "a.example.test";\n'
                'const char* key = cond ? "p" : "a.b";\nI18nPlural(key, 2);\n')
        code, err = run({"ixo_a.cc": text}, CATALOG)
        self.assertEqual(code, 0, err)

    def test_product_catalogue_covers_the_client(self):
        p = subprocess.run([sys.executable, TOOL], capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stderr)


if __name__ == "__main__":
    unittest.main()
