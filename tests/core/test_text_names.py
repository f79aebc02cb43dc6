#!/usr/bin/env python3
"""The texts' names: the generator (cmake/generate_texts.py) on planted tables, each fault it must refuse naming
its line, and the program's sources, where code names the texts it shows instead of passing their numbers."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
GENERATOR = os.path.join(ROOT, 'cmake', 'generate_texts.py')

GOOD = '# number\tname\tPortuguese\tEnglish\n1\tSair\tSair\tExit\n7\tVersao\tVersão\tVersion\n'
CASES = [
    # name, table, expected exit status, text the error or the header must hold
    ('a good table', GOOD, 0, 'Versao = 7,'),
    ('comments and blank lines', '# a\n\n' + GOOD + '\n', 0, 'Sair = 1,'),
    ('the old three columns', GOOD + '8\tOutro\tOther\n', 1, ':4: 3 columns'),
    ('a name given twice', GOOD + '8\tSair\tSaia\tLeave\n', 1, ':4: name Sair already on line 2'),
    ('a number given twice', GOOD + '7\tOutraVersao\tVersão\tVersion\n', 1, ':4: number 7 already on line 3'),
    ('a name that is no identifier', GOOD + '8\tTela cheia\tTela cheia\tFull screen\n', 1, '"Tela cheia" is not a name'),
    ('a name in lower case', GOOD + '8\ttelaCheia\tTela cheia\tFull screen\n', 1, '"telaCheia" is not a name'),
    ('a number past three digits', GOOD + '1000\tMuito\tMuito\tMuch\n', 1, '"1000" is not a text number'),
    ('a text empty in a language', GOOD + '8\tVazio\tVazio\t\n', 1, 'text 8 is empty in a language'),
]


def generate(table):
    with tempfile.TemporaryDirectory() as tmp:
        source, header = os.path.join(tmp, 'texts.tsv'), os.path.join(tmp, 'Texto.h')
        with open(source, 'w', encoding='utf-8') as f:
            f.write(table)
        run = subprocess.run([sys.executable, GENERATOR, source, header], capture_output=True, text=True)
        text = ''
        if os.path.exists(header):
            with open(header, encoding='utf-8') as f:
                text = f.read()
        return run.returncode, run.stderr, text


class Generator(unittest.TestCase):
    def test_cases(self):
        for name, table, status, expected in CASES:
            with self.subTest(name):
                code, errors, header = generate(table)
                self.assertEqual(code, status, errors)
                self.assertIn(expected, header if status == 0 else errors)
                if status != 0:
                    self.assertEqual(header, '', 'a refused table leaves no header')

    def test_program_table(self):
        with open(os.path.join(ROOT, 'resources', 'texts.tsv'), encoding='utf-8') as f:
            code, errors, header = generate(f.read())
        self.assertEqual(code, 0, errors)
        self.assertIn('    Sair = 2,\n', header)


# A number straight in the call, or as an arm of a choice inside it: ObterTexto(12), ObterTexto(a ? 12 : b).
BARE = re.compile(r'\bObterTexto\(\s*[0-9]|\bObterTexto\([^;]*?[?:]\s*[0-9]+\s*[:)]')


class Sources(unittest.TestCase):
    def test_texts_are_named_in_the_program(self):
        found = []
        for root, dirs, names in os.walk(os.path.join(ROOT, 'src')):
            for name in names:
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding='utf-8') as f:
                    for number, line in enumerate(f, 1):
                        if BARE.search(line):
                            found.append(f'{os.path.relpath(path, ROOT)}:{number}: {line.strip()}')
        self.assertEqual(found, [], 'texts passed by number instead of by name (Texto::...)')


if __name__ == '__main__':
    unittest.main()
