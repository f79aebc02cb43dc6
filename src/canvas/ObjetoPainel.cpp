/*
 * Gives the different controls of a dashboard one set of property setters, so a caller can change
 * an object without knowing its class. De looks at the widget and returns the matching wrapper,
 * which passes each call on to the control. A property that the kind does not override falls
 * through to the base class, which raises error 438. The wrappers keep only a plain pointer to the
 * control and do not own it, so a wrapper must not be used after its control is deleted.
 */
#include "canvas/ObjetoPainel.h"

#include "canvas/PictureControl.h"
#include "charts/chartcontrol/ChartControl.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/Color.h"
#include "platform/RuntimeError.h"

#include <QLabel>

namespace {

// Changes a copy of the palette and sets it back, so the widget's other colour roles stay as they
// were.
void definirCor(QWidget* w, QPalette::ColorRole papel, qint32 corVb)
{
    QPalette p = w->palette();
    p.setColor(papel, platform::Color::fromVb(corVb));
    w->setPalette(p);
}

// Texts, link texts and shapes.
class Rotulo : public ObjetoPainel {
public:
    explicit Rotulo(QLabel* rotulo) : m_rotulo(rotulo) {}
    QString Caption() const override { return m_rotulo->text(); }
    // The text is set before the size is adjusted, because the size hint is worked out from the
    // new caption.
    void setCaption(const QString& legenda) override
    {
        m_rotulo->setText(legenda);
        ajustar();
    }
    void setFonte(const QString& nome, double tamanho, bool negrito, bool italico, bool sublinhado) override
    {
        QFont fonte = m_rotulo->font();
        fonte.setFamily(nome);
        // A size of 0 or less keeps the present one, as Qt accepts only positive point sizes; name
        // and styles are still applied.
        if (tamanho > 0)
            fonte.setPointSizeF(tamanho);
        fonte.setBold(negrito);
        fonte.setItalic(italico);
        fonte.setUnderline(sublinhado);
        m_rotulo->setFont(fonte);
        ajustar();
    }
    void setForeColor(qint32 cor) override { definirCor(m_rotulo, QPalette::WindowText, cor); }
    void setAlignment(qint32 codigo) override { m_rotulo->setAlignment(AlinhamentoRotulo(codigo)); }
    void setBackColor(qint32 cor) override { definirCor(m_rotulo, QPalette::Window, cor); }
    void setBorderStyle(qint32 estilo) override
    {
        // 0 removes the frame; any other style gives the same one-pixel box.
        m_rotulo->setFrameShape(estilo == 0 ? QFrame::NoFrame : QFrame::Box);
        m_rotulo->setLineWidth(1);
    }

private:
    // A label that sizes itself to its caption follows each change of caption or font.
    void ajustar()
    {
        // A label without the AutoSize property yields an invalid QVariant, which reads as false,
        // so it keeps its size and a longer caption may be cut. resize leaves the top left corner
        // in place.
        if (m_rotulo->property("AutoSize").toBool())
            m_rotulo->resize(m_rotulo->sizeHint());
    }
    QLabel* m_rotulo;
};

class Imagem : public ObjetoPainel {
public:
    explicit Imagem(PictureControl* imagem) : m_imagem(imagem) {}
    void setPicture(const QImage& figura) override { m_imagem->setPicture(figura); }
    void setMousePointer(qint32 ponteiro) override
    {
        // 99 shows the hand; any other value drops the picture's own pointer, and Qt then shows
        // that of its parent.
        if (ponteiro == 99)
            m_imagem->setCursor(Qt::PointingHandCursor);
        else
            m_imagem->unsetCursor();
    }

private:
    PictureControl* m_imagem;
};

// A view's colours all go through setCor. The plain setBackColor is not overridden, so calling it
// on a view raises error 438; its background is CorVisao::BackColor.
class Visao : public ObjetoPainel {
public:
    explicit Visao(pivotcontrol::Quadrixtended* visao) : m_visao(visao) {}
    void setCor(CorVisao qual, qint32 cor) override
    {
        // There is no default branch, so a compiler that checks switches over enumerations can
        // point out a colour added to CorVisao and not handled here.
        switch (qual) {
        case CorVisao::BackColor: m_visao->setBackColor(cor); break;
        case CorVisao::CubeBackColor: m_visao->setCubeBackColor(cor); break;
        case CorVisao::FieldsBackColor: m_visao->setFieldsBackColor(cor); break;
        case CorVisao::HeadingsBackColor: m_visao->setHeadingsBackColor(cor); break;
        case CorVisao::TotalsBackColor: m_visao->setTotalsBackColor(cor); break;
        case CorVisao::FilteredFieldBackColor: m_visao->setFilteredFieldBackColor(cor); break;
        case CorVisao::FieldsForeColor: m_visao->setFieldsForeColor(cor); break;
        case CorVisao::HeadingsForeColor: m_visao->setHeadingsForeColor(cor); break;
        case CorVisao::FilteredFieldForeColor: m_visao->setFilteredFieldForeColor(cor); break;
        case CorVisao::GridColor: m_visao->setGridColor(cor); break;
        }
    }

private:
    pivotcontrol::Quadrixtended* m_visao;
};

class Grafico : public ObjetoPainel {
public:
    explicit Grafico(charts::ChartControl* grafico) : m_grafico(grafico) {}
    void setBackColor(qint32 cor) override { m_grafico->setBackColor(cor); }
    void setInsideColor(qint32 cor) override { m_grafico->setInsideColor(cor); }

private:
    charts::ChartControl* m_grafico;
};

} // namespace

// The first cast that succeeds decides, so a class derived from QLabel gets the label wrapper. A
// null widget or one of another class gives a null pointer, which the caller has to check. The
// caller owns the wrapper but not the control.
std::unique_ptr<ObjetoPainel> ObjetoPainel::De(QWidget* controle)
{
    if (auto* rotulo = qobject_cast<QLabel*>(controle))
        return std::make_unique<Rotulo>(rotulo);
    if (auto* imagem = qobject_cast<PictureControl*>(controle))
        return std::make_unique<Imagem>(imagem);
    if (auto* visao = qobject_cast<pivotcontrol::Quadrixtended*>(controle))
        return std::make_unique<Visao>(visao);
    if (auto* grafico = qobject_cast<charts::ChartControl*>(controle))
        return std::make_unique<Grafico>(grafico);
    return nullptr;
}

// Codes other than 1 and 2, 0 among them, align to the left, and the text stays at the top in each
// case.
Qt::Alignment ObjetoPainel::AlinhamentoRotulo(qint32 codigo)
{
    switch (codigo) {
    case 1:
        return Qt::AlignRight | Qt::AlignTop;
    case 2:
        return Qt::AlignHCenter | Qt::AlignTop;
    default:
        return Qt::AlignLeft | Qt::AlignTop;
    }
}

// Error 438 is what Visual Basic raises for a member that an object lacks, so callers can handle
// it as they would there.
void ObjetoPainel::NaoSuportado()
{
    throw platform::RuntimeError(438, QStringLiteral("Object doesn't support this property or method"));
}

// These are the defaults for kinds without the property. Caption needs no return value because
// NaoSuportado leaves by throwing. A new property needs its default here and an override in the
// wrappers that support it.
QString ObjetoPainel::Caption() const { NaoSuportado(); }
void ObjetoPainel::setCaption(const QString&) { NaoSuportado(); }
void ObjetoPainel::setFonte(const QString&, double, bool, bool, bool) { NaoSuportado(); }
void ObjetoPainel::setForeColor(qint32) { NaoSuportado(); }
void ObjetoPainel::setAlignment(qint32) { NaoSuportado(); }
void ObjetoPainel::setBackColor(qint32) { NaoSuportado(); }
void ObjetoPainel::setBorderStyle(qint32) { NaoSuportado(); }
void ObjetoPainel::setPicture(const QImage&) { NaoSuportado(); }
void ObjetoPainel::setMousePointer(qint32) { NaoSuportado(); }
void ObjetoPainel::setInsideColor(qint32) { NaoSuportado(); }
void ObjetoPainel::setCor(CorVisao, qint32) { NaoSuportado(); }
