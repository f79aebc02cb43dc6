/*
 * Pins down the helper functions of modSistema and modGeral, mostly with tables of inputs and
 * expected results. The first tests cover text and numbers: sizes, times, colours, link targets,
 * SQL statements and file names. The later ones work on real Qt widgets: list lookups, dialog
 * bands and centring, the full-screen toggle, window activation, wheel scrolling and icons. Where
 * a result depends on the locale, the locale is passed in, so the machine's settings do not
 * matter. There is no fixture, so a test that changes process-wide state puts it back itself.
 */
#include "platform/RuntimeError.h"
#include "platform/ScriptedServices.h"
#include "platform/TwipsPerPixel.h"
#include "shell/modSistema.h"
#include "ui/CollapsiblePane.h"
#include "ui/WindowRegistry.h"
#include "ui/modGeral.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QListWidget>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using platform::Variant;

namespace {

// The two locales swap the roles of comma and point, so 1024 bytes must read 1,00 KB in this one
// and 1.00 KB in the other.
const QLocale kPtBr(QLocale::Portuguese, QLocale::Brazil);
const QLocale kEnUs(QLocale::English, QLocale::UnitedStates);

TEST(ExtrairNumero, KeepsDigitsCommasAndPointsInOrder)
{
    // The helper filters characters and does not read a value: the sign goes, and so does the
    // exponent letter, which turns 1e5 into 15. Grouping points stay where they were.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"R$ 1.234,56", "1.234,56"}, {"abc", ""}, {"", ""}, {"-5", "5"}, {"12 %", "12"}, {"1e5", "15"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modSistema::ExtrairNumero(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(FormatarTamanho, UnitsThresholdsRoundingAndLocale)
{
    // Bytes last up to 1023, but a larger unit gives way once its quotient reaches 1000: 1023999 /
    // 1024 is 999.999 and rounds to 1000 KB, while 1024000 / 1024 is exactly 1000 and becomes 0.98
    // MB. Decimals drop as the number grows, to keep three digits: 1.00, 10.0, 100. For 1e27 the
    // quotient by 1024 to the eighth power is about 827.2, hence 827 YB.
    const struct {
        Variant value;
        const QLocale* locale;
        const char* expected;
    } cases[] = {
        {0, &kEnUs, "0 bytes"},
        {1, &kEnUs, "1 bytes"},
        {-5, &kEnUs, "-5 bytes"},
        {1023, &kEnUs, "1023 bytes"},
        {1.5, &kPtBr, "1,5 bytes"},
        {1024, &kEnUs, "1.00 KB"},
        {1024, &kPtBr, "1,00 KB"},
        {1152, &kEnUs, "1.13 KB"}, // 1.125: a tie goes away from zero, as the format rounds
        {1536, &kEnUs, "1.50 KB"},
        {5000, &kPtBr, "4,88 KB"},
        {10240, &kEnUs, "10.0 KB"},
        {102400, &kEnUs, "100 KB"},
        {1023999, &kEnUs, "1000 KB"},
        {1024000, &kEnUs, "0.98 MB"},
        {1024000, &kPtBr, "0,98 MB"},
        {1048576, &kEnUs, "1.00 MB"},
        {5.0 * 1024 * 1024 * 1024, &kEnUs, "5.00 GB"},
        {1e27, &kEnUs, "827 YB"},
        {1e30, &kEnUs, ""}, // past the last unit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(modSistema::FormatarTamanho(c.value, *c.locale), QString::fromUtf8(c.expected))
            << c.value.toString().toStdString();
    }
}

TEST(FormatarTamanho, AnythingButANumberGivesEmptyText)
{
    // The type decides, not whether the value could be converted: 2048 as text is refused, and so
    // are a boolean and a date. Empty and null are distinct states, so both are tried.
    const Variant notNumbers[] = {Variant(QStringLiteral("2048")), Variant(), Variant::null(), Variant(true),
                                  Variant(QDateTime(QDate(2024, 1, 1), QTime(0, 0)))};
    for (const Variant& v : notNumbers)
        EXPECT_EQ(modSistema::FormatarTamanho(v, kEnUs), QString()) << int(v.type());
}

TEST(CorContraste, BlackOnLightRedAndGreenElseWhite)
{
    // Red sits in the lowest byte, so 0xFF0000 in the table below is pure blue and not red.
    auto rgb = [](int r, int g, int b) { return qint32(r | (g << 8) | (b << 16)); };
    // Black needs both red and green above 128: 129,129,0 gets it, while 128,255,255 fails on red
    // and 255,128,0 on green. Full blue alone still gets white.
    const struct {
        qint32 colour;
        qint32 expected;
    } cases[] = {
        {0xFFFFFF, 0},        {0xFF0000, 0xFFFFFF},  {rgb(128, 255, 255), 0xFFFFFF},
        {rgb(129, 129, 0), 0}, {rgb(255, 128, 0), 0xFFFFFF}, {0, 0xFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modSistema::CorContraste(c.colour), c.expected) << std::hex << c.colour;
}

TEST(TipoLigacao, NumberThenExactCaseWebAddressThenFile)
{
    const struct {
        const char* target;
        const char* expected;
    } cases[] = {
        {"12", "Painel"},     {" 7 ", "Painel"},          {"http://x", "URL"},         {"https://x.org/a", "URL"},
        {"HTTP://x", "Arquivo"}, {"Https://x", "Arquivo"}, {"relatorio.pdf", "Arquivo"}, {"", "Vazio"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modSistema::TipoLigacao(QString::fromUtf8(c.target), kEnUs), QString::fromUtf8(c.expected)) << c.target;
    // The numeric test follows the locale: "1,5" is a number only where the comma is decimal.
    EXPECT_EQ(modSistema::TipoLigacao(QStringLiteral("1,5"), kPtBr), QStringLiteral("Painel"));
}

TEST(FormatarTempo, TwoDigitPartsAndHoursInFull)
{
    // Hours are not wrapped at 24 and may take more than two digits. The largest qint32,
    // 2147483647, is 596523 hours with 847 seconds left, which are 14 minutes and 7 seconds.
    const struct {
        qint32 seconds;
        const char* expected;
    } cases[] = {
        {0, "00:00:00"},      {59, "00:00:59"},        {3725, "01:02:05"},
        {86399, "23:59:59"},  {360000, "100:00:00"},   {std::numeric_limits<qint32>::max(), "596523:14:07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modSistema::FormatarTempo(c.seconds), QString::fromUtf8(c.expected)) << c.seconds;
}

TEST(EhInstrucaoSelect, FirstWordWithoutSemicolonsBlanksOrComments)
{
    // Semicolons are dropped before the word is read, so sel;ect becomes select. The word must
    // match whole, which rules out SELEC and SELECTED, and WITH is accepted as well. A comment
    // that is never closed takes the rest of the statement with it and leaves no first word.
    const struct {
        const char* statement;
        bool expected;
    } cases[] = {
        {"SELECT * FROM t", true},  {"Select;", true},          {"select", true},          {"sel;ect a", true},
        {" SELECT * FROM t", true}, {"\r\n\tSELECT a", true},   {"SELEC", false},          {"", false},
        {"DELETE FROM t", false},   {"WITH x AS (SELECT 1) SELECT 1", true}, {"with x as (delete from t) select 1", true},
        {"-- note\nSELECT 1", true}, {"/* a */ /* b */ SELECT 1", true}, {"/* open SELECT 1", false},
        {"SELECTED", false},        {"(SELECT 1)", false},      {"EXPLAIN SELECT 1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modGeral::EhInstrucaoSelect(QString::fromUtf8(c.statement)), c.expected) << c.statement;
}

TEST(ObterNomeArquivo, LastPartOfEitherSeparatorAndNameBeforeFirstPoint)
{
    // The extension is cut at the first point, not the last, so Vendas.2015.txt becomes Vendas. A
    // path that ends in a separator has an empty last part, which is a valid answer while the
    // extension is kept.
    const struct {
        const char* path;
        bool withoutExtension;
        const char* expected;
    } cases[] = {
        {"C:\\a\\Vendas.2015.txt", false, "Vendas.2015.txt"},
        {"C:\\a\\Vendas.2015.txt", true, "Vendas"},
        {"/home/u/painel.2024.lum", true, "painel"},
        {"a/b\\c.txt", false, "c.txt"},
        {"semextensao", true, "semextensao"},
        {"C:\\a\\", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(modSistema::ObterNomeArquivo(QString::fromUtf8(c.path), c.withoutExtension),
                  QString::fromUtf8(c.expected))
            << c.path;
    }
}

TEST(ObterNomeArquivo, NoPartToTakeIsSubscriptOutOfRange)
{
    // These inputs leave nothing to pick: an empty path with either flag, and a path ending in a
    // separator when the extension is to be removed. std::pair turns the literals of different
    // lengths into const char*, so the three share one type and fit in one list.
    for (const auto& [path, flag] : {std::pair{"", false}, std::pair{"", true}, std::pair{"C:\\a\\", true}}) {
        try {
            modSistema::ObterNomeArquivo(QString::fromUtf8(path), flag);
            // Reached only when nothing was thrown, since the call above must not return.
            ADD_FAILURE() << "no error for '" << path << "'";
        } catch (const platform::RuntimeError& e) {
            EXPECT_EQ(e.number(), platform::RuntimeError::SubscriptOutOfRange);
        }
    }
}

TEST(LocalizarItem, FirstEntryWhoseItemDataMatches)
{
    QComboBox combo;
    QListWidget list;
    // Empty controls give -1, even for the value 0 that an entry without data would match.
    EXPECT_EQ(modSistema::LocalizarItemPorValor(&combo, 0), -1);
    EXPECT_EQ(modSistema::LocalizarItemPorTexto(&list, QStringLiteral("0")), -1);

    combo.addItem(QStringLiteral("no data")); // item data 0
    // 7 appears twice, so a search has to stop at the first. The entry without data shifts the
    // combo by one: 7 is found at 2 there and at 1 in the list.
    for (const int data : {5, 7, 7}) {
        combo.addItem(QString::number(data), data);
        // Constructed with the list as its parent, the item is appended to it and owned by it.
        auto* item = new QListWidgetItem(QString::number(data), &list);
        item->setData(Qt::UserRole, data);
    }
    EXPECT_EQ(modSistema::LocalizarItemPorValor(&combo, 7), 2);
    EXPECT_EQ(modSistema::LocalizarItemPorValor(&combo, 0), 0);
    EXPECT_EQ(modSistema::LocalizarItemPorValor(&combo, 8), -1);
    EXPECT_EQ(modSistema::LocalizarItemPorValor(&list, 7), 1);
    EXPECT_EQ(modSistema::LocalizarItemPorTexto(&combo, QStringLiteral("7")), 2);
    // Text is compared as written: 07 and a 5 with a leading blank find nothing, although they
    // would read as the same numbers.
    EXPECT_EQ(modSistema::LocalizarItemPorTexto(&combo, QStringLiteral("07")), -1);
    EXPECT_EQ(modSistema::LocalizarItemPorTexto(&list, QStringLiteral("5")), 0);
    EXPECT_EQ(modSistema::LocalizarItemPorTexto(&list, QStringLiteral(" 5")), -1);
}

TEST(DialogHelpers, BandsAndCentring)
{
    QWidget title, footer;
    modSistema::PintarTituloRodape(&title, &footer);
    // Qt does not fill a plain child widget with its palette colour unless this is set, so the
    // colour alone would leave the bands unseen.
    EXPECT_TRUE(title.autoFillBackground());
    EXPECT_EQ(title.palette().color(QPalette::Window), QColor(13, 165, 223));
    EXPECT_EQ(footer.palette().color(QPalette::Window), QColor(224, 224, 224));

    platform::ScriptedServices services;
    // Stands in for the real screen, so the expected position does not depend on the machine.
    services.screen = QSize(1024, 768);
    QWidget dialog;
    dialog.resize(400, 301);
    // Starting maximized shows that centring leaves that state and still keeps the normal size.
    dialog.setWindowState(Qt::WindowMaximized);
    modSistema::CentralizarFormulario(&dialog);
    EXPECT_FALSE(dialog.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(dialog.size(), QSize(400, 301));
    // Centred by its outer size, frame included.
    const QRect outer = dialog.frameGeometry();
    // Without a frame this would be (1024 - 400) / 2 = 312 and (768 - 301) / 2 = 233, the odd
    // pixel being dropped by the integer division.
    EXPECT_EQ(outer.topLeft(), QPoint((1024 - outer.width()) / 2, (768 - outer.height()) / 2));
    EXPECT_GE(outer.width(), 400);
}

// Holds just the flag, so the toggle can be tested without a real pane and its layout.
class FakePane : public shell::CollapsiblePane {
public:
    bool isCollapsed() const override { return m_collapsed; }
    void setCollapsed(bool c) override { m_collapsed = c; }
    bool m_collapsed = false;
};

TEST(AlternarTelaCheia, TogglesHeaderAndPaneAndRestoresOnSecondCall)
{
    platform::TwipsPerPixel::setOverride(15);
    QWidget header;
    FakePane pane;
    header.setFixedHeight(65); // 975 twips
    // The header's height alone tells the direction: at 65 pixels the call hides the header and
    // collapses the pane, at 0 the next call restores both.
    modSistema::AlternarTelaCheia(&header, &pane);
    EXPECT_EQ(header.height(), 0);
    EXPECT_TRUE(pane.isCollapsed());
    modSistema::AlternarTelaCheia(&header, &pane);
    EXPECT_EQ(header.height(), 65);
    EXPECT_FALSE(pane.isCollapsed());

    // Any other height counts as full screen left: back to normal.
    header.setFixedHeight(40);
    // Collapsed by hand, so that reading false afterwards proves the call expanded it.
    pane.setCollapsed(true);
    modSistema::AlternarTelaCheia(&header, &pane);
    EXPECT_EQ(header.height(), 65);
    EXPECT_FALSE(pane.isCollapsed());
    platform::TwipsPerPixel::setOverride(0);
}

TEST(AtivarJanelaAberta, FirstLoadedWindowWithExactCaption)
{
    auto& registry = shell::WindowRegistry::instance();
    // Held by unique_ptr because one window has to be destroyed in the middle of the test.
    auto start = std::make_unique<QWidget>();
    auto first = std::make_unique<QWidget>();
    auto second = std::make_unique<QWidget>();
    start->setWindowTitle(QStringLiteral("Início"));
    first->setWindowTitle(QStringLiteral("Vendas"));
    second->setWindowTitle(QStringLiteral("Vendas"));
    // The order of these calls is the order of the search, so first must be registered before
    // second.
    registry.add(start.get(), QStringLiteral("frmInicio"));
    registry.add(first.get(), QStringLiteral("frmPainel"));
    registry.add(second.get(), QStringLiteral("frmPainel"));
    registry.setTag(first.get(), QStringLiteral("P1"));

    // Shown in the opposite order, with second made active, so finding first can come only from
    // the order of registration.
    second->show();
    first->show();
    QApplication::setActiveWindow(second.get());
    QApplication::processEvents();

    EXPECT_TRUE(modSistema::AtivarJanelaAberta(QStringLiteral("Vendas")));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), first.get());
    EXPECT_FALSE(modSistema::AtivarJanelaAberta(QStringLiteral("vendas")));
    // A dashboard named like another window finds that window; a hidden one still counts.
    EXPECT_TRUE(modSistema::AtivarJanelaAberta(QStringLiteral("Início")));

    // Activating windows must leave their tags and the order of the registry untouched.
    EXPECT_EQ(registry.tag(first.get()), QStringLiteral("P1"));
    EXPECT_EQ(registry.windowsOfKind(QStringLiteral("frmPainel")),
              (QList<QWidget*>{first.get(), second.get()}));
    // A destroyed window leaves the list, so the caption is no longer found.
    start.reset();
    EXPECT_FALSE(modSistema::AtivarJanelaAberta(QStringLiteral("Início")));
    EXPECT_EQ(registry.windows(), (QList<QWidget*>{first.get(), second.get()}));
}

TEST(ProcessarMensagens, WheelRemainderGivesOneStepPerWholeNotchClamped)
{
    QWidget window;
    auto* bar = new QScrollBar(Qt::Vertical, &window);
    // The handler is given just the window below, so it has to find this bar among the window's
    // children by itself.
    bar->setObjectName(QStringLiteral("VScroll1"));
    bar->setRange(0, 5000);
    bar->setValue(2500);
    modGeral::InstalarProcessarMensagens(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &window);

    // The angle is in eighths of a degree, and 120 make one usual notch. A negative delta turns
    // the wheel towards the user and raises the bar's value.
    auto wheel = [&window](int delta) {
        QWheelEvent ev(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(&window, &ev);
    };
    // The remainder goes -40, -80, -120; only the third event completes a notch, and the bar then
    // moves by 1000.
    wheel(-40);
    wheel(-40);
    EXPECT_EQ(bar->value(), 2500);
    wheel(-40);
    EXPECT_EQ(bar->value(), 3500); // down once, after the third
    wheel(240);
    EXPECT_EQ(bar->value(), 2500); // two notches still move one step
    wheel(90);
    wheel(-90);
    EXPECT_EQ(bar->value(), 2500); // the remainder went back to 0 without a step
    // With steps of 1000 the next two turns would land at 5500 and at -500, so they must stop at
    // the ends of the range.
    bar->setValue(4500);
    wheel(-120);
    EXPECT_EQ(bar->value(), 5000);
    bar->setValue(500);
    wheel(120);
    EXPECT_EQ(bar->value(), 0);

    // A window without the bar is left alone.
    QWidget plain;
    modGeral::InstalarProcessarMensagens(&plain);
    plain.show();
    QApplication::setActiveWindow(&plain);
    QApplication::processEvents();
    QWheelEvent ev(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(&plain, &ev);
    EXPECT_EQ(bar->value(), 0);
}

} // namespace

namespace {

TEST(DefinirIcone, ProgramIconOnTheWindowAndItsTopLevelOwner)
{
    QWidget owner;
    // Qt::Dialog makes the child a window of its own that still has an owner, so the two can carry
    // different icons.
    QWidget dialog(&owner, Qt::Dialog);
    modGeral::DefinirIcone(&dialog, QStringLiteral("AAA"), false);
    EXPECT_FALSE(dialog.windowIcon().isNull());
    EXPECT_TRUE(owner.windowIcon().isNull()); // not asked for the owner
    // A count of one means that the size is present and was not added twice.
    for (const int size : {16, 32, 48})
        EXPECT_EQ(dialog.windowIcon().availableSizes().count(QSize(size, size)), 1) << size;

    // The direct parent is dialog, which itself belongs to owner; passing true must reach the
    // outermost window and not stop at dialog.
    QWidget nested(&dialog, Qt::Dialog);
    modGeral::DefinirIcone(&nested, QStringLiteral("AAA"), true);
    EXPECT_EQ(owner.windowIcon().availableSizes(), nested.windowIcon().availableSizes());
    EXPECT_FALSE(owner.windowIcon().isNull());

    // An icon the program does not have changes nothing.
    const qint64 before = nested.windowIcon().cacheKey();
    // Setting another icon would change the cache key, so an equal key shows that the old one
    // stayed.
    modGeral::DefinirIcone(&nested, QStringLiteral("XYZ"), true);
    EXPECT_EQ(nested.windowIcon().cacheKey(), before);
}

} // namespace
