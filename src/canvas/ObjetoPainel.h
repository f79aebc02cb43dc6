#pragma once

#include <QImage>
#include <QString>

#include <memory>

class QWidget;

// The look of one object of a dashboard window through one typed interface, whatever control shows
// it: the properties dialog sets captions, fonts and colours on it without knowing the control's
// class. A member that the object's kind does not have is run-time error 438, as a property asked
// of the wrong control would be.
class ObjetoPainel {
public:
    // The colours of a pivot view, in the order the properties dialog lists and sets them.
    enum class CorVisao {
        BackColor,
        CubeBackColor,
        FieldsBackColor,
        HeadingsBackColor,
        TotalsBackColor,
        FilteredFieldBackColor,
        FieldsForeColor,
        HeadingsForeColor,
        FilteredFieldForeColor,
        GridColor,
    };

    virtual ~ObjetoPainel() = default;

    // The interface of a dashboard object's control: a text, link text or shape (labels), a
    // picture, a pivot view or a chart; null for any other control.
    static std::unique_ptr<ObjetoPainel> De(QWidget* controle);

    // A label's alignment code: 0 left, 1 right, 2 centre, on the first line.
    static Qt::Alignment AlinhamentoRotulo(qint32 codigo);

    virtual QString Caption() const;
    virtual void setCaption(const QString& legenda);
    virtual void setFonte(const QString& nome, double tamanho, bool negrito, bool italico, bool sublinhado);
    virtual void setForeColor(qint32 cor);
    virtual void setAlignment(qint32 codigo);
    virtual void setBackColor(qint32 cor);
    virtual void setBorderStyle(qint32 estilo);
    virtual void setPicture(const QImage& figura);
    // 99: the pointer of a link; 0: the default one.
    virtual void setMousePointer(qint32 ponteiro);
    virtual void setInsideColor(qint32 cor);
    virtual void setCor(CorVisao qual, qint32 cor);

protected:
    [[noreturn]] static void NaoSuportado();
};
