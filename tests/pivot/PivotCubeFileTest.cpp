#include "PivotTestSupport.h"

#include "common/TestMain.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace pivot;
using pivot_test::errorOf;
using pivot_test::names;

namespace {

const char* const kPassword = "s3cret-cube-key";

// A cube with every kind of field, hidden items, captions and non-default settings.
void buildCube(PivotCube& cube, int rows = 200)
{
    cube.setPassword(kPassword);
    const Field region = cube.Fields().Add("Regiao_Secreta", "Região", RowArea);
    const Field city = cube.Fields().Add("city", "City", RowArea);
    const Field year = cube.Fields().Add("year", "Year", ColumnArea);
    const Field channel = cube.Fields().Add("channel", "Channel", PageArea);
    const Field value = cube.Fields().Add("valor", "Valor", DataArea);
    const Field qty = cube.Fields().Add("qtd", "Qtd", DataArea);
    const Field price = cube.Fields().Add("ID3_Valor / ID4_Qtd", "Preço", DataArea);
    value.setVarName("ID3_Valor");
    qty.setVarName("ID4_Qtd");
    price.setVarName("ID5_Preco");
    price.setCalculated(true);
    price.setNumberFormat("#,##0.00");
    value.setAggregateFunc(2);
    qty.setDisplayAs(3);
    region.setGroupFooterCaption("Subtotal");
    region.setGroupFooterType("ID3_Valor", 4);
    region.setGroupFooterExpression("ID3_Valor", "groupsum(ID3_Valor)/2");
    region.setRankStyle(2);
    region.setRankOn(1);
    city.setSortType(1);
    city.setWidth(2700);
    year.setExpanded(false);
    channel.setOrientation(Hidden);
    channel.setOrientation(PageArea);
    city.setPosition(0);
    QRandomGenerator rng(3);
    for (int i = 0; i < rows; ++i) {
        cube.AddRow({QStringLiteral("Cidade Secreta %1").arg(rng.bounded(3)), QStringLiteral("c%1").arg(rng.bounded(7)),
                     2020 + int(rng.bounded(3)), rng.bounded(2) ? "Web" : "Loja", double(rng.bounded(10000)) / 100.0,
                     rng.bounded(5) ? QVariant(int(rng.bounded(50))) : QVariant(), 0});
    }
    cube.Fields().Item("city").DataItems().Item("c3").setVisible(false);
    cube.Fields().Item("channel").DataItems().Item("Loja").setVisible(false);
    cube.Fields().Item("Regiao_Secreta").DataItems().Item(0).setCaption("Primeira");
    cube.setDCConnect("Provider=SQLite;Data Source=/srv/segredo.db;Password=conexao-secreta");
    cube.setDCRecordSource("SELECT * FROM vendas_secretas");
    cube.setLoadProgressNotifyDelay(3000);
    cube.setBackColor(0x123456);
    cube.setGridStyle(3);
    cube.setDataNotAvailableCaption("n/d");
    cube.setDCOptions(QVariant(7));
    cube.Font()->setName("Arial");
    cube.Font()->setBold(true);
    cube.TotalsFont()->setSize(14);
}

// Everything a reader can see of a cube, as text, for whole-cube comparisons.
QStringList snapshot(PivotCube& cube)
{
    QStringList out;
    out << QString::number(cube.LoadProgressNotifyDelay()) << QString::number(cube.BackColor())
        << QString::number(cube.GridStyle()) << cube.DataNotAvailableCaption() << cube.DCOptions().toString()
        << cube.DCConnect() << cube.DCRecordSource() << cube.Font()->Name() << QString::number(cube.Font()->Bold())
        << QString::number(cube.TotalsFont()->Size()) << cube.SQLWeekPart();
    for (int i = 0; i < cube.Fields().Count(); ++i) {
        const Field f = cube.Fields().Item(i);
        out << QStringList{f.Name(), f.Caption(), f.VarName(), QString::number(f.Orientation()),
                           QString::number(f.Position()), QString::number(f.Visible()), QString::number(f.Width()),
                           QString::number(f.Expanded()), QString::number(f.GroupFooterVisible()),
                           f.GroupFooterCaption(), QString::number(f.RankStyle()), QString::number(f.RankOn()),
                           QString::number(f.SortType()), QString::number(f.DataType()),
                           QString::number(f.AggregateFunc()), f.NumberFormat(), QString::number(f.DisplayAs()),
                           QString::number(f.Calculated()), QString::number(f.GroupFooterType("ID3_Valor")),
                           f.GroupFooterExpression("ID3_Valor")}
                   .join('|');
        out << names(f.HiddenItems()).join(',');
        QStringList captions;
        for (int k = 0; k < f.DataItems().Count(); ++k)
            captions << f.DataItems().Item(k).Caption();
        out << captions.join(',');
    }
    cube.RecalcData();
    out << QString::number(cube.RowCount()) + "x" + QString::number(cube.ColCount());
    for (int r = 0; r < cube.RowCount(); ++r)
        for (int c = 0; c < cube.ColCount(); ++c)
            out << cube.TextValue(r, c) + "/" + QString::number(cube.DataValue(r, c), 'g', 17);
    return out;
}

QString tempPath(const QString& name)
{
    return QDir(testing_support::programFolder()).filePath(name);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(PivotCubeFile, SaveWithDataAndLoadGiveBackEverything)
{
    PivotCube original;
    buildCube(original, 3000);
    const QString path = tempPath("full.cub");
    int option = 3;
    EXPECT_TRUE(original.Save(path, &option));
    EXPECT_EQ(option, 3);
    const QStringList want = snapshot(original);

    PivotCube loaded;
    loaded.setPassword(kPassword);
    int rowsSeen = -1;
    connectDirect(&loaded, &PivotCube::LoadCompleted, [&] { rowsSeen = loaded.RowCount(); });
    QSignalSpy filters(&loaded, &PivotCube::Filter);
    ASSERT_TRUE(loaded.Load(path)) << int(loaded.lastLoadStatus());
    EXPECT_EQ(loaded.lastLoadStatus(), PivotCube::LoadStatus::Ok);
    EXPECT_EQ(filters.count(), 0);
    EXPECT_FALSE(loaded.AutoDataRefresh());
    EXPECT_EQ(rowsSeen, original.RowCount()) << "a LoadCompleted listener reads the loaded counts";
    EXPECT_EQ(snapshot(loaded), want);
    EXPECT_EQ(loaded.factRowCount(), 3000);
    EXPECT_FALSE(loaded.isDynamic());
}

TEST(PivotCubeFile, SaveWithoutDataKeepsDefinitionAndSource)
{
    PivotCube original;
    buildCube(original);
    const QString path = tempPath("definition.cub");
    int option = 2;
    original.Save(path, &option);
    PivotCube loaded;
    loaded.setPassword(kPassword);
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.factRowCount(), 0);
    EXPECT_EQ(loaded.RowCount(), 0);
    EXPECT_EQ(loaded.DCConnect(), original.DCConnect());
    EXPECT_EQ(loaded.DCRecordSource(), original.DCRecordSource());
    EXPECT_EQ(names(loaded.Fields()), names(original.Fields()));
    EXPECT_EQ(names(loaded.RowFields()), QStringList({"city", "Regiao_Secreta"}));
    EXPECT_TRUE(loaded.isDynamic());
    // Hidden items and captions come back when the items do.
    loaded.AddRow({"Cidade Secreta 0", "c3", 2020, "Loja", 1, 1, 0});
    EXPECT_FALSE(loaded.Fields().Item("city").DataItems().Item("c3").Visible());
    EXPECT_FALSE(loaded.Fields().Item("channel").DataItems().Item("Loja").Visible());
}

TEST(PivotCubeFile, BadFilesFailCleanlyAndKeepThePreviousState)
{
    PivotCube source;
    buildCube(source, 20000);   // several chunks of compressed data
    const QString good = tempPath("good.cub");
    int option = 3;
    source.Save(good, &option);
    const QByteArray bytes = readAll(good);
    ASSERT_GT(bytes.size(), 200);
    // Offset of the last chunk: walk the chunk lengths.
    qsizetype lastChunk = 52;
    for (qsizetype at = 52; at + 4 <= bytes.size();) {
        quint32 len = 0;
        std::memcpy(&len, bytes.constData() + at, 4);
        lastChunk = at;
        at += 4 + qsizetype(len);
    }
    const auto flip = [&](qsizetype at) {
        QByteArray b = bytes;
        b[at] = char(b[at] ^ 0x04);
        return b;
    };
    QByteArray future = bytes;
    future[8] = 2;
    QRandomGenerator rng(11);
    QByteArray random(4096, 0);
    for (auto& c : random)
        c = char(rng.bounded(256));

    struct Case {
        const char* what;
        QByteArray file;
        const char* password;
        PivotCube::LoadStatus status;
    };
    using S = PivotCube::LoadStatus;
    const Case cases[] = {
        {"wrong password", bytes, "other", S::Authentication},
        {"empty file", QByteArray(), kPassword, S::NotACube},
        {"truncated in the magic", bytes.left(7), kPassword, S::NotACube},
        {"truncated header", bytes.left(51), kPassword, S::Truncated},
        {"header only", bytes.left(52), kPassword, S::Truncated},
        {"mid-chunk", bytes.left(52 + 4 + 100), kPassword, S::Truncated},
        {"before the final chunk", bytes.left(lastChunk), kPassword, S::Truncated},
        {"bytes after the end", bytes + QByteArray("x"), kPassword, S::Malformed},
        {"flipped magic", flip(2), kPassword, S::NotACube},
        {"flipped version", flip(9), kPassword, S::FutureVersion},
        {"flipped flags", flip(10), kPassword, S::Malformed},
        {"flipped salt", flip(20), kPassword, S::Authentication},
        {"flipped stream header", flip(40), kPassword, S::Authentication},
        {"flipped chunk length", flip(53), kPassword, S::Authentication},
        {"chunk length beyond the limit", flip(55), kPassword, S::Malformed},
        {"flipped body", flip(60), kPassword, S::Authentication},
        {"flipped last byte", flip(bytes.size() - 1), kPassword, S::Authentication},
        {"future version", future, kPassword, S::FutureVersion},
        {"random bytes", random, kPassword, S::NotACube},
        {"random after a good header", bytes.left(52) + random, kPassword, S::Malformed},
    };
    for (const Case& c : cases) {
        PivotCube cube;
        buildCube(cube, 10);
        cube.setPassword(QString::fromLatin1(c.password));
        const QStringList before = snapshot(cube);
        const QString path = tempPath("bad.cub");
        writeAll(path, c.file);
        QSignalSpy completed(&cube, &PivotCube::LoadCompleted);
        EXPECT_FALSE(cube.Load(path)) << c.what;
        EXPECT_EQ(cube.lastLoadStatus(), c.status) << c.what;
        EXPECT_EQ(completed.count(), 1) << c.what;
        EXPECT_EQ(snapshot(cube), before) << c.what;
    }
    PivotCube fresh;
    EXPECT_FALSE(fresh.Load(tempPath("does-not-exist.cub")));
    EXPECT_EQ(fresh.lastLoadStatus(), PivotCube::LoadStatus::Io);
    EXPECT_EQ(fresh.RowCount(), 0);
}

TEST(PivotCubeFile, NoTextOfTheCubeAppearsInTheFile)
{
    PivotCube cube;
    buildCube(cube);
    const QString path = tempPath("secret.cub");
    int option = 3;
    cube.Save(path, &option);
    const QByteArray bytes = readAll(path);
    for (const char* text : {"Cidade Secreta", "Regiao_Secreta", "conexao-secreta", "segredo.db", "vendas_secretas",
                             "Primeira", "ID3_Valor", kPassword}) {
        EXPECT_FALSE(bytes.contains(text)) << text;
        EXPECT_FALSE(bytes.contains(QString::fromLatin1(text).toUtf8().toBase64())) << text;
    }
    // Two saves of one cube differ (fresh salt each time).
    cube.Save(path, &option);
    EXPECT_NE(readAll(path), bytes);
}

TEST(PivotCubeFile, BadOptionsAndFailedWritesLeaveTheOldFile)
{
    PivotCube small;
    buildCube(small, 10);
    const QString path = tempPath("keep.cub");
    int option = 3;
    small.Save(path, &option);
    const QByteArray old = readAll(path);
    for (int bad : {0, 1, 4, -3}) {
        option = bad;
        EXPECT_EQ(errorOf([&] { small.Save(path, &option); }), 5) << bad;
    }
    EXPECT_EQ(errorOf([&] { small.Save(path, nullptr); }), 5);
    option = 3;
    EXPECT_EQ(errorOf([&] { small.Save(tempPath("no/such/folder/x.cub"), &option); }), 75);
    EXPECT_EQ(errorOf([&] { small.Save("/proc/x.cub", &option); }), 75);

    // A write that fails part-way (file size limit) leaves the old file and no temporary file.
    PivotCube big;
    buildCube(big, 200000);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int error = errorOf([&] { big.Save(path, &option); });
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(error, 75);
    EXPECT_EQ(readAll(path), old);
    const QStringList leftovers = QDir(testing_support::programFolder()).entryList({".lumetra-cube-*"}, QDir::Hidden | QDir::Files);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(',').toStdString();
    PivotCube again;
    again.setPassword(kPassword);
    EXPECT_TRUE(again.Load(path));
}

TEST(PivotCubeFile, ViewsOfOneFileShareItsData)
{
    PivotCube source;
    buildCube(source, 5000);
    const QString path = tempPath("shared.cub");
    int option = 3;
    source.Save(path, &option);

    PivotCube a, b, wrong;
    a.setPassword(kPassword);
    b.setPassword(kPassword);
    wrong.setPassword("nope");
    ASSERT_TRUE(a.Load(path));
    ASSERT_TRUE(b.Load(path));
    EXPECT_EQ(a.dataIdentity(), b.dataIdentity());
    EXPECT_FALSE(wrong.Load(path)) << "a wrong password never reaches the shared data";
    // Each view keeps its own layout and filters.
    a.Fields().Item("city").DataItems().Item("c1").setVisible(false);
    EXPECT_TRUE(b.Fields().Item("city").DataItems().Item("c1").Visible());
    a.RecalcData();
    b.RecalcData();
    EXPECT_NE(a.RowCount(), b.RowCount());
    // New rows detach a view from the shared data.
    b.AddRow({"x", "y", 2020, "Web", 1, 1, 0});
    EXPECT_NE(a.dataIdentity(), b.dataIdentity());
    EXPECT_EQ(a.factRowCount(), 5000);
    // A view that changes its data never changes what later views of the file load.
    {
        const QString own = tempPath("single.cub");
        source.Save(own, &option);
        PivotCube only, later;
        only.setPassword(kPassword);
        later.setPassword(kPassword);
        ASSERT_TRUE(only.Load(own));   // the sole holder of the file's data
        only.AddRow({"x", "y", 2020, "Web", 1, 1, 0});
        ASSERT_TRUE(later.Load(own));
        EXPECT_EQ(later.factRowCount(), 5000);
        EXPECT_EQ(only.factRowCount(), 5001);
    }
    // A changed file is a new entry.
    source.AddRow({"z", "z", 2021, "Web", 1, 1, 0});
    source.Save(path, &option);
    PivotCube c;
    c.setPassword(kPassword);
    ASSERT_TRUE(c.Load(path));
    EXPECT_NE(c.dataIdentity(), a.dataIdentity());
    EXPECT_EQ(c.factRowCount(), 5001);
}

TEST(PivotCubeFile, AnyAlteredByteIsRefused)
{
    PivotCube source;
    buildCube(source, 40);
    const QString path = tempPath("sweep.cub");
    int option = 3;
    source.Save(path, &option);
    const QByteArray bytes = readAll(path);
    const QString altered = tempPath("altered.cub");
    PivotCube cube;
    cube.setPassword(kPassword);
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        QByteArray b = bytes;
        b[at] = char(b[at] ^ (1 << (at % 8)));
        writeAll(altered, b);
        ASSERT_FALSE(cube.Load(altered)) << "byte " << at << " of " << bytes.size();
        ASSERT_EQ(cube.RowCount(), 0);
    }
    writeAll(altered, bytes);
    EXPECT_TRUE(cube.Load(altered));
}
