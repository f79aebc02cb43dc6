-- Template of the repository of a new package (Repository.dat in the program folder).
-- Name columns use NOCASE: the program replaces that collation on its connections with a
-- Unicode one, so "ÁREA" equals "área"; the sqlite3 shell's ASCII NOCASE still reads the file.
-- Keys are AUTOINCREMENT: numbers of deleted rows are never given out again.
-- Schema version: no user_version (0) is version 1; a change of this schema sets PRAGMA user_version to
-- the next version and adds the step from the one before (src/repository/AtualizacaoEsquema.cpp).
PRAGMA journal_mode = DELETE;
PRAGMA foreign_keys = ON;
BEGIN;

CREATE TABLE Categorias (
  ID_Categoria INTEGER PRIMARY KEY AUTOINCREMENT,
  Nome TEXT COLLATE NOCASE
);

CREATE TABLE Configuracoes (
  ID_Configuracao INTEGER PRIMARY KEY AUTOINCREMENT,
  Versao_Arquivo TEXT
);

-- A business area that still holds dashboards cannot be deleted.
CREATE TABLE Paineis (
  ID_Painel INTEGER PRIMARY KEY AUTOINCREMENT,
  Nome TEXT COLLATE NOCASE,
  Descricao TEXT,
  ID_Categoria INTEGER REFERENCES Categorias (ID_Categoria) ON DELETE RESTRICT,
  Barra_Horizontal INTEGER,
  Barra_Vertical INTEGER,
  Exibir_Barras BOOLEAN,
  Cor TEXT,
  Largura INTEGER,
  Altura INTEGER
);
CREATE INDEX Paineis_ID_Categoria ON Paineis (ID_Categoria);

CREATE TABLE Marcadores (
  ID_Marcador INTEGER PRIMARY KEY AUTOINCREMENT,
  Nome TEXT COLLATE NOCASE,
  Medida TEXT,
  Valor_Vermelho TEXT,
  Valor_Verde TEXT,
  Cor_Ruim INTEGER,
  Cor_Regular INTEGER,
  Cor_Bom INTEGER
);

CREATE TABLE Metas (
  ID_Meta INTEGER PRIMARY KEY AUTOINCREMENT,
  Nome TEXT COLLATE NOCASE,
  Valor TEXT,
  Cor INTEGER,
  Espessura INTEGER,
  Estilo INTEGER,
  Eixo TEXT
);

CREATE TABLE Fonte_Dados (
  ID_Fonte_Dados INTEGER PRIMARY KEY AUTOINCREMENT,
  Nome TEXT COLLATE NOCASE,
  Descricao TEXT,
  Fonte_Dados_Origem INTEGER,
  Texto_Conexao TEXT,
  Instrucao_SQL TEXT,
  Importar_Dados BOOLEAN,
  Atualizacao DATETIME,
  Ativo BOOLEAN
);

-- ID_Fonte_Dados may name a source that no longer exists, and ID_Painel_Objeto_Base holds 0 on
-- every object that is not a chart: neither carries a foreign key.
CREATE TABLE Paineis_Objetos (
  ID_Painel_Objeto INTEGER PRIMARY KEY AUTOINCREMENT,
  ID_Painel INTEGER REFERENCES Paineis (ID_Painel) ON DELETE CASCADE,
  Nome TEXT,
  Posicao_X INTEGER,
  Posicao_Y INTEGER,
  Largura INTEGER,
  Altura INTEGER,
  ID_Fonte_Dados INTEGER,
  Texto TEXT,
  ID_Painel_Ligacao TEXT,
  Nome_Imagem TEXT,
  Aplicar_Filtros BOOLEAN,
  Ignorar_Filtros_Externos BOOLEAN,
  Ocultar_Totais BOOLEAN,
  ID_Marcador INTEGER REFERENCES Marcadores (ID_Marcador),
  ID_Meta INTEGER REFERENCES Metas (ID_Meta),
  ID_Painel_Objeto_Base INTEGER,
  Visivel BOOLEAN,
  Fonte TEXT,
  Fonte_Tamanho INTEGER,
  Fonte_Negrito BOOLEAN,
  Fonte_Italico BOOLEAN,
  Fonte_Sublinhado BOOLEAN,
  Cor TEXT,
  Tipo_Grafico INTEGER,
  Paleta_Grafico INTEGER,
  Gradiente BOOLEAN,
  Exibir_Grade BOOLEAN,
  Exibir_Valores BOOLEAN,
  Exibir_Linhas_X BOOLEAN,
  Etiqueta_Horizontal BOOLEAN,
  Exibir_Linhas_Y BOOLEAN,
  TopMaximo INTEGER,
  Alinhamento INTEGER,
  BackColor TEXT,
  CubeBackColor TEXT,
  FieldsBackColor TEXT,
  HeadingsBackColor TEXT,
  GridColor TEXT,
  TotalsBackColor TEXT,
  FilteredFieldBackColor TEXT,
  FieldsForeColor TEXT,
  HeadingsForeColor TEXT,
  FilteredFieldForeColor TEXT,
  Interacao BOOLEAN,
  Visao_3D BOOLEAN,
  Borda BOOLEAN,
  Legenda BOOLEAN
);
CREATE INDEX Paineis_Objetos_ID_Painel ON Paineis_Objetos (ID_Painel);
CREATE INDEX Paineis_Objetos_ID_Marcador ON Paineis_Objetos (ID_Marcador);
CREATE INDEX Paineis_Objetos_ID_Meta ON Paineis_Objetos (ID_Meta);
CREATE INDEX Paineis_Objetos_Base ON Paineis_Objetos (ID_Painel_Objeto_Base);

CREATE TABLE Fonte_Dados_Campos (
  ID_Fonte_Dados_Campo INTEGER PRIMARY KEY AUTOINCREMENT,
  ID_Fonte_Dados INTEGER REFERENCES Fonte_Dados (ID_Fonte_Dados) ON DELETE CASCADE,
  Nome TEXT,
  Posicao TEXT,
  Ordem INTEGER,
  Caption TEXT,
  VarName TEXT COLLATE NOCASE UNIQUE,
  Name_Formula TEXT,
  AggregateFunc INTEGER,
  NumberFormat TEXT,
  DataType INTEGER,
  GroupFooterCaption TEXT,
  DisplayAs INTEGER,
  RankStyle INTEGER,
  RankOn INTEGER,
  SortType INTEGER,
  Calculado BOOLEAN,
  GroupFooterType INTEGER,
  AgregarPor TEXT,
  GroupFooterExpression TEXT
);
CREATE INDEX Fonte_Dados_Campos_ID_Fonte_Dados ON Fonte_Dados_Campos (ID_Fonte_Dados);

-- ID_Fonte_Dados_Campo may outlive the field it names: no foreign key.
CREATE TABLE Paineis_Objetos_Config (
  ID_Painel_Objeto_Config INTEGER PRIMARY KEY AUTOINCREMENT,
  ID_Fonte_Dados_Campo INTEGER,
  ID_Painel_Objeto INTEGER REFERENCES Paineis_Objetos (ID_Painel_Objeto) ON DELETE CASCADE,
  Posicao TEXT,
  Ordem INTEGER,
  Visivel BOOLEAN,
  Ordenacao TEXT
);
CREATE INDEX Paineis_Objetos_Config_ID_Painel_Objeto ON Paineis_Objetos_Config (ID_Painel_Objeto);

CREATE TABLE Itens_Selecionados (
  ID_Item_Selecionado INTEGER PRIMARY KEY AUTOINCREMENT,
  ID_Painel_Objeto INTEGER REFERENCES Paineis_Objetos (ID_Painel_Objeto) ON DELETE CASCADE,
  Caption TEXT,
  Texto_Item TEXT,
  Selecionado BOOLEAN
);
CREATE INDEX Itens_Selecionados_ID_Painel_Objeto ON Itens_Selecionados (ID_Painel_Objeto, Caption);

CREATE TABLE Carga_Variaveis (
  ID_Carga_Variavel INTEGER PRIMARY KEY AUTOINCREMENT,
  Descricao TEXT,
  Texto_Conexao TEXT,
  Ativo BOOLEAN
);

-- Statements are added to a new load before the load has its key, so no foreign key; the
-- statements of a deleted load go with it.
CREATE TABLE Carga_Variaveis_Detalhe (
  ID_Carga_Variavel_Detalhe INTEGER PRIMARY KEY AUTOINCREMENT,
  ID_Carga_Variavel INTEGER,
  Instrucao_SQL TEXT
);
CREATE INDEX Carga_Variaveis_Detalhe_ID_Carga_Variavel ON Carga_Variaveis_Detalhe (ID_Carga_Variavel);
CREATE TRIGGER Carga_Variaveis_Excluir AFTER DELETE ON Carga_Variaveis
BEGIN
  DELETE FROM Carga_Variaveis_Detalhe WHERE ID_Carga_Variavel = OLD.ID_Carga_Variavel;
END;

-- Variable names are unique without regard to case.
CREATE TABLE Variaveis (
  ID_Variavel INTEGER PRIMARY KEY AUTOINCREMENT,
  Nome TEXT COLLATE NOCASE UNIQUE,
  Valor TEXT,
  Ind_Gerado BOOLEAN,
  Atualizacao DATETIME
);

-- Reserved rows.
INSERT INTO Categorias (ID_Categoria, Nome) VALUES (1, 'Área de negócio 1');
INSERT INTO Fonte_Dados (ID_Fonte_Dados, Nome, Descricao, Fonte_Dados_Origem, Texto_Conexao, Instrucao_SQL,
                         Importar_Dados, Atualizacao, Ativo)
  VALUES (1, '', '', 0, '', '', 0, '1899-12-30 00:00:00', 0);
INSERT INTO Marcadores (ID_Marcador, Nome, Medida, Valor_Vermelho, Valor_Verde, Cor_Ruim, Cor_Regular, Cor_Bom)
  VALUES (1, '', '', '', '', 0, 0, 0);
INSERT INTO Metas (ID_Meta, Nome, Valor, Cor, Espessura, Estilo, Eixo) VALUES (1, '', '', 0, 1, 1, 'Y');
INSERT INTO Configuracoes (ID_Configuracao, Versao_Arquivo) VALUES (1, '1.0.0');

COMMIT;
