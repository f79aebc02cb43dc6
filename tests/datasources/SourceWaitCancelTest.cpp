#include "datasources/DesignerFixture.h"

#include "common/FakeMariaDb.h"
#include "common/FakePostgres.h"
#include "datasources/ListaCampos.h"
#include "datasources/frmFonteDados.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>

using testing_support::FakeDatabase;
using testing_support::FakeMariaDb;
using testing_support::FakePostgres;

namespace {

// What the user waits for, and the server that takes the connection and never answers it.
struct Case {
    const char* name;
    bool postgres;
    std::function<void(frmFonteDados&)> action;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"PgSave", true, [](frmFonteDados& j) { j.cmdSalvar()->click(); }},
    {"MariaDbSave", false, [](frmFonteDados& j) { j.cmdSalvar()->click(); }},
    {"PgTest", true, [](frmFonteDados& j) { j.cmdTestarInstrucaoSQL_Click(); }},
    {"MariaDbTest", false, [](frmFonteDados& j) { j.cmdTestarInstrucaoSQL_Click(); }},
    {"PgColumnListing", true, [](frmFonteDados& j) { j.tabOpcoes()->setCurrentIndex(2); }},
};

} // namespace

// Save's check of the statement against the layout, Test and the column listing wait for a server that took the
// connection and never answers: the window shows its progress and Cancel, and Cancel ends the wait within two
// seconds, says so, and leaves the source as it was stored.
class SourceWaitCancel : public DesignerTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SourceWaitCancel, CancelEndsTheWaitAndSaysSo)
{
    const Case& c = GetParam();
    std::unique_ptr<FakeDatabase> server;
    if (c.postgres)
        server = std::make_unique<FakePostgres>(FakePostgres::Misbehaviour::SilentAtLogin);
    else
        server = std::make_unique<FakeMariaDb>(FakeMariaDb::Misbehaviour::SilentAtLogin);
    addField(vendas, QStringLiteral("Loja"), QStringLiteral("1L"), 1);
    const QString stored = scalar(QStringLiteral("SELECT Texto_Conexao FROM Fonte_Dados WHERE ID_Fonte_Dados = ?"),
                                  {platform::Variant(vendas)})
                               .toString();
    frmFonteDados janela;
    janela.show();
    janela.cboFonteDadosMultidimensional()->setCurrentIndex(janela.cboFonteDadosMultidimensional()->findData(vendas));
    janela.txtTextoConexao()->setText(server->connectionText());

    // Once the server holds the connection: the window as the user sees it, then Cancel.
    struct {
        bool cancelled = false;
        QString progress;
        bool tabs = true, save = true, close = true;
    } seen;
    QElapsedTimer sinceCancel;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (seen.cancelled || server->stalls() == 0 || !janela.cmdCancelar()->isVisible())
            return;
        seen.progress = janela.lblAtualizacao()->text();
        seen.tabs = janela.tabOpcoes()->isEnabled();
        seen.save = janela.cmdSalvar()->isEnabled();
        seen.close = janela.cmdFechar()->isEnabled();
        seen.cancelled = true;
        sinceCancel.start();
        janela.cmdCancelar()->click();
    });
    watch.start();
    c.action(janela);
    watch.stop();

    ASSERT_TRUE(seen.cancelled) << "Cancel was never shown while the server held the connection";
    EXPECT_LT(sinceCancel.elapsed(), 2000);
    EXPECT_TRUE(seen.progress.startsWith(texto(249))) << seen.progress.toStdString();
    EXPECT_FALSE(seen.tabs);
    EXPECT_FALSE(seen.save);
    EXPECT_FALSE(seen.close);
    EXPECT_EQ(boxTexts(), QStringList{texto(438)});
    // The window is itself again, and nothing was stored.
    EXPECT_TRUE(janela.cmdCancelar()->isHidden());
    EXPECT_TRUE(janela.cmdSalvar()->isEnabled());
    EXPECT_TRUE(janela.tabOpcoes()->isEnabled());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Texto_Conexao FROM Fonte_Dados WHERE ID_Fonte_Dados = ?"), {platform::Variant(vendas)})
                  .toString(),
              stored);
    EXPECT_EQ(janela.lstDimensoes()->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Waits, SourceWaitCancel, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
