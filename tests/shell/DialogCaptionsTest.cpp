#include "common/TestPaths.h"
#include "canvas/frmPropriedades.h"
#include "charts/frmMetas.h"
#include "common/TestMain.h"
#include "core/TextTable.h"
#include "datasources/frmAssistenteConexao.h"
#include "datasources/frmFonteDados.h"
#include "datasources/frmFonteDadosConfig.h"
#include "datasources/modCubo.h"
#include "platform/RealServices.h"
#include "platform/ScriptedServices.h"
#include "platform/TwipsPerPixel.h"
#include "platform/ado/Connection.h"
#include "refresh/frmListaFTP.h"
#include "refresh/frmLogin.h"
#include "refresh/frmPacote.h"
#include "refresh/frmProcessamento.h"
#include "refresh/frmVariaveis.h"
#include "refresh/modBancoSistema.h"
#include "repository/modADO.h"
#include "ui/FramedDialog.h"
#include "shell/frmEntradaDados.h"
#include "shell/frmModoDesenvolvedor.h"
#include "shell/frmSobre.h"
#include "shell/modSistema.h"
#include "views/frmExportar.h"
#include "views/frmFiltro.h"
#include "views/frmMarcador.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

void createDatabase(const QString& path, const QString& script)
{
    QFile::remove(path);
    auto c = platform::ado::Connection::create();
    platform::ado::Connection::Options options;
    options.create = true;
    c->open(path, options);
    c->executeScript(script);
    c->close();
}

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Puts a dialog in its state number n; false when it has no such state.
using Estado = std::function<bool(shell::FramedDialog*, int)>;

// A framed dialog of the program, made afresh, with the states it is looked at in.
struct Dialogo {
    const char* nome;
    std::function<std::unique_ptr<shell::FramedDialog>()> criar;
    Estado estado = {};
};

// Every framed dialog in either language, at the screen's density: the suite runs it at 96 dpi, and
// once more on a 144 dpi screen (LUMETRA_TEST_DPI names the density the run is meant to have).
// A repository with a source and a field, and the system database, give the editors something to show.
class DialogCaptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
        const QByteArray esperado = qgetenv("LUMETRA_TEST_DPI");
        ASSERT_EQ(dpi, esperado.isEmpty() ? 96.0 : esperado.toDouble());
        platform::TwipsPerPixel::setOverride(qRound(1440 / dpi));

        const QDir home(testing_support::programFolder());
        QDir().mkpath(home.filePath(QStringLiteral("Temp")));
        createDatabase(home.filePath(QStringLiteral("Temp/Repository.dat")),
                       readFile(testing_support::sourcePath(QStringLiteral("resources/repository.sql"))));
        createDatabase(modBancoSistema::CaminhoBancoSistema(),
                       readFile(testing_support::sourcePath(QStringLiteral("resources/system.sql"))));
        modADO::StringConexao = modADO::StringConexaoTemp();
        modADO::Abre_Conexao_ADO();
        ASSERT_TRUE(modADO::ConexaoAberta());
        modADO::Conexao->execute(QStringLiteral(
            "INSERT INTO Fonte_Dados (Nome, Descricao, Fonte_Dados_Origem, Texto_Conexao, Instrucao_SQL, "
            "Importar_Dados, Atualizacao, Ativo) VALUES ('Vendas', '', 7, '', 'SELECT 1 AS Valor', 1, 0, 1)"));
        fonte = modADO::Conexao->execute(QStringLiteral("SELECT MAX(ID_Fonte_Dados) FROM Fonte_Dados"))->value(0).toInt();
        modADO::Conexao->execute(
            QStringLiteral("INSERT INTO Fonte_Dados_Campos (ID_Fonte_Dados, Nome, Posicao, Ordem, Caption, VarName, "
                           "Name_Formula, AggregateFunc, NumberFormat, DataType, GroupFooterCaption, DisplayAs, RankStyle, "
                           "RankOn, SortType, Calculado, GroupFooterType, AgregarPor, GroupFooterExpression) VALUES "
                           "(?, 'Valor', '4D', 1, 'Valor', 'ID1_Valor', 'Valor', 0, '#,##0', 2, 'Total', 0, 0, -1, 0, 0, "
                           "0, '', '')"),
            {platform::Variant(fonte)});
        campo = modADO::Conexao->execute(QStringLiteral("SELECT MAX(ID_Fonte_Dados_Campo) FROM Fonte_Dados_Campos"))
                    ->value(0)
                    .toInt();
        // A dashboard with an object of each kind, whose pages the properties dialog shows.
        modADO::Conexao->execute(QStringLiteral(
            "INSERT INTO Paineis (Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras, Cor, "
            "Largura, Altura) VALUES ('Painel', '', 1, 0, 0, 0, '16777215', 15000, 9000)"));
        painel = modADO::Conexao->execute(QStringLiteral("SELECT MAX(ID_Painel) FROM Paineis"))->value(0).toInt();
        for (const char* tipo : {"lblTexto", "lblTextoLigacao", "picImagem", "shpForma", "cubCubo", "crtGrafico"}) {
            modADO::Conexao->execute(
                QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, "
                               "Texto, ID_Painel_Ligacao, Nome_Imagem, Fonte, Fonte_Tamanho, Cor, Alinhamento) VALUES "
                               "(?, ?, 0, 0, 1500, 450, 'Texto', '', '', 'Segoe UI', 10, '0', 0)"),
                {platform::Variant(painel), platform::Variant(QString::fromLatin1(tipo))});
            objetos << modADO::Conexao->execute(QStringLiteral("SELECT MAX(ID_Painel_Objeto) FROM Paineis_Objetos"))
                           ->value(0)
                           .toInt();
        }
    }

    void TearDown() override
    {
        modADO::Fecha_Conexao_ADO();
        platform::TwipsPerPixel::setOverride(0);
        modSistema::Idioma = 1;
        qApp->setStyleSheet(QString());
    }

    QList<Dialogo> dialogos()
    {
        return {
            {"frmSobre", [] { return std::make_unique<frmSobre>(); }},
            {"frmModoDesenvolvedor", [] { return std::make_unique<frmModoDesenvolvedor>(); }},
            {"frmEntradaDados", [] { return std::make_unique<frmEntradaDados>(); }},
            {"frmPacote", [] { return std::make_unique<frmPacote>(); }},
            {"frmVariaveis", [] { return std::make_unique<frmVariaveis>(); }},
            {"frmLogin", [] { return std::make_unique<frmLogin>(); }},
            {"frmListaFTP", [] { return std::make_unique<frmListaFTP>(QStringLiteral("Pasta")); }},
            // The source editor also while a cube builds: the progress text with Cancel beside it.
            {"frmFonteDados", [] { return std::make_unique<frmFonteDados>(); },
             [](shell::FramedDialog* d, int estado) {
                 auto* fonte = static_cast<frmFonteDados*>(d);
                 if (estado == 1) {
                     fonte->lblAtualizacao()->setText(modCubo::TextoProgresso(12345678, 20000));
                     fonte->PosicionarCancelar();
                     fonte->DisporRotuloProgresso();
                     fonte->cmdCancelar()->show();
                 }
                 return estado < 2;
             }},
            {"frmExportar", [] { return std::make_unique<frmExportar>(nullptr, nullptr); }},
            {"frmFonteDadosConfig", [this] { return std::make_unique<frmFonteDadosConfig>(campo, fonte); }},
            // The wizard in each of its connection kinds, whose captions differ.
            {"frmAssistenteConexao",
             [] { return std::make_unique<frmAssistenteConexao>(nullptr, AssistenteConexao::Dados(), QString()); },
             [](shell::FramedDialog* d, int tipo) {
                 QComboBox* tipos = static_cast<frmAssistenteConexao*>(d)->cboTipo();
                 tipos->setCurrentIndex(tipo);
                 return tipo < tipos->count();
             }},
            {"frmMetas", [] { return std::make_unique<frmMetas>(); }},
            {"frmMarcador", [] { return std::make_unique<frmMarcador>(); }},
            // The advanced filter in both find modes, whose button captions differ.
            {"frmFiltro", [] { return std::make_unique<frmFiltro>(); },
             [](shell::FramedDialog* d, int modo) {
                 auto* filtro = static_cast<frmFiltro*>(d);
                 filtro->chkSelecionarEncontrados()->setChecked(modo == 0);
                 filtro->chkSelecionarEncontrados_Click();
                 return modo < 2;
             }},
            {"frmProcessamento", [] { return std::make_unique<frmProcessamento>(); }},
            // The properties of each kind of object and of the dashboard, each opening showing its own
            // page; a link target picked as a file shows the button that finds one.
            {"frmPropriedades", [] { return std::make_unique<frmPropriedades>(); },
             [this](shell::FramedDialog* d, int abertura) {
                 if (abertura > objetos.size())
                     return false;
                 auto* propriedades = static_cast<frmPropriedades*>(d);
                 propriedades->ID_Painel = abertura == objetos.size() ? painel : 0;
                 propriedades->ID_Painel_Objeto = abertura < objetos.size() ? objetos[abertura] : 0;
                 propriedades->Form_Load();
                 for (QComboBox* destino : {propriedades->cboApontamento1(), propriedades->cboApontamento2()})
                     if (destino->count() > 0)
                         propriedades->cboApontamento_Click(destino, 0);
                 return true;
             }},
        };
    }

    platform::ScriptedServices services;
    qint32 fonte = 0;
    qint32 campo = 0;
    qint32 painel = 0;
    QList<qint32> objetos;
};

QString tamanho(QSize s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// A control the dialog placed itself, not one of the parts that Qt's compound controls are made of.
bool daJanela(const QWidget* w)
{
    return !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
}

QString legendaDe(const QWidget* w)
{
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    if (const auto* t = qobject_cast<const QTabBar*>(w)) {
        QStringList abas;
        for (int i = 0; i < t->count(); ++i)
            abas << t->tabText(i);
        return abas.join(QLatin1Char('|'));
    }
    return {};
}

// The room a caption needs: its control's size hint; for a wrapped label, the height of its lines at
// its width; for a check box or option, the height of its line (the hint adds a frame for the focus);
// for a group box, its title's width; for a tab bar, the width of all its tabs.
QSize necessidade(const QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w); l && l->wordWrap())
        return QSize(0, l->heightForWidth(l->width()));
    if (qobject_cast<const QGroupBox*>(w))
        return QSize(w->minimumSizeHint().width(), 0);
    if (qobject_cast<const QTabBar*>(w))
        return QSize(w->sizeHint().width(), 0);
    QSize precisa = w->sizeHint();
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        precisa.setHeight(w->fontMetrics().height());
    return precisa;
}

// What is wrong with the captions and places of the dialog's controls as they show now: a caption
// needing more room than its control has, controls lying on each other or out of their parent, one
// lying partly on the footer band.
QStringList falhasDeLegenda(const shell::FramedDialog* d)
{
    QList<const QWidget*> controles;
    for (const QWidget* w : d->findChildren<QWidget*>())
        if (w->isVisibleTo(d) && w != d->shpTitulo() && w != d->shpRodape() && w != d->lblTitulo())
            controles << w;
    QStringList falhas;
    const QRect rodape = d->shpRodape()->geometry();
    for (qsizetype i = 0; i < controles.size(); ++i) {
        const QWidget* w = controles[i];
        const QString legenda = legendaDe(w);
        const QSize precisa = necessidade(w);
        if (!legenda.isEmpty() && (w->width() < precisa.width() || w->height() < precisa.height()))
            falhas << QStringLiteral("%1 \"%2\": shown %3, needs %4")
                          .arg(w->objectName(), legenda, tamanho(w->size()), tamanho(precisa));
        const QWidget* pai = w->parentWidget();
        if (!daJanela(w))
            continue;
        if (!QRect(QPoint(0, 0), pai->size()).contains(w->geometry()))
            falhas << w->objectName() + QStringLiteral(" stands out of ") + pai->objectName();
        if (pai == d && w->geometry().intersects(rodape) && !rodape.contains(w->geometry()))
            falhas << w->objectName() + QStringLiteral(" lies partly on the footer");
        for (qsizetype j = 0; j < i; ++j)
            if (controles[j]->parentWidget() == pai && daJanela(controles[j])
                && controles[j]->geometry().intersects(w->geometry()))
                falhas << w->objectName() + QStringLiteral(" lies on ") + controles[j]->objectName();
    }
    return falhas;
}


// The failures of the dialog in each of its states, on each page of its tab controls, each failure
// once.
QStringList falhasEmCadaPagina(shell::FramedDialog* d, const Estado& estado)
{
    QStringList falhas;
    QSet<QString> vistas;
    const auto juntar = [&](const QString& onde) {
        QApplication::processEvents();
        for (const QString& f : falhasDeLegenda(d))
            if (!vistas.contains(f)) {
                vistas.insert(f);
                falhas << onde + QStringLiteral(": ") + f;
            }
    };
    for (int e = 0; estado ? estado(d, e) : e == 0; ++e) {
        juntar(QStringLiteral("state %1").arg(e));
        for (QTabWidget* abas : d->findChildren<QTabWidget*>()) {
            const int atual = abas->currentIndex();
            for (int i = 0; i < abas->count(); ++i) {
                abas->setCurrentIndex(i);
                juntar(QStringLiteral("state %1, %2 page %3").arg(e).arg(abas->objectName()).arg(i));
            }
            abas->setCurrentIndex(atual);
        }
    }
    return falhas;
}

TEST_F(DialogCaptionsTest, EveryCaptionHasItsRoomInEitherLanguageWithOrWithoutTheSkin)
{
    const QList<Dialogo> casos = dialogos();
    // The program shows its dialogs under the skin it ships, or under none when the setting names none.
    const QString skins[] = {QString(), readFile(testing_support::sourcePath(QStringLiteral("resources/skins/Lumetra.qss")))};
    ASSERT_FALSE(skins[1].isEmpty());
    for (const QString& skin : skins) {
        qApp->setStyleSheet(skin);
        for (const int idioma : {1, 2}) {
            modSistema::Idioma = idioma;
            for (const auto& c : casos) {
                SCOPED_TRACE(QStringLiteral("%1, language %2, %3")
                                 .arg(QLatin1String(c.nome))
                                 .arg(idioma)
                                 .arg(skin.isEmpty() ? QStringLiteral("no skin") : QStringLiteral("skin"))
                                 .toStdString());
                services.requests.clear();
                std::unique_ptr<shell::FramedDialog> d = c.criar();
                d->show();
                const QStringList falhas = falhasEmCadaPagina(d.get(), c.estado);
                EXPECT_TRUE(falhas.isEmpty()) << falhas.join(QLatin1Char('\n')).toStdString();
                // Each dialog opened as it does for the user, with no failure to tell.
                EXPECT_TRUE(services.requestsOf(QStringLiteral("messageBox")).isEmpty());
                d->hide();
            }
        }
    }
}

} // namespace

namespace {

// The words of a text: runs of letters, in lower case, a mnemonic's ampersand and markup left out.
QSet<QString> palavras(QString texto)
{
    texto.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    texto.remove(QLatin1Char('&'));
    QSet<QString> lista;
    for (const QString& p : texto.toLower().split(QRegularExpression(QStringLiteral("[^\\p{L}]+")), Qt::SkipEmptyParts))
        lista.insert(p);
    return lista;
}

// The words the program must not show in a language: those of the other language's column of the
// text table that its own column never uses.
QSet<QString> palavrasDaOutraLingua(int idioma)
{
    QSet<QString> propria, outra;
    const QHash<qint64, QString> textos =
        core::TextTable::parse(readFile(testing_support::sourcePath(QStringLiteral("resources/texts.tsv"))).toUtf8());
    // The table keeps a text's Portuguese under 1000 + its number and its English under 2000 + its number.
    for (auto it = textos.cbegin(); it != textos.cend(); ++it)
        (it.key() / 1000 == idioma ? propria : outra).unite(palavras(it.value()));
    return outra.subtract(propria);
}

// Every caption a window holds: its title and the texts of its buttons, labels, group boxes and tabs.
QStringList legendasDe(const QWidget* janela)
{
    QStringList textos{janela->windowTitle()};
    for (const QWidget* w : janela->findChildren<QWidget*>())
        textos << legendaDe(w);
    textos.removeAll(QString());
    return textos;
}

// "word" in "caption" for every word of the captions that the language must not show.
QStringList estrangeiras(const QStringList& legendas, const QSet<QString>& proibidas)
{
    QStringList achadas;
    for (const QString& legenda : legendas)
        for (const QString& p : palavras(legenda))
            if (proibidas.contains(p))
                achadas << QStringLiteral("\"%1\" in \"%2\"").arg(p, legenda);
    return achadas;
}

// Runs a step that opens a modal window of Qt's own and reads its captions before closing it.
QStringList legendasDoModal(const std::function<void()>& abrir)
{
    QStringList legendas;
    bool visto = false;
    QTimer::singleShot(0, qApp, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            visto = true;
            legendas = legendasDe(w);
            w->close();
        }
    });
    abrir();
    EXPECT_TRUE(visto);
    return legendas;
}

class DialogWordsTest : public DialogCaptionsTest {
protected:
    void TearDown() override
    {
        DialogCaptionsTest::TearDown();
        modSistema::AplicarIdiomaProcesso();
        QLocale::setDefault(QLocale::system());
    }
};

} // namespace

// No window of the program shows a word of the other language: every framed dialog in each of its
// states and pages, the message boxes with every set of buttons, the input box and the file,
// folder and colour dialogs. The names the test's data gives stay out: lists and boxes are not read.
TEST_F(DialogWordsTest, NoWindowShowsAWordOfTheOtherLanguage)
{
    platform::RealServices reais;
    for (const int idioma : {1, 2}) {
        SCOPED_TRACE(idioma);
        modSistema::Idioma = idioma;
        modSistema::AplicarIdiomaProcesso();
        const QSet<QString> proibidas = palavrasDaOutraLingua(idioma);
        ASSERT_GT(proibidas.size(), 100);

        for (const Dialogo& c : dialogos()) {
            SCOPED_TRACE(c.nome);
            std::unique_ptr<shell::FramedDialog> d = c.criar();
            d->show();
            QStringList achadas;
            for (int e = 0; c.estado ? c.estado(d.get(), e) : e == 0; ++e) {
                QApplication::processEvents();
                achadas << estrangeiras(legendasDe(d.get()), proibidas);
            }
            achadas.removeDuplicates();
            EXPECT_TRUE(achadas.isEmpty()) << achadas.join(QLatin1Char('\n')).toStdString();
            d->hide();
        }

        const QString texto = modSistema::ObterTexto(Texto::ConfirmaSair);
        for (const int botoes : {platform::vbOKOnly, platform::vbOKCancel, platform::vbAbortRetryIgnore, platform::vbYesNoCancel,
                                 platform::vbYesNo, platform::vbRetryCancel}) {
            SCOPED_TRACE(botoes);
            const QStringList legendas =
                legendasDoModal([&] { reais.messageBox(texto, botoes | platform::vbQuestion, modSistema::ObterTexto(Texto::Sair)); });
            EXPECT_GT(legendas.size(), 2);
            const QStringList achadas = estrangeiras(legendas, proibidas);
            EXPECT_TRUE(achadas.isEmpty()) << achadas.join(QLatin1Char('\n')).toStdString();
        }
        platform::FileDialogRequest pedido;
        pedido.title = modSistema::ObterTexto(Texto::Sair);
        pedido.filter = QStringLiteral("Lumetra (*.lum)");
        pedido.folder = testing_support::programFolder();
        const struct {
            const char* nome;
            std::function<void()> abrir;
        } janelas[] = {
            {"input box", [&] { reais.inputBox(texto, pedido.title, QString()); }},
            {"open", [&] { reais.openFileName(pedido); }},
            {"save", [&] { reais.saveFileName(pedido); }},
            {"folder", [&] { reais.folderName(pedido.title, pedido.folder); }},
            {"colour", [&] { reais.colorDialog(Qt::white, pedido.title); }},
        };
        for (const auto& j : janelas) {
            SCOPED_TRACE(j.nome);
            const QStringList legendas = legendasDoModal(j.abrir);
            EXPECT_GT(legendas.size(), 2);
            const QStringList achadas = estrangeiras(legendas, proibidas);
            EXPECT_TRUE(achadas.isEmpty()) << achadas.join(QLatin1Char('\n')).toStdString();
        }
    }
}
