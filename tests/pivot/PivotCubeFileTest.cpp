/*
 * Checks what a saved cube file gives back and what a load refuses. A builder fills a cube, Save
 * writes it, and snapshot turns a cube into text, so that a source and its loaded copy, or one
 * cube before and after a refused load, can be compared in one step. Files with false sizes come
 * from Payload, whose bytes sealEarlierLayout compresses and encrypts. The load limits and the
 * data kept from loaded files belong to the whole process, so a test that changes a limit has to
 * put it back before the next one runs.
 */
#include "PivotTestSupport.h"

#include "common/TestMain.h"
#include "pivot/CubeFile.h"
#include "common/TestPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sodium.h>
#include <zstd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/resource.h>

using namespace pivot;
using pivot_test::errorOf;
using pivot_test::names;

namespace {

// Also one of the texts searched for in a saved file, so it has to stay long enough not to turn up
// there by chance.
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
    // Variable names are the keys of the footer settings: the region's footer type and expression
    // below are stored under ID3_Valor, and snapshot reads them back under the same name.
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
    // City now comes before the region on the row axis, and a later test expects that order from
    // the file. AddRow is not affected: the rows below still give the region's value first, in the
    // order the fields were added.
    city.setPosition(0);
    QRandomGenerator rng(3);
    for (int i = 0; i < rows; ++i) {
        // A braced list is evaluated from left to right, so the generator is drawn from in a fixed
        // order and one seed gives the same rows on each call. About one quantity in five is left
        // null, and the calculated field gets a plain 0.
        cube.AddRow({QStringLiteral("Cidade Secreta %1").arg(rng.bounded(3)), QStringLiteral("c%1").arg(rng.bounded(7)),
                     2020 + int(rng.bounded(3)), rng.bounded(2) ? "Web" : "Loja", double(rng.bounded(10000)) / 100.0,
                     rng.bounded(5) ? QVariant(int(rng.bounded(50))) : QVariant(), 0});
    }
    // The lookups by name come after the rows, since it is the rows that bring the items. Callers
    // go down to 10 rows and still expect c3 and Loja among them.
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
        // One line of text per field, so a failed comparison points at the field that differs.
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
    // A loaded cube comes with auto refresh off, so the results are brought up to date here before
    // the counts and cells are read. Taking a snapshot therefore recalculates the cube it is
    // given.
    cube.RecalcData();
    out << QString::number(cube.RowCount()) + "x" + QString::number(cube.ColCount());
    // Seventeen significant digits tell any two different doubles apart: 0.1 + 0.2 prints as
    // 0.30000000000000004, not as 0.3. The text beside it covers number formats and captions for
    // missing data.
    for (int r = 0; r < cube.RowCount(); ++r)
        for (int c = 0; c < cube.ColCount(); ++c)
            out << cube.TextValue(r, c) + "/" + QString::number(cube.DataValue(r, c), 'g', 17);
    return out;
}

QString tempPath(const QString& name)
{
    // The files stay in the program folder after a test, so two tests that use one name overwrite
    // each other's file.
    return QDir(testing_support::programFolder()).filePath(name);
}

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened gives an empty array, which the size checks of the callers
    // catch.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper, not
    // the test that called it. The file is flushed and closed when f goes out of scope, so the
    // caller can load it at once.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(PivotCubeFile, SaveWithDataAndLoadGiveBackEverything)
{
    PivotCube original;
    buildCube(original, 3000);
    const QString path = tempPath("full.cub");
    // Option 3 writes the rows along with the definition; option 2, used in the next test, writes
    // the definition alone. The number is passed by pointer, and Save leaves it as it was.
    int option = 3;
    EXPECT_TRUE(original.Save(path, &option));
    EXPECT_EQ(option, 3);
    const QStringList want = snapshot(original);

    PivotCube loaded;
    loaded.setPassword(kPassword);
    // Starts at -1 so that a listener that was not called cannot pass for one that saw an empty
    // cube. The connection is direct: the listener runs inside Load, before it returns.
    int rowsSeen = -1;
    connectDirect(&loaded, &PivotCube::LoadCompleted, [&] { rowsSeen = loaded.RowCount(); });
    QSignalSpy filters(&loaded, &PivotCube::Filter);
    ASSERT_TRUE(loaded.Load(path)) << int(loaded.lastLoadStatus());
    EXPECT_EQ(loaded.lastLoadStatus(), PivotCube::LoadStatus::Ok);
    // The file holds hidden items, yet restoring them raises no Filter signal, as no user changed
    // a filter.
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
    // No rows means no lines, though the row and column fields are all back.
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
    // Each chunk is a four-byte length followed by that many bytes. lastChunk ends up at the
    // length of the final one, so cutting the file there leaves whole chunks but no end mark.
    for (qsizetype at = 52; at + 4 <= bytes.size();) {
        quint32 len = 0;
        std::memcpy(&len, bytes.constData() + at, 4);
        lastChunk = at;
        at += 4 + qsizetype(len);
    }
    // Inverts one bit, worth 4, so the effect depends on the byte it lands in. At offset 9, the
    // high byte of the version, version 1 becomes 1025. At 53 a chunk length changes by 1024 and
    // the chunk ends in the wrong place. At 55 it changes by 4 << 24, which is 64 MiB.
    const auto flip = [&](qsizetype at) {
        QByteArray b = bytes;
        b[at] = char(b[at] ^ 0x04);
        return b;
    };
    // Offset 8 is the low byte of the version, so the file now claims version 2.
    QByteArray future = bytes;
    future[8] = 2;
    // The seed matters: in one case these bytes follow a good header, where the first four are
    // read as a chunk length, and the status expected there depends on that number.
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
    // The header is 52 bytes: magic at 0, version at 8, flags at 10, salt at 12 and stream header
    // at 28. Magic, version, flags and lengths are judged before anything is decrypted and have
    // statuses of their own. A changed salt gives another key, and a changed stream header another
    // stream, so both show as failed authentication, just like a wrong password.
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
        // Replaces the password buildCube has set, and does so before the snapshot, so the state
        // compared is the one the load started from.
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
    // A path that does not exist is told apart from a file with bad contents: Io, not NotACube.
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
    // The list takes a text from each part of the cube: items, field names, the connection, the
    // record source, a caption, a variable name and the password itself. The Base64 form is
    // searched too, because a text encoded on its own would not show up as plain bytes.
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
    // A missing folder and a place where no file can be created both end in the same error as a
    // write that breaks off.
    EXPECT_EQ(errorOf([&] { small.Save(tempPath("no/such/folder/x.cub"), &option); }), 75);
    EXPECT_EQ(errorOf([&] { small.Save("/proc/x.cub", &option); }), 75);

    // A write that fails part-way (file size limit) leaves the old file and no temporary file.
    PivotCube big;
    buildCube(big, 200000);
    // By default, writing past the file size limit ends the process with SIGXFSZ. Ignored, the
    // signal leaves the write to fail with an error that Save can report, so this has to come
    // before the limit is set.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    // Lowers the soft limit alone, so it can be raised again. The file of 200,000 rows grows well
    // past 64 KiB, so the write breaks off part-way.
    limit.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The error is stored first and checked after the limit is back, so that nothing else, such as
    // test output, is written under the limit.
    const int error = errorOf([&] { big.Save(path, &option); });
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(error, 75);
    EXPECT_EQ(readAll(path), old);
    // The temporary files start with a dot, and entryList leaves such names out unless
    // QDir::Hidden is given.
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
    // Equal identities mean that both views read one copy of the rows rather than two equal ones.
    EXPECT_EQ(a.dataIdentity(), b.dataIdentity());
    EXPECT_FALSE(wrong.Load(path)) << "a wrong password never reaches the shared data";
    // Each view keeps its own layout and filters.
    a.Fields().Item("city").DataItems().Item("c1").setVisible(false);
    EXPECT_TRUE(b.Fields().Item("city").DataItems().Item("c1").Visible());
    // Loading leaves auto refresh off, so each view is recalculated by hand. The one without c1
    // then has fewer lines.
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
        // A name of its own, so that no other view holds this data. Even a sole holder has to copy
        // before it adds a row, because the next load of the unchanged file is given the same
        // data: 5,000 rows for later, 5,001 for only.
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

TEST(PivotCubeFile, AFileStaysLoadedAfterItsLastViewUntilTheFileChanges)
{
    // Data kept from files that earlier tests loaded would count in the byte totals below.
    CubeFile::releaseRetained();
    PivotCube source;
    buildCube(source, 5000);
    const QString path = tempPath("kept.cub");
    int option = 3;
    ASSERT_TRUE(source.Save(path, &option));
    const auto load = [&](PivotCube& cube) {
        cube.setPassword(kPassword);
        return cube.Load(path);
    };
    const void* first = nullptr;
    {
        // The view closes at the end of this block, so from then on only the retained copy keeps
        // the data alive. The next load has to find that copy and give the same identity.
        PivotCube closed;
        ASSERT_TRUE(load(closed));
        first = closed.dataIdentity();
    }
    EXPECT_GT(CubeFile::retainedBytes(), 0u);
    PivotCube reopened;
    ASSERT_TRUE(load(reopened));
    EXPECT_EQ(reopened.dataIdentity(), first) << "an unchanged file is not read again";

    // The cube rebuilt and saved again, even to the same size and time, is read afresh: never the old data.
    const QDateTime time = QFileInfo(path).lastModified();
    const qint64 size = QFileInfo(path).size();
    ASSERT_TRUE(source.Save(path, &option));
    ASSERT_EQ(QFileInfo(path).size(), size);
    QFile same(path);
    ASSERT_TRUE(same.open(QIODevice::ReadWrite));
    ASSERT_TRUE(same.setFileTime(time, QFileDevice::FileModificationTime));
    same.close();
    PivotCube resaved;
    ASSERT_TRUE(load(resaved));
    // reopened still holds the first data, so its identity cannot have passed to the new data by
    // chance.
    EXPECT_NE(resaved.dataIdentity(), first);
    source.AddRow({"z", "z", 2021, "Web", 1, 1, 0});
    ASSERT_TRUE(source.Save(path, &option));
    PivotCube rebuilt;
    ASSERT_TRUE(load(rebuilt));
    EXPECT_EQ(rebuilt.factRowCount(), 5001);
    // Three saves to one path have been loaded by now. The total equals the last one alone, so a
    // new load replaces the path's entry instead of adding to it.
    EXPECT_EQ(CubeFile::retainedBytes(), rebuilt.dataMemoryBytes()) << "one file keeps one entry";

    // A file that is gone gives its memory back at the next load; release gives back all.
    PivotCube other;
    buildCube(other, 100);
    const QString otherPath = tempPath("other.cub");
    ASSERT_TRUE(other.Save(otherPath, &option));
    // Removing the file frees nothing by itself; the load of the other file below is what drops
    // the entry.
    ASSERT_TRUE(QFile::remove(path));
    PivotCube next;
    next.setPassword(kPassword);
    ASSERT_TRUE(next.Load(otherPath));
    EXPECT_EQ(CubeFile::retainedBytes(), next.dataMemoryBytes());
    // Release ends the retained hold, not that of the views: the total falls to 0 while next still
    // counts its 100 rows.
    CubeFile::releaseRetained();
    EXPECT_EQ(CubeFile::retainedBytes(), 0u);
    EXPECT_EQ(next.factRowCount(), 100) << "a view keeps the data it holds";

    // At most eight files are kept: the ninth loaded pushes out the first.
    std::size_t bytes = 0;
    // One cube is saved under nine names, so each entry has the same size and the total can be
    // checked as a multiple. Each view closes at the end of its turn, so the count of eight is not
    // owed to open views.
    for (int i = 0; i < 9; ++i) {
        const QString name = tempPath(QStringLiteral("many%1.cub").arg(i));
        ASSERT_TRUE(other.Save(name, &option));
        PivotCube one;
        one.setPassword(kPassword);
        ASSERT_TRUE(one.Load(name));
        bytes = one.dataMemoryBytes();
    }
    EXPECT_EQ(CubeFile::retainedBytes(), 8 * bytes);
    CubeFile::releaseRetained();
}

TEST(PivotCubeFile, ArraysOfManyFramesLoadAlikeOnAnyThreadCount)
{
    // A measure array of several batches of frames (5.6 MB of doubles): each thread count loads the same cells; a byte altered in a later frame of that array is refused and leaves the cube as it was.
    PivotCube source;
    source.setPassword(kPassword);
    source.Fields().Add("k", "k", RowArea);
    source.Fields().Add("v", "v", DataArea);
    // In steps of 1/1024 each value is below 2^31, and 700,000 of them add up to less than 2^51,
    // under the 2^53 up to which a double holds whole numbers exactly. That is why the cells can
    // be compared for equality whatever order the threads add in.
    QRandomGenerator rng(11);
    QVariantList rows;
    for (int i = 0; i < 700000; ++i)
        // 31 significant bits in steps of 1/1024: stored as doubles, and summed exactly in any order.
        rows << QVariant(QVariantList{int(rng.bounded(50)), double(rng.bounded(1u << 31)) / 1024.0});
    source.AddRowEx(rows);
    const QString path = tempPath("frames.cub");
    int option = 3;
    ASSERT_TRUE(source.Save(path, &option));
    const QByteArray bytes = readAll(path);
    ASSERT_GT(bytes.size(), 3 << 20);
    QByteArray altered = bytes;
    // Three quarters into the file is inside the measure array, past its first frames, so earlier
    // frames have already been read correctly when the altered one is met.
    const qsizetype at = bytes.size() * 3 / 4;
    altered[at] = char(altered[at] ^ 0x10);
    const QString alteredPath = tempPath("frames-altered.cub");
    writeAll(alteredPath, altered);
    source.RecalcData();
    for (int threads : {1, 2, 8}) {
        PivotCube cube;
        cube.setPassword(kPassword);
        cube.setWorkerThreads(threads);
        ASSERT_TRUE(cube.Load(path)) << threads;
        ASSERT_EQ(cube.RowCount(), source.RowCount()) << threads;
        for (int r = 0; r < cube.RowCount(); ++r)
            ASSERT_EQ(cube.DataValue(r, 0), source.DataValue(r, 0)) << threads << ": " << r;
        // The same cube has just loaded the good file. A load that put frames in place as they
        // arrived would show here as a changed cube; the row count must still be 700,000.
        EXPECT_FALSE(cube.Load(alteredPath)) << threads;
        EXPECT_EQ(cube.lastLoadStatus(), PivotCube::LoadStatus::Authentication) << threads;
        EXPECT_EQ(cube.factRowCount(), 700000) << threads;
    }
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
    // One cube takes all the loads, so anything left behind by a refused one would show up in a
    // later turn.
    PivotCube cube;
    cube.setPassword(kPassword);
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        QByteArray b = bytes;
        // The bit moves along with the offset: byte 0 has bit 0 inverted, byte 9 bit 1, byte 15
        // bit 7. The sweep writes and loads a file per byte, which is why the cube has just 40
        // rows.
        b[at] = char(b[at] ^ (1 << (at % 8)));
        writeAll(altered, b);
        ASSERT_FALSE(cube.Load(altered)) << "byte " << at << " of " << bytes.size();
        ASSERT_EQ(cube.RowCount(), 0);
    }
    // The unaltered bytes load into the same cube, which shows that the refusals came from the
    // changed bits and not from the password or the cube.
    writeAll(altered, bytes);
    EXPECT_TRUE(cube.Load(altered));
}

namespace {

// The cube that tests/data/pivot/cube_v1.cub holds, saved by the first file layout (one zstd frame across the
// chunks) under "old-format-key".
void buildEarlierLayoutCube(PivotCube& cube)
{
    const Field region = cube.Fields().Add("region", "Region", RowArea);
    cube.Fields().Add("city", "City", RowArea);
    cube.Fields().Add("year", "Year", ColumnArea);
    cube.Fields().Add("channel", "Channel", PageArea);
    const Field value = cube.Fields().Add("value", "Value", DataArea);
    const Field qty = cube.Fields().Add("qty", "Qty", DataArea);
    value.setVarName("V");
    qty.setVarName("Q");
    qty.setAggregateFunc(2);
    region.setGroupFooterCaption("Subtotal");
    // Seed, row count and the order of the draws are tied to the stored fixture. A change to any
    // of them gives other rows, and the comparison with the file fails.
    QRandomGenerator rng(3);
    for (int i = 0; i < 3000; ++i) {
        cube.AddRow({QStringLiteral("R%1").arg(rng.bounded(4)), QStringLiteral("c%1").arg(rng.bounded(300)),
                     2020 + int(rng.bounded(3)), rng.bounded(2) ? "Web" : "Loja", double(rng.bounded(10000)) / 100.0,
                     rng.bounded(5) ? QVariant(int(rng.bounded(50))) : QVariant()});
    }
    cube.Fields().Item("city").DataItems().Item("c3").setVisible(false);
    cube.Fields().Item("region").DataItems().Item("R1").setCaption("First");
}

// A file of the first layout around a payload written by hand: the header, then the payload as one zstd frame
// in one final chunk.
QByteArray sealEarlierLayout(const QByteArray& payload, const char* password, quint16 flags)
{
    // compressBound gives room for the worst case, and the resize cuts the buffer to the bytes
    // written.
    std::vector<char> frame(ZSTD_compressBound(std::size_t(payload.size())));
    frame.resize(ZSTD_compress(frame.data(), frame.size(), payload.constData(), std::size_t(payload.size()), 3));
    QByteArray out(52, 0);
    std::memcpy(out.data(), "LUMCUBE\x1a", 8);
    const quint16 version = 1;
    std::memcpy(out.data() + 8, &version, 2);
    // Bit 0 is set by the callers whose payload has dictionary or row sections. Bit 1 marks the
    // block layout and stays clear here, as the payload is a single frame.
    std::memcpy(out.data() + 10, &flags, 2);
    // Needs sodium_init to have run, which the tests that call this check first. The salt is fresh
    // each time, so two files from one payload differ.
    randombytes_buf(out.data() + 12, 16);
    QByteArray msg("lumetra-cube-v1", 16);
    msg += password;
    unsigned char key[32];
    auto* header = reinterpret_cast<unsigned char*>(out.data());
    // The salt from the header is the hash key, so the same password gives another cipher key in
    // each file.
    crypto_generichash(key, 32, reinterpret_cast<const unsigned char*>(msg.constData()), std::size_t(msg.size()),
                       header + 12, 16);
    crypto_secretstream_xchacha20poly1305_state st;
    crypto_secretstream_xchacha20poly1305_init_push(&st, header + 28, key);
    // Has to follow init_push, which fills the last 24 bytes of the header. Those bytes are
    // authenticated with the chunk, and a copy made before the call would still hold zeros there.
    const QByteArray ad = out;
    std::vector<unsigned char> c(frame.size() + crypto_secretstream_xchacha20poly1305_ABYTES);
    unsigned long long clen = 0;
    // The final tag is how a reader knows that no chunk is missing after this one. The output is
    // longer than the frame by the ABYTES added to its buffer.
    crypto_secretstream_xchacha20poly1305_push(&st, c.data(), &clen, reinterpret_cast<const unsigned char*>(frame.data()),
                                               frame.size(), reinterpret_cast<const unsigned char*>(ad.constData()), 52,
                                               crypto_secretstream_xchacha20poly1305_TAG_FINAL);
    const quint32 len = quint32(clen);
    out.append(reinterpret_cast<const char*>(&len), 4);
    out.append(reinterpret_cast<const char*>(c.data()), qsizetype(clen));
    return out;
}

// A cube payload written by hand, as a file from anywhere may lie about its sizes.
class Payload {
public:
    // The argument's type sets the number of bytes written, in the byte order of the machine.
    // Hence the casts at the calls: a bare 1 would go out as a four-byte int even where the format
    // has one byte.
    template <typename T>
    void raw(T v)
    {
        m_bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void text(const char* t)
    {
        // The length counts bytes and leaves out the terminator, which is not written either.
        raw(quint32(std::strlen(t)));
        m_bytes.append(t);
    }
    // A section as long as what body writes.
    void section(quint16 id, const std::function<void()>& body)
    {
        // The length stands before the contents but is known only after them. So what was written
        // so far is set aside, body writes into the empty buffer, and the result goes behind its
        // id and length. After "AB", a body of 4 bytes gives AB, 2 bytes of id, 8 of length
        // holding 4, then the 4 bytes.
        QByteArray outer;
        outer.swap(m_bytes);
        body();
        QByteArray inner;
        inner.swap(m_bytes);
        m_bytes.swap(outer);
        raw(id);
        raw(quint64(inner.size()));
        m_bytes.append(inner);
    }
    // Settings, look and source without properties.
    void emptyHead()
    {
        // Each section is 2 + 8 + 4 = 14 bytes, with a property count of 0 as its contents.
        for (quint16 id : {quint16(1), quint16(2), quint16(3)})
            section(id, [&] { raw(quint32(0)); });
    }
    // The definition of one field: a measure in the data area or a dimension on rows.
    void oneField(bool measure)
    {
        // A property is its name, a one-byte type and the value: type 3 is a text, 4 a flag and 1
        // a 64-bit number. The commas are comma operators, so the calls on a line run from left to
        // right.
        section(4, [&] {
            raw(quint32(1));                          // one field
            raw(quint32(3));                          // three properties
            text("Name"), raw(quint8(3)), text("v");
            text("Measure"), raw(quint8(4)), raw(quint8(measure));
            text("Orientation"), raw(quint8(1)), raw(qint64(measure ? 3 : 2));
        });
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    // What has been written so far or, while section() runs its body, just the contents of that
    // section.
    QByteArray m_bytes;
};

// The payload of a cube with one measure whose column declares `rows` rows of doubles; the column bytes are left
// out, as a file that lies about its size would.
QByteArray payloadDeclaringRows(quint64 rows)
{
    Payload p;
    p.emptyHead();
    p.oneField(true);
    p.section(5, [&] { p.raw(quint32(1)), p.raw(quint8(0)); });   // the measure has no dictionary
    // Written with raw because section() would put in the true length. The section declares 16
    // bytes of head plus 8 for each row, but ends after the head: for 2^31 - 1 rows that is
    // 17,179,869,192 bytes claimed and 16 present. rows is 64 bits wide, so the product does not
    // overflow.
    p.raw(quint16(6));
    p.raw(quint64(8 + 4 + 4 + rows * 8));
    p.raw(rows);
    p.raw(quint32(1));
    p.raw(quint8(1)), p.raw(quint8(8)), p.raw(quint8(0)), p.raw(quint8(0));   // a measure of doubles, no bitmaps
    return p.bytes();
}

long peakResidentKiB()
{
    // On Linux ru_maxrss is in KiB and is a high-water mark that does not fall again. Memory taken
    // and freed inside a load therefore still counts, as far as it goes above the peak reached
    // before.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST(PivotCubeFile, FilesOfTheEarlierLayoutStillLoad)
{
    const QString fixture = testing_support::sourcePath(QStringLiteral("tests/data/pivot/cube_v1.cub"));
    const QByteArray bytes = readAll(fixture);
    ASSERT_GT(bytes.size(), 52);
    // Bit 1 of the flags tells the layouts apart. A fixture saved again by newer code would have
    // it set and would no longer exercise the earlier layout.
    ASSERT_EQ(bytes[10] & 2, 0) << "the fixture holds one frame across its chunks";
    PivotCube built;
    buildEarlierLayoutCube(built);
    PivotCube loaded;
    loaded.setPassword("old-format-key");
    ASSERT_TRUE(loaded.Load(fixture)) << int(loaded.lastLoadStatus());
    // The expected state is built in code and not read from the fixture, so both the rows and the
    // settings of the old file are checked.
    const QStringList want = snapshot(built);
    EXPECT_EQ(snapshot(loaded), want);
    EXPECT_EQ(loaded.factRowCount(), 3000);

    // Saved again, it takes the block layout and still reads back the same.
    const QString path = tempPath("relayout.cub");
    int option = 3;
    loaded.Save(path, &option);
    EXPECT_NE(readAll(path)[10] & 2, 0);
    PivotCube again;
    again.setPassword("old-format-key");
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(snapshot(again), want);
}

TEST(PivotCubeFile, LoadRefusesDataAboveTheMemoryLimit)
{
    struct LimitGuard {
        // A destructor restores the limit even when a failed ASSERT leaves the test early; a 64
        // KiB limit left behind would make later tests' loads fail.
        ~LimitGuard() { PivotCube::setLoadMemoryLimit(0); }
    } restore;
    ASSERT_GE(sodium_init(), 0);
    PivotCube source;
    buildCube(source, 20000);
    const QString saved = tempPath("limited.cub");
    int option = 3;
    source.Save(saved, &option);
    const QString lying = tempPath("lying.cub");
    writeAll(lying, sealEarlierLayout(payloadDeclaringRows(0x7FFFFFFF), kPassword, 1));

    struct Case {
        const char* what;
        QString path;
        std::size_t limit;   // 0: the default, half of the physical memory
    };
    const Case cases[] = {
        {"a saved cube above a small limit", saved, 64 << 10},
        {"2^31 - 1 rows of doubles declared (16 GiB)", lying, 0},
        {"the same under a small limit", lying, 64 << 10},
    };
    for (const Case& c : cases) {
        PivotCube::setLoadMemoryLimit(c.limit);
        PivotCube cube;
        buildCube(cube, 10);
        const QStringList before = snapshot(cube);
        QSignalSpy completed(&cube, &PivotCube::LoadCompleted);
        // Taken after the 10-row cube is built and its snapshot made, so that their memory is not
        // charged to the load.
        const long peak = peakResidentKiB();
        EXPECT_FALSE(cube.Load(c.path)) << c.what;
        // The peak is in KiB, so 32 << 10 is 32 MiB: room for small buffers, but far below the 16
        // GiB that the file declares.
        EXPECT_LT(peakResidentKiB() - peak, 32 << 10) << c.what << ": nothing large was allocated";
        EXPECT_EQ(cube.lastLoadStatus(), PivotCube::LoadStatus::TooLarge) << c.what;
        EXPECT_EQ(completed.count(), 1) << c.what;
        EXPECT_EQ(snapshot(cube), before) << c.what;
    }
    // Under the default limit the saved cube loads.
    PivotCube::setLoadMemoryLimit(0);
    EXPECT_GE(PivotCube::loadMemoryLimit(), std::size_t(1) << 20);
    PivotCube cube;
    cube.setPassword(kPassword);
    EXPECT_TRUE(cube.Load(saved));
    EXPECT_EQ(cube.factRowCount(), 20000);
}

namespace {

// Restores the shared load limits when it goes.
struct LoadLimitsGuard {
    // Zero stands for the default in each setting, so the guard need not remember what was set
    // before.
    ~LoadLimitsGuard()
    {
        PivotCube::setLoadMemoryLimit(0);
        PivotCube::setLoadExpansion(0, 0);
    }
};

// A payload whose settings hold one property of the given tag and count, and nothing after the count.
QByteArray payloadClaiming(quint8 tag, quint32 count)
{
    Payload p;
    // The section length is true here; the false figure is the count, which promises up to 2^31 -
    // 1 entries where the section ends. The load has to weigh the count before it reserves room
    // for it.
    p.section(1, [&] {
        p.raw(quint32(1));
        p.text("Lista"), p.raw(tag), p.raw(count);
    });
    return p.bytes();
}

} // namespace

TEST(PivotCubeFile, EverythingALoadAllocatesIsPlannedAgainstOneBudgetBeforeItIsAllocated)
{
    LoadLimitsGuard restore;
    ASSERT_GE(sodium_init(), 0);
    Payload properties;   // a property list of 2^20 entries
    properties.section(1, [&] { properties.raw(quint32(1) << 20); });
    Payload items;        // a dimension of 2^31 - 1 items
    items.emptyHead();
    items.oneField(false);
    items.section(5, [&] { items.raw(quint32(1)), items.raw(quint8(1)), items.raw(quint32(0x7FFFFFFF)); });
    Payload skipped;      // a section of a later version, 255 MiB long
    skipped.emptyHead();
    // Written by hand, as section() would record the real length of 0. The id is one the reader
    // does not know, so the section would be skipped, and its length still counts against the
    // budget.
    skipped.raw(quint16(0x7000)), skipped.raw(quint64(255) << 20);
    struct Case {
        const char* what;
        QByteArray payload;
        quint16 flags;
    };
    // The files are under 1 KiB, so 64 times their size is less than the 64 MiB floor and the
    // floor is their budget. The 255 MiB section exceeds it outright; 2^20 properties do so once
    // each is planned at more than 64 bytes.
    const Case cases[] = {
        {"a property list longer than the budget", properties.bytes(), 0},
        {"a map of 2^31 - 1 entries", payloadClaiming(7, 0x7FFFFFFF), 0},
        {"a map of 2^31 - 1 numbers", payloadClaiming(6, 0x7FFFFFFF), 0},
        {"a list of 2^31 - 1 texts", payloadClaiming(8, 0x7FFFFFFF), 0},
        {"a dictionary of 2^31 - 1 items", items.bytes(), 1},
        {"a skipped section longer than the budget", skipped.bytes(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = tempPath("claims.cub");
        writeAll(path, sealEarlierLayout(c.payload, kPassword, c.flags));
        ASSERT_LT(QFileInfo(path).size(), 1024);
        PivotCube cube;
        buildCube(cube, 10);
        const QStringList before = snapshot(cube);
        QSignalSpy completed(&cube, &PivotCube::LoadCompleted);
        const long peak = peakResidentKiB();
        EXPECT_FALSE(cube.Load(path));
        EXPECT_LT(peakResidentKiB() - peak, 32 << 10) << "nothing large was allocated";
        EXPECT_EQ(cube.lastLoadStatus(), PivotCube::LoadStatus::TooLarge);
        EXPECT_EQ(completed.count(), 1);
        EXPECT_EQ(snapshot(cube), before);
    }
}

TEST(PivotCubeFile, TheBudgetFollowsTheFileSizeBetweenTheFloorAndTheLimit)
{
    LoadLimitsGuard restore;
    const std::size_t MiB = std::size_t(1) << 20;
    // A fixed limit keeps the table independent of the memory of the machine, on which the default
    // limit depends.
    PivotCube::setLoadMemoryLimit(1024 * MiB);
    struct Case {
        std::size_t ratio, floor;
        quint64 file;
        std::size_t budget;
    };
    // The budget is the file size times the ratio, raised to the floor and then cut to the limit.
    // So 289 KiB gives about 18 MiB and rises to 64, 3 MiB gives 192, and 73 MiB gives 4,672 and
    // is cut to 1,024.
    const Case cases[] = {
        {0, 0, 0, 64 * MiB},             // the defaults: 64 times the file, at least 64 MiB
        {0, 0, 289 << 10, 64 * MiB},
        {0, 0, 3 * MiB, 192 * MiB},
        {0, 0, 73 * MiB, 1024 * MiB},    // at most the limit
        {8, 16 * MiB, 4 * MiB, 32 * MiB},
        {1, 16 * MiB, 10 * MiB, 20 * MiB},   // a ratio below 2 counts as 2
    };
    for (const Case& c : cases) {
        PivotCube::setLoadExpansion(c.ratio, c.floor);
        EXPECT_EQ(PivotCube::loadBudget(c.file), c.budget) << c.ratio << " " << c.file;
    }
    PivotCube::setLoadMemoryLimit(0);
    EXPECT_LE(PivotCube::loadMemoryLimit(), std::size_t(4) << 30);
}

TEST(PivotCubeFile, ACubeThatCompressesFarBeyondTheRatioIsPaddedSoThatItsOwnLoadTakesIt)
{
    LoadLimitsGuard restore;
    // 600,000 equal rows: some 2 MiB in memory that compress to almost nothing.
    PivotCube::setLoadExpansion(8, std::size_t(33) << 19);
    // The floor set above is 16.5 MiB and the ratio 8, so a file must be larger than 16.5 / 8,
    // about 2.06 MiB, before its size raises the budget over the floor. These rows compress to far
    // less, so the saved file has to be filled up.
    PivotCube source;
    source.setPassword(kPassword);
    source.Fields().Add("regiao", "Região", RowArea);
    source.Fields().Add("ano", "Ano", ColumnArea);
    source.Fields().Add("qtd", "Qtd", DataArea);
    QVariantList batch;
    for (int i = 0; i < 10000; ++i)
        batch.append(QVariant(QVariantList{QStringLiteral("Sul"), 2024, 1}));
    // Sixty times the same 10,000 rows make the 600,000, without a list of that length.
    for (int i = 0; i < 60; ++i)
        source.AddRowEx(batch);
    const QString path = tempPath("equal.cub");
    int option = 3;
    source.Save(path, &option);
    const qint64 size = QFileInfo(path).size();
    EXPECT_GT(size, qint64(2) << 20) << "padded";
    EXPECT_LT(size, qint64(3) << 20) << "no more than the ratio asks";

    PivotCube loaded;
    loaded.setPassword(kPassword);
    ASSERT_TRUE(loaded.Load(path)) << int(loaded.lastLoadStatus());
    EXPECT_EQ(loaded.factRowCount(), 600000);
    // The budget is the file's: under a smaller ratio than the one it was padded for, it is too large (read from a
    // copy, which the data shared between views of one file does not spare).
    PivotCube::setLoadExpansion(4, std::size_t(33) << 19);
    // At ratio 4 a file of 2 to 3 MiB earns at most 12 MiB, so the 16.5 MiB floor decides, and the
    // load needs more than that.
    const QString copy = tempPath("equal-copy.cub");
    // QFile::copy does not overwrite, so a copy left by an earlier run would make it fail.
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(path, copy));
    PivotCube smaller;
    smaller.setPassword(kPassword);
    EXPECT_FALSE(smaller.Load(copy));
    EXPECT_EQ(smaller.lastLoadStatus(), PivotCube::LoadStatus::TooLarge);
}

TEST(PivotCubeFile, TextsComeBackExactlyLoneSurrogatesIncluded)
{
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("a");
    const QStringList texts = {
        lone,                                                       // a high surrogate without its pair
        QString(QChar(0xFFFD)) + QStringLiteral("a"),               // what UTF-8 would have made of it
        QStringLiteral("a") + QChar(0xDC00),                        // a low one
        QString(QChar(0xDC00)) + QChar(0xD800),                     // a pair in the wrong order
        QStringLiteral("b") + QChar(0xD83D),                        // a high one at the end
        QString::fromUtf8("\xF0\x9F\x98\x80 ç"),                    // a proper pair and an accent
    };
    PivotCube source;
    source.setPassword(kPassword);
    // The lone surrogate is placed in a field caption as well, so texts of the definition are
    // checked along with the items.
    const Field item = source.Fields().Add("item", "Item " + lone, RowArea);
    source.Fields().Add("v", "V", DataArea);
    for (const QString& t : texts)
        source.AddRow({t, 1});
    // Hidden state and caption are set on items with such names, so the load must match them to
    // the right item again, not just keep the texts.
    item.DataItems().Item(lone).setVisible(false);
    item.DataItems().Item(texts[2]).setCaption(texts[3]);
    const QString path = tempPath("surrogates.cub");
    int option = 3;
    ASSERT_NO_THROW(source.Save(path, &option));

    PivotCube loaded;
    loaded.setPassword(kPassword);
    ASSERT_TRUE(loaded.Load(path)) << int(loaded.lastLoadStatus());
    const Field back = loaded.Fields().Item("item");
    EXPECT_EQ(back.Caption(), "Item " + lone);
    EXPECT_EQ(pivot_test::names(back.DataItems()), pivot_test::names(item.DataItems()));
    // Six different texts have to give six items. If the lone surrogate had been turned into
    // U+FFFD, the first two texts would have become one.
    EXPECT_EQ(QSet<QString>(texts.begin(), texts.end()).size(), back.DataItems().Count());
    EXPECT_FALSE(back.DataItems().Item(lone).Visible());
    EXPECT_EQ(back.DataItems().Item(texts[2]).Caption(), texts[3]);
}

TEST(PivotCubeFile, ATextLongerThanALoadTakesIsNotSaved)
{
    PivotCube cube;
    buildCube(cube, 10);
    // The shift binds tighter than the |, so this is 8,388,609 characters of two bytes each,
    // 16,777,218 in all.
    cube.AddRow({QString(8 << 20 | 1, QChar(0x00E7)), "c1", 2020, "Web", 1.0, 1, 0});   // 16 MiB + 2 bytes of UTF-8
    const QString path = tempPath("long-text.cub");
    writeAll(path, "old");
    int option = 3;
    // The save itself fails, with the error of a failed write, instead of leaving a file that its
    // own load would refuse. The contents "old" are no cube; they only show whether the file was
    // touched.
    EXPECT_EQ(pivot_test::errorOf([&] { cube.Save(path, &option); }), 75);
    EXPECT_EQ(readAll(path), QByteArray("old"));
    EXPECT_TRUE(QDir(testing_support::programFolder()).entryList({".lumetra-cube-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

namespace {

// In a process of its own whose address space a load of 1 GiB cannot fit: the load fails for want of memory, says
// so, and the cube, and the program, go on.
void loadWithoutTheMemory()
{
    // A limit of 1 TiB and a ratio of 2^30 take the budget out of the way, as it would refuse the
    // file as TooLarge before any memory was asked for.
    PivotCube::setLoadMemoryLimit(std::size_t(1) << 40);
    PivotCube::setLoadExpansion(std::size_t(1) << 30, 0);
    const QString path = tempPath("gigabyte.cub");
    // 2^27 rows of eight-byte doubles are 1 GiB.
    writeAll(path, sealEarlierLayout(payloadDeclaringRows(quint64(1) << 27), kPassword, 1));
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        std::_Exit(2);
    qint64 vmKiB = 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            vmKiB = line.mid(7).trimmed().split(' ').value(0).toLongLong();
    // The limit is what the process uses now plus 256 MiB, turned from KiB into bytes: enough to
    // go on working, too little for 1 GiB. It is relative because a sanitizer build reserves a
    // large address space at the start.
    const rlimit limit{rlim_t(vmKiB + (256 << 10)) << 10, RLIM_INFINITY};
    if (vmKiB == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(3);
    PivotCube cube;
    cube.setPassword(kPassword);
    const bool loaded = cube.Load(path);
    // Each failure has its own exit code, so the code reported by the parent tells which step went
    // wrong.
    if (loaded || cube.lastLoadStatus() != PivotCube::LoadStatus::OutOfMemory)
        std::_Exit(4);
    // The cube that failed to load is filled and computed under the same address limit, which
    // shows that it and the allocator are still usable.
    buildCube(cube, 50);
    cube.RecalcData();
    std::_Exit(cube.RowCount() > 0 && !PivotCube::loadStatusText(cube.lastLoadStatus()).isEmpty() ? 0 : 5);
}

} // namespace

TEST(PivotCubeFile, OutOfMemoryIsAStatusOfItsOwnAndTheProgramGoesOn)
{
    ASSERT_GE(sodium_init(), 0);
    // In this style the child starts the program anew and runs this test up to the EXPECT_EXIT, so
    // the lines above it run there too, and the address limit stays out of the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child is this program started again: the allocator returns null there instead of ending it.
    const QByteArray asan = qgetenv("ASAN_OPTIONS");
    // The sanitizer reads its options when a program starts, so they have to be in the environment
    // before the child is launched. The colon separates the new option from any already set, and
    // the old value is put back afterwards.
    qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "allocator_may_return_null=1");
    EXPECT_EXIT(loadWithoutTheMemory(), ::testing::ExitedWithCode(0), "");
    qputenv("ASAN_OPTIONS", asan);
}
