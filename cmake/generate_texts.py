#!/usr/bin/env python3
"""Writes the header that names the program's texts, from the text table.

usage: generate_texts.py TEXTS.tsv HEADER

TEXTS.tsv holds one text a line: "number<TAB>name<TAB>Portuguese<TAB>English"; '#' lines are comments. The
header declares `enum class Texto`, one value a text, named by the name column and worth the text's number, so
that code names a text (modSistema::ObterTexto(Texto::Sair)) and a name the table lacks fails to compile. Any
fault of the table (a short line, a number that is no three-digit number, a name that is no identifier, a number
or a name given twice) stops the build and names the line. The header holds no text and is rewritten only when
it changes, so that an edit of the texts alone recompiles nothing.
"""

import re
import sys

NAME = re.compile(r'[A-Z][A-Za-z0-9]*\Z')


def read_table(path):
    """[(number, name)] in the file's order; raises ValueError naming the faulty line."""
    rows, numbers, names = [], {}, {}
    with open(path, encoding='utf-8') as f:
        for line_no, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            where = f'{path}:{line_no}'
            cols = line.split('\t')
            if len(cols) != 4:
                raise ValueError(f'{where}: {len(cols)} columns, expected number, name, Portuguese, English')
            number, name, portuguese, english = cols
            if not re.fullmatch(r'[0-9]{1,3}', number):
                raise ValueError(f'{where}: "{number}" is not a text number (0 to 999)')
            if not NAME.match(name):
                raise ValueError(f'{where}: "{name}" is not a name (a capital letter, then letters and digits)')
            if not portuguese or not english:
                raise ValueError(f'{where}: text {number} is empty in a language')
            if int(number) in numbers:
                raise ValueError(f'{where}: number {number} already on line {numbers[int(number)]}')
            if name in names:
                raise ValueError(f'{where}: name {name} already on line {names[name]}')
            numbers[int(number)] = line_no
            names[name] = line_no
            rows.append((int(number), name))
    return rows


def header(rows):
    lines = ['// Generated at build time from resources/texts.tsv by cmake/generate_texts.py; do not edit.',
             '#pragma once', '',
             '// The texts of the program by name; each value is the text\'s number in resources/texts.tsv.',
             'enum class Texto : int {']
    for number, name in rows:
        lines.append(f'    {name} = {number},')
    lines += ['};', '']
    return '\n'.join(lines)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        text = header(read_table(argv[1]))
    except (ValueError, UnicodeDecodeError) as e:
        print(f'error: {e}', file=sys.stderr)
        return 1
    try:
        with open(argv[2], encoding='utf-8') as f:
            if f.read() == text:
                return 0
    except FileNotFoundError:
        pass
    with open(argv[2], 'w', encoding='utf-8') as f:
        f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
