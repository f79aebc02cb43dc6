-- The program's own store for batch processing, Lumetra.dat in the program folder. It ships
-- with the program and never goes into a package file. Lists sort text without regard to case.
PRAGMA foreign_keys = ON;

-- Processing packages: a named list of source and destination package files.
CREATE TABLE Pacotes (
  ID_Pacote INTEGER PRIMARY KEY AUTOINCREMENT,
  Descricao TEXT COLLATE NOCASE
);

-- The file pairs of a package, run in ascending Ordem, which is unique within the package. The
-- pairs of a deleted package go with it.
CREATE TABLE Pacotes_Arquivos (
  ID_Arquivo INTEGER PRIMARY KEY AUTOINCREMENT,
  ID_Pacote INTEGER NOT NULL REFERENCES Pacotes (ID_Pacote) ON DELETE CASCADE,
  Ordem INTEGER,
  Arquivo_Origem TEXT COLLATE NOCASE,
  Arquivo_Destino TEXT
);
CREATE UNIQUE INDEX Pacotes_Arquivos_Ordem ON Pacotes_Arquivos (ID_Pacote, Ordem);

-- Processings: an ordered list of packages. Row 1 holds the packages of a processing that is
-- not saved yet and is never listed.
CREATE TABLE Processamento (
  ID_Processamento INTEGER PRIMARY KEY AUTOINCREMENT,
  Descricao TEXT COLLATE NOCASE
);

-- The packages of a processing, run in ascending Ordem. A package that a processing names
-- cannot be deleted; the rows of a deleted processing go with it.
CREATE TABLE Processamento_Detalhe (
  ID_Processamento_Detalhe INTEGER PRIMARY KEY AUTOINCREMENT,
  ID_Processamento INTEGER NOT NULL REFERENCES Processamento (ID_Processamento) ON DELETE CASCADE,
  ID_Pacote INTEGER NOT NULL REFERENCES Pacotes (ID_Pacote),
  Ordem INTEGER
);
CREATE INDEX Processamento_Detalhe_ID_Processamento ON Processamento_Detalhe (ID_Processamento);
CREATE INDEX Processamento_Detalhe_ID_Pacote ON Processamento_Detalhe (ID_Pacote);

-- Reserved rows.
INSERT INTO Processamento (ID_Processamento, Descricao) VALUES (1, '');
