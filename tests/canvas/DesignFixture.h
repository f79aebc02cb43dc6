#pragma once

#include "canvas/DesignController.h"
#include "canvas/RepositorioTeste.h"
#include "canvas/frmPainel.h"
#include "core/modSistema.h"
#include "platform/ScriptedServices.h"
#include "platform/TwipsPerPixel.h"
#include "platform/Variant.h"
#include "repository/clsPaineis.h"
#include "repository/clsPaineis_Objetos.h"
#include "repository/modADO.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace canvas_test {

// Where an object is stored, in twips.
struct Lugar {
    qint32 x = 0, y = 0, largura = 0, altura = 0;
    bool operator==(const Lugar&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Lugar& l)
{
    return os << "(" << l.x << ", " << l.y << ", " << l.largura << " x " << l.altura << ")";
}

// Dashboard 1 ("Vendas") in a fresh working repository, shown in a window of its own at a chosen
// place on the screen, so that screen and client coordinates differ by a known amount. Mouse
// events are sent with the screen positions the test chooses.
class DesignFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::TwipsPerPixel::setOverride(15);
        modSistema::Idioma = 1;
        abrirRepositorioVazio();
        auto& p = clsPaineis::instance();
        p.Nome = QStringLiteral("Vendas");
        p.Descricao.clear();
        p.ID_Categoria = 1;
        p.Cor = QStringLiteral("16777215");
        p.Exibir_Barras = true;
        p.Barra_Horizontal = 0;
        p.Barra_Vertical = 0;
        p.Largura = 15000;
        p.Altura = 9000;
        ASSERT_TRUE(p.Incluir());
    }
    void TearDown() override
    {
        delete janela.data();
        QApplication::processEvents();
        modADO::Fecha_Conexao_ADO();
        platform::TwipsPerPixel::setOverride(0);
    }

    struct Objeto {
        QString tipo;
        Lugar lugar;
        QString ligacao = {};
        bool interacao = false;
        bool visivel = true;
        QString cor = QStringLiteral("255");
        qint32 fonte = 0;
    };

    static qint32 incluir(const Objeto& objeto)
    {
        auto& o = clsPaineis_Objetos::instance();
        o.ID_Painel_Objeto = 0;
        o.Consultar();
        o.ID_Painel = 1;
        o.Nome = objeto.tipo;
        o.Posicao_X = objeto.lugar.x;
        o.Posicao_Y = objeto.lugar.y;
        o.Largura = objeto.lugar.largura;
        o.Altura = objeto.lugar.altura;
        o.Texto = QStringLiteral("Texto");
        o.Fonte = QStringLiteral("Segoe UI");
        o.Fonte_Tamanho = 10;
        o.ID_Fonte_Dados = objeto.fonte;
        o.ID_Painel_Ligacao = objeto.ligacao;
        o.Interacao = objeto.interacao;
        o.Visivel = objeto.visivel;
        o.Cor = objeto.cor;
        o.ID_Marcador = 1;
        o.ID_Meta = 1;
        EXPECT_TRUE(o.Incluir());
        return o.ID_Painel_Objeto;
    }

    static Lugar gravado(qint32 id)
    {
        auto rs = modADO::ExecutaComando(
            QStringLiteral("SELECT Posicao_X, Posicao_Y, Largura, Altura FROM Paineis_Objetos WHERE ID_Painel_Objeto = ?"),
            {platform::Variant(id)});
        if (!rs || rs->isEOF())
            return {};
        return {rs->value(QStringLiteral("Posicao_X")).toInt(), rs->value(QStringLiteral("Posicao_Y")).toInt(),
                rs->value(QStringLiteral("Largura")).toInt(), rs->value(QStringLiteral("Altura")).toInt()};
    }

    // A column of the dashboard's row as stored.
    static platform::Variant painel(const char* coluna)
    {
        auto rs = modADO::ExecutaComando(QStringLiteral("SELECT %1 FROM Paineis WHERE ID_Painel = 1").arg(QLatin1String(coluna)));
        return rs && !rs->isEOF() ? rs->value(QString::fromLatin1(coluna)) : platform::Variant();
    }

    // The dashboard's window with its objects, in design mode, its client area at that screen place.
    void abrir(const QPoint& origem = QPoint(3, 43), const QSize& tamanho = QSize(800, 600))
    {
        delete janela.data();
        janela = new frmPainel();
        janela->setCaption(QStringLiteral("Vendas"));
        janela->setTag(QStringLiteral("P1"));
        janela->CarregarObjetos(1);
        // The client area's place, whatever frame the platform puts around it.
        janela->setGeometry(QRect(origem, tamanho));
        janela->show();
        QApplication::processEvents();
        ASSERT_EQ(janela->mapToGlobal(QPoint(0, 0)), origem);
    }

    QWidget* objeto(qint32 id) const
    {
        const int i = janela->IndiceGeral(id);
        return i < 0 ? nullptr : qobject_cast<QWidget*>(janela->Controles().at(i).object.data());
    }
    DesignController& desenho() const { return *janela->Desenho(); }
    QPoint centro(const QWidget* w) const { return w->mapToGlobal(w->rect().center()); }

    static void enviar(QWidget* alvo, QEvent::Type tipo, const QPoint& global, Qt::MouseButton botao,
                       Qt::MouseButtons botoes)
    {
        QMouseEvent evento(tipo, alvo->mapFromGlobal(QPointF(global)), QPointF(global), botao, botoes, Qt::NoModifier);
        QApplication::sendEvent(alvo, &evento);
    }
    static void pressionar(QWidget* alvo, const QPoint& global, Qt::MouseButton botao = Qt::LeftButton)
    {
        enviar(alvo, QEvent::MouseButtonPress, global, botao, botao);
    }
    static void mover(QWidget* alvo, const QPoint& global, Qt::MouseButtons botoes = Qt::LeftButton)
    {
        enviar(alvo, QEvent::MouseMove, global, Qt::NoButton, botoes);
    }
    static void soltar(QWidget* alvo, const QPoint& global, Qt::MouseButton botao = Qt::LeftButton)
    {
        enviar(alvo, QEvent::MouseButtonRelease, global, botao, Qt::NoButton);
    }
    // Press and release on the object where it is: it is selected, its handles show, and it is saved.
    void selecionar(QWidget* controle)
    {
        const QPoint ponto = centro(controle);
        pressionar(controle, ponto);
        soltar(controle, ponto);
    }

    static platform::ado::RecordsetPtr sql(const char* comando, const modADO::Valores& valores = {})
    {
        return modADO::ExecutaComando(QString::fromUtf8(comando), valores);
    }
    // One column of a stored object, or an empty value when the row is missing.
    static platform::Variant coluna(qint32 id, const char* nome)
    {
        auto rs = modADO::ExecutaComando(
            QStringLiteral("SELECT %1 FROM Paineis_Objetos WHERE ID_Painel_Objeto = ?").arg(QLatin1String(nome)),
            {platform::Variant(id)});
        return rs && !rs->isEOF() ? rs->value(0) : platform::Variant();
    }

    platform::ScriptedServices services;
    QPointer<frmPainel> janela;
};

} // namespace canvas_test
