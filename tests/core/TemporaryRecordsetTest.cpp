/*
 * Checks the in-memory recordsets that CriarRecordsetTemporario builds from a layout name. A
 * recordset comes back open and empty with the layout's fields, then takes rows through AddNew,
 * setValue and Update; a row counts only once Update accepts it.
 */
#include "core/modSistema.h"
#include "platform/RuntimeError.h"
#include "platform/ado/Field.h"
#include "platform/ado/UpdatableRecordset.h"

#include <gtest/gtest.h>

using platform::Variant;

TEST(CriarRecordsetTemporario, EachLayoutHasItsTextFieldsInOrder)
{
    const struct {
        const char* layout;
        QStringList campos;
    } casos[] = {
        {"FTP", {QStringLiteral("Arquivo"), QStringLiteral("Tamanho")}},
        {"ListaArquivos", {QStringLiteral("Arquivo")}},
        {"Cubo", {QStringLiteral("Serie"), QStringLiteral("Base"), QStringLiteral("Valor")}},
        {"Arquivos", {QStringLiteral("Pasta"), QStringLiteral("Arquivo"), QStringLiteral("Data"), QStringLiteral("NomeOriginal")}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.layout);
        const auto rs = modSistema::CriarRecordsetTemporario(QString::fromLatin1(c.layout));
        ASSERT_TRUE(rs->isOpen());
        EXPECT_EQ(rs->RecordCount(), 0);
        EXPECT_TRUE(rs->isEOF());
        // Compares whole lists, so a field that is missing, extra or out of order fails.
        EXPECT_EQ(rs->fieldNames(), c.campos);
        for (int i = 0; i < rs->fieldCount(); ++i)
            EXPECT_EQ(rs->fieldType(i), platform::ado::adVarWChar);
    }
}

TEST(CriarRecordsetTemporario, RowsAddedAreReadBackInOrderAndSizesHold)
{
    auto rs = modSistema::CriarRecordsetTemporario(QStringLiteral("FTP"));
    // The second row has no size: its field is never set and must read back as null, not as an
    // empty text.
    const QList<QPair<QString, QString>> linhas = {{QStringLiteral("Vendas.lum"), QStringLiteral("4,88 KB")},
                                                   {QStringLiteral("Compras.lum"), QString()}};
    for (const auto& [arquivo, tamanho] : linhas) {
        rs->AddNew();
        rs->setValue(QStringLiteral("Arquivo"), Variant(arquivo));
        if (!tamanho.isEmpty())
            rs->setValue(QStringLiteral("Tamanho"), Variant(tamanho));
        rs->Update();
    }
    ASSERT_EQ(rs->RecordCount(), 2);
    // Adding rows leaves the cursor on the last one, so reading starts by going back to the first.
    rs->MoveFirst();
    EXPECT_EQ(rs->value(QStringLiteral("Arquivo")).toString(), QStringLiteral("Vendas.lum"));
    EXPECT_EQ(rs->value(QStringLiteral("Tamanho")).toString(), QStringLiteral("4,88 KB"));
    rs->MoveNext();
    EXPECT_EQ(rs->value(QStringLiteral("Arquivo")).toString(), QStringLiteral("Compras.lum"));
    EXPECT_TRUE(rs->value(QStringLiteral("Tamanho")).isNull());

    // A name longer than its field is refused and the recordset keeps what it had.
    rs->AddNew();
    // At 201 characters the value is over the field's size. setValue still takes it; the refusal
    // comes from Update, which is why only that call is expected to throw.
    rs->setValue(QStringLiteral("Arquivo"), Variant(QString(201, QLatin1Char('x'))));
    EXPECT_THROW(rs->Update(), platform::RuntimeError);
    // Drops the refused row that is still pending, so the count stays at the two rows added
    // before.
    rs->CancelUpdate();
    EXPECT_EQ(rs->RecordCount(), 2);

    // Two recordsets are independent of each other.
    const auto outro = modSistema::CriarRecordsetTemporario(QStringLiteral("FTP"));
    EXPECT_EQ(outro->RecordCount(), 0);
}

TEST(CriarRecordsetTemporario, UnknownLayoutFails)
{
    // "ftp2" differs from a known layout by its ending, so a match on the beginning of the name
    // would let it through.
    for (const char* nome : {"", "ftp2", "Outro"})
        EXPECT_THROW(modSistema::CriarRecordsetTemporario(QString::fromLatin1(nome)), platform::RuntimeError) << nome;
}
