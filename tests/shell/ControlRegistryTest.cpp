// The registry of a dashboard's controls finds a control by itself, by its array and index and by the object id its
// tag holds, as the load order has it, while controls come, go and are tagged again.

#include "ui/ControlRegistry.h"

#include <QAction>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ControlRegistryTest, ControlsAreFoundByIdAndArrayWhileTheyComeGoAndAreTaggedAgain)
{
    ControlRegistry r;
    QWidget janela;
    auto novo = [&](const char* matriz, int indice, const char* tag) {
        auto* w = new QWidget(&janela);
        r.add(QString::fromLatin1(matriz), indice, w);
        r.setTag(w, QString::fromLatin1(tag));
        return w;
    };
    QWidget* fixo = novo("HScroll1", -1, "");
    // A menu item tagged with an id is never the object of that id.
    auto* item = new QAction(&janela);
    r.add(QStringLiteral("mnuOpcaoBases"), 1, item, true);
    r.setTag(item, QStringLiteral("7"));
    QWidget* modelo = novo("cubCubo", 0, "");
    QWidget* a = novo("cubCubo", 1, "7");
    QWidget* b = novo("lblTexto", 1, "8");
    QWidget* c = novo("cubCubo", 2, "8");
    QWidget* d = novo("lblTexto", 2, "texto");

    const struct {
        qint32 id;
        QObject* esperado;
    } porId[] = {{7, a}, {8, b}, {9, nullptr}, {0, nullptr}};
    for (const auto& caso : porId)
        EXPECT_EQ(r.indexOfId(caso.id), caso.esperado ? r.indexOf(caso.esperado) : -1) << caso.id;
    EXPECT_EQ(r.indexOf(fixo), 0);
    EXPECT_EQ(r.indexOf(d), r.count() - 1);
    EXPECT_EQ(r.control(QStringLiteral("cubCubo"), 2), c);
    EXPECT_EQ(r.control(QStringLiteral("HScroll1")), fixo);
    EXPECT_EQ(r.control(QStringLiteral("cubCubo"), 3), nullptr);
    EXPECT_EQ(r.elements(QStringLiteral("cubCubo")), (QList<QObject*>{modelo, a, c}));
    EXPECT_EQ(r.upperBound(QStringLiteral("lblTexto")), 2);
    EXPECT_EQ(r.upperBound(QStringLiteral("picImagem")), -1);

    // Tagged again: the old id is no longer the control's, the new one is, and an earlier control of an id stays its
    // first.
    r.setTag(a, QStringLiteral("9"));
    EXPECT_EQ(r.indexOfId(7), -1);
    EXPECT_EQ(r.indexOfId(9), r.indexOf(a));
    r.setTag(d, QStringLiteral("9"));
    EXPECT_EQ(r.indexOfId(9), r.indexOf(a));
    r.setTag(fixo, QStringLiteral("8"));
    EXPECT_EQ(r.indexOfId(8), r.indexOf(fixo));
    EXPECT_EQ(r.tag(fixo), QStringLiteral("8"));

    // Gone: the controls after it move up, and what it was the first of falls to the next.
    delete fixo;
    EXPECT_EQ(r.indexOf(item), 0);
    EXPECT_EQ(r.indexOfId(8), r.indexOf(b));
    delete b;
    EXPECT_EQ(r.indexOfId(8), r.indexOf(c));
    EXPECT_EQ(r.at(r.indexOf(c)).object, c);
    delete c;
    EXPECT_EQ(r.indexOfId(8), -1);
    EXPECT_EQ(r.upperBound(QStringLiteral("cubCubo")), 1);
    EXPECT_EQ(r.elements(QStringLiteral("cubCubo")), (QList<QObject*>{modelo, a}));
    EXPECT_EQ(r.upperBound(QStringLiteral("lblTexto")), 2);
    EXPECT_EQ(r.entryOf(b), nullptr);
    EXPECT_EQ(r.count(), 4);
}

} // namespace
