#include "demo/DemoPackage.h"

#include "core/modSistema.h"
#include "datasources/LayoutCampos.h"
#include "datasources/clsBlowfish.h"
#include "datasources/modCubo.h"
#include "datasources/modTextoConexao.h"
#include "demo/DemoServices.h"
#include "pivot/PivotCube.h"
#include "platform/RuntimeError.h"
#include "platform/ado/Recordset.h"
#include "refresh/Variaveis.h"
#include "repository/ArquivoPacote.h"
#include "repository/clsCarga_Variaveis.h"
#include "repository/clsCarga_Variaveis_Detalhe.h"
#include "repository/clsCategorias.h"
#include "repository/clsFonte_Dados.h"
#include "repository/clsFonte_Dados_Campos.h"
#include "repository/clsMarcadores.h"
#include "repository/clsPaineis.h"
#include "repository/clsPaineis_Objetos.h"
#include "repository/modADO.h"
#include "sources/Connection.h"
#include "views/FilterPropagation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString Origem = QStringLiteral("DemoPackage");

// The clock of every build: the stamps of the cube builds and of the variables.
const QDateTime Relogio(QDate(2026, 1, 1), QTime(0, 0));

// Colours as the program keeps them: red in the lowest byte.
constexpr qint32 rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }
constexpr qint32 Branco = rgb(255, 255, 255);
constexpr qint32 Faixa = rgb(16, 94, 145);
constexpr qint32 Tinta = rgb(64, 64, 64);
constexpr qint32 TintaSuave = rgb(110, 110, 110);
// The marker editor's own colours for bad, regular and good values.
constexpr qint32 Ruim = 0x2B30C4;
constexpr qint32 Regular = 0x5EDAFA;
constexpr qint32 Bom = 0x71B33C;

QString cor(qint32 c) { return QString::number(c); }

// Geometry is given in pixels of the 96-dpi screen the dashboards are designed for (1280 by 800,
// the tree beside them) and stored in twips.
constexpr int TwipsPorPixel = 15;
struct Lugar {
    int x, y, largura, altura;
};

[[noreturn]] void falhar(const QString& motivo)
{
    throw platform::RuntimeError(platform::RuntimeError::PathFileAccessError, motivo, Origem);
}

// A write of the program's code said no: its reason was shown through the services.
void exigir(bool feito, const QString& passo, const DemoServices& servicos)
{
    if (feito && !servicos.EncerramentoPedido())
        return;
    const QString motivo = servicos.Mensagens().isEmpty() ? QString() : QStringLiteral(": ") + servicos.Mensagens().last();
    falhar(passo + QStringLiteral(" failed") + motivo);
}

// ---- the data sources

struct CampoFonte {
    const char* coluna;
    QString posicao;
    const char* legenda;
    const char* formato;  // data fields only
};

struct Fonte {
    const char* nome;
    const char* descricao;
    const char* instrucao;
    QList<CampoFonte> campos;
};

// Ids 2, 3 and 4 in this order (row 1 is the reserved source of fields being defined). Fields that
// two sources share have the same column name, so that a filter carries from one view to another.
QList<Fonte> fontes()
{
    using L = LayoutCampos;
    return {
        {"Vendas por país, ano e gênero",
         "Cada linha de fatura: país do cliente, ano da fatura e gênero da faixa vendida, com o valor (preço "
         "unitário vezes quantidade) e a quantidade.",
         "SELECT c.Country AS Pais, CAST(strftime('%Y', i.InvoiceDate) AS INTEGER) AS Ano, g.Name AS Genero, "
         "l.UnitPrice * l.Quantity AS Valor, l.Quantity AS Quantidade "
         "FROM InvoiceLine l "
         "JOIN Invoice i ON i.InvoiceId = l.InvoiceId "
         "JOIN Customer c ON c.CustomerId = i.CustomerId "
         "JOIN Track t ON t.TrackId = l.TrackId "
         "JOIN Genre g ON g.GenreId = t.GenreId",
         {{"Pais", L::Linhas, "País", nullptr},
          {"Ano", L::Colunas, "Ano", nullptr},
          {"Genero", L::Filtros, "Gênero", nullptr},
          {"Valor", L::Dados, "Valor vendido", "#,##0.00"},
          {"Quantidade", L::Dados, "Quantidade", "#,##0"}}},
        {"Faturas por vendedor",
         "Cada fatura com o vendedor que atende o cliente, o país do cliente, o ano e o total faturado.",
         "SELECT e.FirstName || ' ' || e.LastName AS Vendedor, c.Country AS Pais, "
         "CAST(strftime('%Y', i.InvoiceDate) AS INTEGER) AS Ano, i.Total AS Total "
         "FROM Invoice i "
         "JOIN Customer c ON c.CustomerId = i.CustomerId "
         "JOIN Employee e ON e.EmployeeId = c.SupportRepId",
         {{"Vendedor", L::Linhas, "Vendedor", nullptr},
          {"Ano", L::Colunas, "Ano", nullptr},
          {"Pais", L::Filtros, "País", nullptr},
          {"Total", L::Dados, "Total faturado", "#,##0.00"}}},
        {"Catálogo de faixas",
         "Cada faixa do catálogo com o artista, o gênero e o tipo de mídia, a duração em minutos e a contagem de faixas.",
         "SELECT ar.Name AS Artista, g.Name AS Genero, m.Name AS Midia, t.Milliseconds / 60000.0 AS Minutos, "
         "1 AS Faixas "
         "FROM Track t "
         "JOIN Album al ON al.AlbumId = t.AlbumId "
         "JOIN Artist ar ON ar.ArtistId = al.ArtistId "
         "JOIN Genre g ON g.GenreId = t.GenreId "
         "JOIN MediaType m ON m.MediaTypeId = t.MediaTypeId",
         {{"Genero", L::Linhas, "Gênero", nullptr},
          {"Midia", L::Colunas, "Mídia", nullptr},
          {"Artista", L::Filtros, "Artista", nullptr},
          {"Faixas", L::Dados, "Faixas", "#,##0"},
          {"Minutos", L::Dados, "Minutos", "#,##0"}}},
        // A field with thousands of items, for the filter lists at their scale: one item per track. 199 names
        // are shared by 445 tracks (five are "The Trooper"), so a shared name is followed by the album, and
        // by the track's place among those of its name on the album where an album repeats the name.
        // Items are told apart without regard to case, as the filters do.
        {"Faixas e vendas",
         "Cada faixa do catálogo com o álbum, o artista e o gênero, a duração em minutos e o valor vendido dela; "
         "um nome que mais de uma faixa tem vem seguido do álbum.",
         "SELECT t.Name || CASE WHEN n.Faixas = 1 THEN '' ELSE ' (' || al.Title || CASE WHEN na.Faixas = 1 THEN '' "
         "ELSE ', ' || (SELECT COUNT(*) FROM Track o WHERE o.AlbumId = t.AlbumId AND lower(o.Name) = lower(t.Name) "
         "AND o.TrackId <= t.TrackId) END || ')' END AS Faixa, "
         "al.Title AS Album, ar.Name AS Artista, g.Name AS Genero, "
         "t.Milliseconds / 60000.0 AS Minutos, COALESCE(v.Vendas, 0) AS Vendas "
         "FROM Track t "
         "JOIN Album al ON al.AlbumId = t.AlbumId "
         "JOIN Artist ar ON ar.ArtistId = al.ArtistId "
         "JOIN Genre g ON g.GenreId = t.GenreId "
         "JOIN (SELECT lower(Name) AS Nome, COUNT(*) AS Faixas FROM Track GROUP BY lower(Name)) n "
         "ON n.Nome = lower(t.Name) "
         "JOIN (SELECT AlbumId, lower(Name) AS Nome, COUNT(*) AS Faixas FROM Track GROUP BY AlbumId, lower(Name)) na "
         "ON na.AlbumId = t.AlbumId AND na.Nome = lower(t.Name) "
         "LEFT JOIN (SELECT TrackId, SUM(UnitPrice * Quantity) AS Vendas FROM InvoiceLine GROUP BY TrackId) v "
         "ON v.TrackId = t.TrackId",
         {{"Faixa", L::Linhas, "Faixa", nullptr},
          {"Album", L::Filtros, "Álbum", nullptr},
          {"Artista", L::Filtros, "Artista", nullptr},
          {"Genero", L::Filtros, "Gênero", nullptr},
          {"Vendas", L::Dados, "Valor vendido", "#,##0.00"},
          {"Minutos", L::Dados, "Minutos", "#,##0.00"}}},
    };
}

constexpr qint32 FonteVendas = 2;
constexpr qint32 FonteEquipe = 3;
constexpr qint32 FonteCatalogo = 4;
constexpr qint32 FonteFaixas = 5;

// The designer's way: the fields are dropped into the temporary source, the source is saved and
// takes them over, the field dialog sets caption and format, and the cube file is built. The
// source's id.
qint32 gravarFonte(const Fonte& f, const QString& textoConexao, const DemoServices& servicos)
{
    const QString nome = QString::fromUtf8(f.nome);
    const auto passo = [&nome](const char* o) { return QStringLiteral("%1 of data source \"%2\"").arg(QLatin1String(o), nome); };
    QHash<QString, int> ordem;
    for (const CampoFonte& c : f.campos)
        exigir(LayoutCampos::Incluir(LayoutCampos::FonteTemporaria, c.posicao, ++ordem[c.posicao],
                                     QString::fromLatin1(c.coluna), false),
               passo("A field"), servicos);

    clsFonte_Dados& fonte = clsFonte_Dados::instance();
    fonte.ID_Fonte_Dados = 0;
    fonte.Nome = nome;
    fonte.Descricao = QString::fromUtf8(f.descricao);
    fonte.Fonte_Dados_Origem = 1;
    fonte.Texto_Conexao = textoConexao;
    fonte.Instrucao_SQL = QString::fromLatin1(f.instrucao);
    fonte.Importar_Dados = true;
    fonte.Ativo = true;
    fonte.Atualizacao = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    exigir(fonte.Incluir(), passo("The row"), servicos);
    const qint32 id = fonte.ID_Fonte_Dados;
    exigir(clsFonte_Dados_Campos::instance().AlterarTemporarios(id), passo("The fields"), servicos);

    clsFonte_Dados_Campos& campo = clsFonte_Dados_Campos::instance();
    platform::ado::RecordsetPtr linhas = campo.ListarPorID(id);
    exigir(linhas != nullptr, passo("The field list"), servicos);
    QList<qint32> ids;
    for (; !linhas->isEOF(); linhas->MoveNext())
        ids << linhas->value(QStringLiteral("ID_Fonte_Dados_Campo")).toInt();
    linhas->Close();
    for (const qint32 idCampo : ids) {
        campo.ID_Fonte_Dados_Campo = idCampo;
        exigir(campo.Consultar(), passo("A field"), servicos);
        for (const CampoFonte& c : f.campos) {
            if (campo.Nome != QLatin1String(c.coluna))
                continue;
            campo.Caption = QString::fromUtf8(c.legenda);
            if (c.formato)
                campo.NumberFormat = QString::fromLatin1(c.formato);
        }
        exigir(campo.Alterar(), passo("A field"), servicos);
    }

    pivot::PivotCube cubo;
    bool gerado = false;
    try {
        gerado = modCubo::GerarCubo(id, cubo);
    } catch (const platform::RuntimeError& e) {
        falhar(QStringLiteral("The cube of data source \"%1\" could not be built: %2").arg(nome, e.description()));
    }
    exigir(gerado, passo("The cube"), servicos);
    fonte.Atualizacao = platform::Services::instance().now();
    exigir(fonte.Alterar(), passo("The update stamp"), servicos);
    return id;
}

// ---- the dashboards and their objects

// A fresh object row: every column cleared, then what every kind stores.
clsPaineis_Objetos& novoObjeto(qint32 painel, const char* tipo, const Lugar& lugar)
{
    clsPaineis_Objetos& o = clsPaineis_Objetos::instance();
    o.ID_Painel_Objeto = 0;
    o.Consultar();
    o.ID_Painel = painel;
    o.Nome = QString::fromLatin1(tipo);
    o.Posicao_X = lugar.x * TwipsPorPixel;
    o.Posicao_Y = lugar.y * TwipsPorPixel;
    o.Largura = lugar.largura * TwipsPorPixel;
    o.Altura = lugar.altura * TwipsPorPixel;
    o.ID_Painel_Ligacao.clear();
    o.ID_Marcador = 1;
    o.ID_Meta = 1;
    o.Visivel = true;
    o.Fonte = QStringLiteral("Segoe UI");
    o.Fonte_Tamanho = 10;
    o.Cor = cor(Tinta);
    // The look of a view, kept on every row: the cube builder's colours, the headings in the band's blue.
    o.BackColor = cor(Branco);
    o.CubeBackColor = cor(Branco);
    o.FieldsBackColor = cor(0xA67A68);
    o.HeadingsBackColor = cor(Faixa);
    o.GridColor = cor(0xE0E0E0);
    o.TotalsBackColor = cor(0xEFEFEF);
    o.FilteredFieldBackColor = cor(0xA67A68);
    o.FieldsForeColor = cor(Branco);
    o.HeadingsForeColor = cor(Branco);
    o.FilteredFieldForeColor = cor(Branco);
    return o;
}

struct Texto {
    int tamanho = 10;
    bool negrito = false;
    qint32 tinta = Tinta;
    qint32 marcador = 1;
};

class Painel {
public:
    Painel(qint32 id, const DemoServices& servicos) : m_id(id), m_servicos(servicos) {}

    // The header band across the top.
    void forma(const Lugar& lugar, qint32 fundo)
    {
        clsPaineis_Objetos& o = novoObjeto(m_id, "shpForma", lugar);
        o.Cor = cor(fundo);
        o.Borda = false;
        incluir(o, "A shape");
    }

    void texto(const Lugar& lugar, const QString& conteudo, const Texto& t)
    {
        clsPaineis_Objetos& o = novoObjeto(m_id, "lblTexto", lugar);
        estilo(o, conteudo, t);
        incluir(o, "A text");
    }

    void ligacao(const Lugar& lugar, const QString& conteudo, qint32 painel, const Texto& t)
    {
        clsPaineis_Objetos& o = novoObjeto(m_id, "lblTextoLigacao", lugar);
        estilo(o, conteudo, t);
        o.Fonte_Sublinhado = true;
        o.ID_Painel_Ligacao = QString::number(painel);
        incluir(o, "A link text");
    }

    // A pivot view of a source: its fields take the areas listed, in that order; a data field not
    // listed stays hidden. The row field may be ranked by a data field, descending.
    struct Area {
        const char* coluna;
        int orientacao;
    };
    struct Visao {
        qint32 fonte;
        Lugar lugar;
        QList<Area> areas;
        const char* ordenarPor = nullptr;
        QList<std::pair<const char*, const char*>> ocultos = {};
        bool aplicarFiltros = true;
        qint32 marcador = 1;
        bool ignorarFiltros = false;
    };

    void visao(const Visao& v) { gravarVisao(v, true, false); }

    // A chart and its base view: the view hidden at the chart's place, its totals hidden, as the
    // conversion of a view leaves them; then the chart row over the view's row.
    struct Grafico {
        qint32 tipo;
        qint32 paleta;
        qint32 topMaximo = 0;
        bool linhasY = false;
        bool legenda = true;
    };
    void grafico(const Visao& base, const Grafico& g)
    {
        const qint32 idBase = gravarVisao(base, false, true);
        clsPaineis_Objetos& o = clsPaineis_Objetos::instance();
        o.ID_Painel_Objeto = idBase;
        exigir(o.Consultar(), QStringLiteral("Reading a view"), m_servicos);
        o.Nome = QStringLiteral("crtGrafico");
        o.ID_Marcador = 1;
        o.ID_Meta = 1;
        o.ID_Painel_Objeto_Base = idBase;
        o.Visivel = true;
        o.Tipo_Grafico = g.tipo;
        o.Paleta_Grafico = g.paleta;
        o.Gradiente = false;
        o.Exibir_Grade = false;
        o.Exibir_Valores = true;
        o.Exibir_Linhas_X = false;
        o.Etiqueta_Horizontal = true;
        o.Exibir_Linhas_Y = g.linhasY;
        o.TopMaximo = g.topMaximo;
        o.Interacao = true;
        o.Visao_3D = false;
        o.Legenda = g.legenda;
        o.Cor = cor(Branco);
        incluir(o, "A chart");
    }

private:
    void estilo(clsPaineis_Objetos& o, const QString& conteudo, const Texto& t)
    {
        o.Texto = conteudo;
        o.Fonte_Tamanho = t.tamanho;
        o.Fonte_Negrito = t.negrito;
        o.Cor = cor(t.tinta);
        o.ID_Marcador = t.marcador;
    }

    qint32 incluir(clsPaineis_Objetos& o, const char* passo)
    {
        exigir(o.Incluir(), QString::fromLatin1(passo), m_servicos);
        return o.ID_Painel_Objeto;
    }

    qint32 gravarVisao(const Visao& v, bool visivel, bool base)
    {
        clsPaineis_Objetos& o = novoObjeto(m_id, "cubCubo", v.lugar);
        o.ID_Fonte_Dados = v.fonte;
        o.Aplicar_Filtros = v.aplicarFiltros;
        o.Ignorar_Filtros_Externos = v.ignorarFiltros;
        o.Ocultar_Totais = base;
        o.ID_Marcador = v.marcador;
        o.Visivel = visivel;
        const qint32 id = incluir(o, "A view");

        // The layout and the hidden items are stored from an engine holding the source's cube, as
        // a view stores them when the user pivots and filters it.
        pivot::PivotCube cubo;
        cubo.setPassword(modSistema::SenhaCubo);
        if (!cubo.Load(modCubo::CaminhoCubo(v.fonte)))
            falhar(QStringLiteral("The cube file %1 could not be read back").arg(modCubo::CaminhoCubo(v.fonte)));
        try {
            arrumar(cubo, v);
            FilterPropagation::SincronizarCampos(id, cubo.Fields());
            if (!v.ocultos.isEmpty())
                FilterPropagation::GravarItensSelecionados(id, cubo.Fields());
        } catch (const platform::RuntimeError& e) {
            falhar(QStringLiteral("The layout of a view could not be stored: %1").arg(e.description()));
        }
        return id;
    }

    // The fields in the areas the view lists, the row field ranked, the items hidden.
    static void arrumar(pivot::PivotCube& cubo, const Visao& v)
    {
        const pivot::FieldCollection campos = cubo.Fields();
        for (int i = 0; i < campos.Count(); ++i) {
            if (campos.Item(i).Orientation() == pivot::DataArea)
                campos.Item(i).setVisible(false);
        }
        QHash<int, int> lugares;
        for (const Area& a : v.areas) {
            const pivot::Field campo = campos.Item(QString::fromLatin1(a.coluna));
            campo.setOrientation(a.orientacao);
            campo.setPosition(lugares[a.orientacao]++);
            campo.setVisible(true);
        }
        if (v.ordenarPor) {
            const pivot::FieldCollection dados = cubo.DataFields();
            for (int i = 0; i < dados.Count(); ++i) {
                if (dados.Item(i).Name() == QLatin1String(v.ordenarPor)) {
                    const pivot::Field linha = cubo.RowFields().Item(0);
                    linha.setRankOn(i);
                    linha.setRankStyle(2);
                }
            }
        }
        for (const auto& [coluna, item] : v.ocultos)
            campos.Item(QString::fromLatin1(coluna)).DataItems().Item(QString::fromUtf8(item)).setVisible(false);
    }

    qint32 m_id;
    const DemoServices& m_servicos;
};

void gravarPainel(qint32 id, const QString& nome, qint32 area, const DemoServices& servicos)
{
    clsPaineis& p = clsPaineis::instance();
    p.ID_Painel = id;
    p.Nome = nome;
    p.Descricao.clear();
    p.ID_Categoria = area;
    p.Barra_Horizontal = 0;
    p.Barra_Vertical = 0;
    p.Exibir_Barras = false;
    p.Cor = cor(Branco);
    p.Largura = 965 * TwipsPorPixel;
    p.Altura = 701 * TwipsPorPixel;
    exigir(id == 1 ? p.Alterar() : p.Incluir(), QStringLiteral("The dashboard \"%1\"").arg(nome), servicos);
    // The links and the tree name dashboards by id: a template that gives other ids is refused.
    if (p.ObterNome(id) != nome)
        falhar(QStringLiteral("The dashboard \"%1\" did not get the id %2").arg(nome).arg(id));
}

// The band, the title and, when given, the link to the other dashboard at the band's right end.
void cabecalho(Painel& p, const QString& titulo, const Lugar& ligacao = {}, const QString& texto = QString(),
               qint32 destino = 0)
{
    p.forma({0, 0, 1280, 52}, Faixa);
    p.texto({16, 8, 600, 36}, titulo, {.tamanho = 18, .negrito = true, .tinta = Branco});
    if (!texto.isEmpty())
        p.ligacao(ligacao, texto, destino, {.tamanho = 11, .tinta = Branco});
}

constexpr qint32 MarcadorVendedor = 2;
constexpr qint32 MarcadorFaturas = 3;

void gravarMarcadores(const DemoServices& servicos)
{
    clsMarcadores& m = clsMarcadores::instance();
    const struct {
        const char* nome;
        const char* medida;
        int vermelho, verde;
    } marcadores[] = {{"Meta anual por vendedor", "Total", 130, 180}, {"Faturas no período", "", 300, 400}};
    for (const auto& d : marcadores) {
        m.ID_Marcador = 0;
        m.Nome = QString::fromUtf8(d.nome);
        m.Medida = QString::fromLatin1(d.medida);
        m.Valor_Vermelho = platform::Variant(QString::number(d.vermelho));
        m.Valor_Verde = platform::Variant(QString::number(d.verde));
        m.Cor_Ruim = Ruim;
        m.Cor_Regular = Regular;
        m.Cor_Bom = Bom;
        exigir(m.Incluir(), QStringLiteral("A marker"), servicos);
    }
    m.Nome = QString::fromUtf8(marcadores[1].nome);
    if (!m.ConsultarPorNome() || m.ID_Marcador != MarcadorFaturas)
        falhar(QStringLiteral("The markers did not get the ids %1 and %2").arg(MarcadorVendedor).arg(MarcadorFaturas));
}

// The dashboards fill a window of 965 by 701 pixels: the main window at 1280 by 800 less its header,
// the tree and the tab. Views with a long list (countries, genres) take the height there is and
// scroll the rest; the others show all their rows.
const Texto Subtitulo{.tamanho = 11, .negrito = true, .tinta = TintaSuave};

void painelVendas(const DemoServices& servicos)
{
    using P = Painel;
    Painel p(1, servicos);
    cabecalho(p, QString::fromUtf8(DemoPackage::PainelVendas), {810, 15, 140, 24}, QStringLiteral("Equipe de vendas \u203A"), 2);
    p.visao({FonteVendas, {16, 64, 548, 625},
             {{"Pais", pivot::RowArea}, {"Ano", pivot::ColumnArea}, {"Genero", pivot::PageArea}, {"Valor", pivot::DataArea}},
             "Valor"});
    p.texto({580, 62, 371, 30}, QStringLiteral("Maior mercado: {MaiorMercado}"), {.tamanho = 14, .negrito = true});
    p.texto({580, 104, 371, 24}, QStringLiteral("Vendas por ano"), Subtitulo);
    p.grafico(P::Visao{FonteVendas, {580, 130, 371, 250},
                       {{"Ano", pivot::RowArea}, {"Pais", pivot::PageArea}, {"Genero", pivot::PageArea}, {"Valor", pivot::DataArea}},
                       nullptr, {}, false},
              {.tipo = 5, .paleta = 4, .linhasY = true, .legenda = false});
    p.texto({580, 396, 371, 24}, QStringLiteral("Gêneros mais vendidos"), Subtitulo);
    p.grafico(P::Visao{FonteVendas, {580, 422, 371, 267},
                       {{"Genero", pivot::RowArea}, {"Pais", pivot::PageArea}, {"Ano", pivot::PageArea}, {"Valor", pivot::DataArea}},
                       "Valor", {}, false},
              {.tipo = 4, .paleta = 10, .topMaximo = 8, .legenda = false});
}

void painelEquipe(const DemoServices& servicos)
{
    using P = Painel;
    Painel p(2, servicos);
    cabecalho(p, QString::fromUtf8(DemoPackage::PainelEquipe), {775, 15, 175, 24},
              QStringLiteral("\u2039 Visão geral de vendas"), 1);
    p.visao({FonteEquipe, {16, 64, 236, 625},
             {{"Pais", pivot::RowArea}, {"Ano", pivot::PageArea}, {"Vendedor", pivot::PageArea}, {"Total", pivot::DataArea}},
             "Total"});
    p.texto({268, 66, 150, 26}, QStringLiteral("Faturas emitidas:"), {.tamanho = 12, .tinta = TintaSuave});
    p.texto({418, 60, 120, 34}, QStringLiteral("{TotalFaturas}"), {.tamanho = 18, .negrito = true, .marcador = MarcadorFaturas});
    p.visao({FonteEquipe, {268, 104, 548, 224},
             {{"Vendedor", pivot::RowArea}, {"Ano", pivot::ColumnArea}, {"Pais", pivot::PageArea}, {"Total", pivot::DataArea}},
             nullptr, {}, true, MarcadorVendedor});
    p.texto({268, 340, 536, 24}, QStringLiteral("Faturamento por vendedor"), Subtitulo);
    p.grafico(P::Visao{FonteEquipe, {268, 366, 683, 323},
                       {{"Vendedor", pivot::RowArea}, {"Pais", pivot::PageArea}, {"Ano", pivot::PageArea}, {"Total", pivot::DataArea}},
                       nullptr, {}, false},
              {.tipo = 6, .paleta = 4});
}

void painelCatalogo(const DemoServices& servicos)
{
    using P = Painel;
    Painel p(3, servicos);
    cabecalho(p, QString::fromUtf8(DemoPackage::PainelCatalogo));
    p.texto({16, 62, 600, 26}, QStringLiteral("Faixas e minutos por gênero e tipo de mídia"), Subtitulo);
    p.visao({FonteCatalogo, {16, 96, 268, 593},
             {{"Genero", pivot::RowArea}, {"Midia", pivot::PageArea}, {"Artista", pivot::PageArea},
              {"Faixas", pivot::DataArea}, {"Minutos", pivot::DataArea}},
             "Faixas"});
    // A filter carries every item of the fields it passes on, the media types too: this view would
    // show the video files again at the first genre hidden on the left. It keeps to itself.
    p.texto({300, 96, 300, 24}, QStringLiteral("Mídias de áudio"), Subtitulo);
    p.visao({.fonte = FonteCatalogo,
             .lugar = {300, 122, 262, 240},
             .areas = {{"Midia", pivot::RowArea}, {"Genero", pivot::PageArea}, {"Artista", pivot::PageArea},
                       {"Faixas", pivot::DataArea}, {"Minutos", pivot::DataArea}},
             .ordenarPor = "Faixas",
             .ocultos = {{"Midia", "Protected MPEG-4 video file"}},
             .aplicarFiltros = false,
             .ignorarFiltros = true});
    const struct {
        int y;
        const char* rotulo;
        const char* variavel;
    } destaques[] = {{96, "Gênero com mais faixas", "{GeneroLider}"},
                   {154, "Artistas", "{TotalArtistas}"},
                   {212, "Horas de música e vídeo", "{HorasCatalogo}"}};
    for (const auto& n : destaques) {
        p.texto({580, n.y, 371, 22}, QString::fromUtf8(n.rotulo), {.tamanho = 11, .tinta = TintaSuave});
        p.texto({580, n.y + 22, 371, 36}, QString::fromLatin1(n.variavel), {.tamanho = 20, .negrito = true, .tinta = Faixa});
    }
    // Every track by what it sold; its filters carry to the views beside it and back.
    p.texto({580, 284, 371, 24}, QStringLiteral("Faixas mais vendidas"), Subtitulo);
    p.visao({FonteFaixas, {580, 310, 371, 379},
             {{"Faixa", pivot::RowArea}, {"Album", pivot::PageArea}, {"Artista", pivot::PageArea},
              {"Genero", pivot::PageArea}, {"Vendas", pivot::DataArea}, {"Minutos", pivot::DataArea}},
             "Vendas"});
    p.texto({300, 376, 262, 24}, QStringLiteral("Faixas por tipo de mídia"), Subtitulo);
    p.grafico(P::Visao{FonteCatalogo, {300, 402, 262, 287},
                       {{"Midia", pivot::RowArea}, {"Genero", pivot::PageArea}, {"Artista", pivot::PageArea},
                        {"Faixas", pivot::DataArea}},
                       "Faixas", {}, false},
              {.tipo = 4, .paleta = 4, .legenda = false});
}

// The variable load of the totals, stored and run as the batch run runs it: its statement on the
// source's read-only session, the first row's fields written as variables.
void gravarVariaveis(const QString& chinook, const QString& textoConexao, const DemoServices& servicos)
{
    clsCarga_Variaveis& carga = clsCarga_Variaveis::instance();
    carga.ID_Carga_Variavel = 0;
    carga.Descricao = QStringLiteral("Totais de vendas");
    carga.Texto_Conexao = textoConexao;
    carga.Ativo = true;
    exigir(carga.Incluir(), QStringLiteral("The variable load"), servicos);
    // A variable keeps its text as written once, in whatever language the load ran, and the package is shown in
    // either language beside views that write their figures in the language's way (2.328,60 or 2,328.60): the
    // texts quote names (the largest market, the genre with most tracks) and whole numbers under a thousand,
    // which both languages write as the views do, and no figure written in one language's way.
    const QStringList instrucoes = {
        QStringLiteral("SELECT (SELECT c.Country FROM Invoice v JOIN Customer c ON c.CustomerId = v.CustomerId "
                       "GROUP BY c.Country ORDER BY SUM(v.Total) DESC LIMIT 1) AS MaiorMercado, "
                       "CAST(COUNT(*) AS TEXT) AS TotalFaturas FROM Invoice"),
        QStringLiteral("SELECT (SELECT g.Name FROM Track f JOIN Genre g ON g.GenreId = f.GenreId "
                       "GROUP BY g.GenreId ORDER BY COUNT(*) DESC LIMIT 1) AS GeneroLider, "
                       "CAST(COUNT(DISTINCT al.ArtistId) AS TEXT) AS TotalArtistas, "
                       "CAST(CAST(round(SUM(t.Milliseconds) / 3600000.0) AS INTEGER) AS TEXT) AS HorasCatalogo "
                       "FROM Track t JOIN Album al ON al.AlbumId = t.AlbumId"),
    };
    clsCarga_Variaveis_Detalhe& detalhe = clsCarga_Variaveis_Detalhe::instance();
    for (const QString& instrucao : instrucoes) {
        detalhe.ID_Carga_Variavel_Detalhe = 0;
        detalhe.ID_Carga_Variavel = carga.ID_Carga_Variavel;
        detalhe.Instrucao_SQL = instrucao;
        exigir(detalhe.Incluir(), QStringLiteral("A statement of the variable load"), servicos);
    }

    const std::optional<QString> conexao = modTextoConexao::DecifrarTextoConexao(carga.Texto_Conexao);
    if (!conexao)
        falhar(QStringLiteral("The stored connection text does not read back"));
    try {
        sources::Connection origem;
        origem.open(*conexao);
        for (const QString& instrucao : instrucoes) {
            platform::ado::Recordset linha;
            {
                std::unique_ptr<sources::Recordset> resultado = origem.execute(instrucao, 1);
                linha = modSistema::PrimeiraLinha(*resultado);
            }
            modSistema::AtualizarVariaveis(linha);
        }
        origem.close();
    } catch (const platform::RuntimeError& e) {
        falhar(QStringLiteral("The variables could not be read from %1: %2").arg(chinook, e.description()));
    }
}

// Nothing may be left behind: no open repository, no working copy, no half-made package.
void encerrar()
{
    modADO::Fecha_Conexao_ADO();
    modSistema::ArquivoAtual.clear();
    modSistema::LimparPastaTemporaria();
}

void verificarChinook(const QString& chinook)
{
    const QFileInfo arquivo(chinook);
    if (!arquivo.isFile())
        falhar(QStringLiteral("The Chinook database %1 does not exist").arg(chinook));
    if (!arquivo.isReadable())
        falhar(QStringLiteral("The Chinook database %1 cannot be read").arg(chinook));
    try {
        sources::Connection c;
        c.open(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(arquivo.absoluteFilePath()));
        c.execute(QStringLiteral("SELECT COUNT(*) FROM Invoice"), 1);
        c.close();
    } catch (const platform::RuntimeError& e) {
        falhar(QStringLiteral("The Chinook database %1 cannot be read: %2").arg(chinook, e.description()));
    }
}

} // namespace

void DemoPackage::Build(const QString& chinook, const QString& destino)
{
    if (QFileInfo::exists(destino) && !QFile::remove(destino))
        falhar(QStringLiteral("The old package %1 cannot be removed").arg(destino));
    verificarChinook(chinook);
    const QString origemDados = QFileInfo(chinook).absoluteFilePath();

    DemoServices servicos(Relogio);
    try {
        exigir(ArquivoPacote::CriarArquivo(), QStringLiteral("New on the template"), servicos);

        // The same stored texts at every build: the cipher's header numbers come from a fixed sequence.
        clsBlowfish cifra;
        quint32 semente = 0x4C554D45u;
        cifra.DefinirFonteAleatoria([&semente] {
            semente = semente * 1103515245u + 12345u;
            return (semente >> 1) & 0x7FFFFFFFu;
        });
        const QString conexao = QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(origemDados);

        clsCategorias& area = clsCategorias::instance();
        area.ID_Categoria = 1;
        area.Nome = QStringLiteral("Vendas");
        exigir(area.Alterar(), QStringLiteral("The business area \"Vendas\""), servicos);
        area.Nome = QStringLiteral("Catálogo");
        exigir(area.Incluir(), QStringLiteral("The business area \"Catálogo\""), servicos);

        gravarPainel(1, QString::fromUtf8(PainelVendas), 1, servicos);
        gravarPainel(2, QString::fromUtf8(PainelEquipe), 1, servicos);
        gravarPainel(3, QString::fromUtf8(PainelCatalogo), 2, servicos);

        qint32 esperada = FonteVendas;
        for (const Fonte& f : fontes()) {
            if (gravarFonte(f, modTextoConexao::CifrarTextoConexao(cifra, conexao), servicos) != esperada++)
                falhar(QStringLiteral("The data source \"%1\" did not get the id %2").arg(QString::fromUtf8(f.nome)).arg(esperada - 1));
        }
        gravarMarcadores(servicos);
        gravarVariaveis(origemDados, modTextoConexao::CifrarTextoConexao(cifra, conexao), servicos);

        painelVendas(servicos);
        painelEquipe(servicos);
        painelCatalogo(servicos);

        exigir(ArquivoPacote::SalvarArquivo(destino), QStringLiteral("The package save"), servicos);
    } catch (...) {
        encerrar();
        QFile::remove(destino);
        throw;
    }
    encerrar();
}
