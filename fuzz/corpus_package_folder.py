#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_package_folder into fuzz/corpus/fuzz_package_folder/: unpacked packages, each
a repository made from resources/repository.sql (with pages of 512 bytes, to keep the seeds small) beside the
files of one hostile case. Each seed is named by the SHA-1 of its bytes, as libFuzzer names its inputs.

    python3 fuzz/corpus_package_folder.py

Record format (fuzz_package_folder.cpp): one byte of name length, the name, four bytes of data length
(little-endian), the data."""

import hashlib
import os
import sqlite3
import struct
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "fuzz", "corpus", "fuzz_package_folder")
CANARIO = b"/tmp/lumetra-fuzz-canario.ini"
CANARIO_RELATIVO = b"canario-relativo.ini"
JOURNAL_MAGIC = bytes.fromhex("d9d505f920a163d7")
PAINEL = ("INSERT INTO Paineis (Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras, Cor, "
          "Largura, Altura) VALUES ('Painel 1', '', 1, 0, 0, -1, '16777215', 15360, 11520);")


def repository(folder, name, sql=""):
    path = os.path.join(folder, name)
    db = sqlite3.connect(path, isolation_level=None)
    db.execute("PRAGMA page_size = 512")
    with open(os.path.join(ROOT, "resources", "repository.sql"), encoding="utf-8") as script:
        db.executescript(script.read())
    if sql:
        db.executescript(sql)
    db.close()
    with open(path, "rb") as f:
        return f.read()


def hot_journal(db, pages, super_journal):
    """The rollback journal a crash leaves beside db: no page records, db's former size in pages, and the
    name of the change's super-journal, which SQLite deletes once it has rolled the change back."""
    page_size = struct.unpack(">H", db[16:18])[0] or 65536
    head = JOURNAL_MAGIC + struct.pack(">IIIII", 0, 0, pages, 512, page_size)
    head += bytes(4096 - len(head))
    total = sum(b - 256 if b > 127 else b for b in super_journal) & 0xFFFFFFFF
    return (head + struct.pack(">I", 0x40000000 // page_size + 1) + super_journal
            + struct.pack(">II", len(super_journal), total) + JOURNAL_MAGIC)


def record(name, data):
    encoded = name.encode("utf-8")
    return bytes([len(encoded)]) + encoded + struct.pack("<I", len(data)) + data


def main():
    with tempfile.TemporaryDirectory() as work:
        template = repository(work, "modelo.dat")
        pages = struct.unpack(">I", template[28:32])[0]

        def variant(name, sql):
            return repository(work, name, sql)

        base = [("Repository.dat", template)]
        seeds = {
            "the template": base,
            "cubes and a picture": base + [("2.cub", b"cube"), ("logo.png", b"\x89PNG")],
            "no repository": [("1.cub", b"cube")],
            "hot journal, super-journal by full path": base + [("Repository.dat-journal", hot_journal(template, pages, CANARIO))],
            "hot journal, relative super-journal": base + [("Repository.dat-journal", hot_journal(template, pages, CANARIO_RELATIVO))],
            "hot journal of a 1 TiB file": base + [("Repository.dat-journal", hot_journal(template, (1 << 40) // 512, CANARIO))],
            "write-ahead log": base + [("Repository.dat-wal", b"wal")],
            "its index": base + [("Repository.dat-shm", b"shm")],
            "super-journal": base + [("Repository.dat-mj5A0B1C2D", b"Repository.dat-journal\x00")],
            "repository in another case": base + [("repository.dat", template)],
            "cube in another case": base + [("3.CUB", b"cube")],
            "a name longer than an edit box takes": [("Repository.dat", variant("nome.dat", "INSERT INTO Categorias (Nome) VALUES (printf('%40000s', 'x'));"))],
            "a text in a number column": [("Repository.dat", variant("texto.dat", PAINEL + "UPDATE Paineis SET Barra_Vertical = 'muito';"))],
            "a width of 2^63-1": [("Repository.dat", variant("largura.dat", PAINEL + "INSERT INTO Paineis_Objetos (ID_Painel, Nome, Largura) "
                                                                           "VALUES (1, 'lblTexto', 9223372036854775807);"))],
            "a colour that is no number": [("Repository.dat", variant("cor.dat", PAINEL + "UPDATE Paineis SET Cor = 'branco';"))],
            "a date beyond the calendar": [("Repository.dat", variant("data.dat", "INSERT INTO Variaveis (Nome, Atualizacao) VALUES ('Meta', 1e300);"))],
            "a view in place of a table": [("Repository.dat", variant("visao.dat", "DROP TABLE Configuracoes; CREATE VIEW Configuracoes AS "
                                                                     "SELECT 1 AS ID_Configuracao, '1.0.0' AS Versao_Arquivo;"))],
            "a trigger of its own": [("Repository.dat", variant("gatilho.dat", "CREATE TRIGGER Zerar AFTER UPDATE ON Configuracoes "
                                                                 "BEGIN DELETE FROM Paineis; END;"))],
        }
        os.makedirs(OUT, exist_ok=True)
        for files in seeds.values():
            data = b"".join(record(name, content) for name, content in files)
            with open(os.path.join(OUT, hashlib.sha1(data).hexdigest()), "wb") as f:
                f.write(data)
        print(f"{len(seeds)} seeds in {os.path.relpath(OUT, ROOT)}")


if __name__ == "__main__":
    main()
