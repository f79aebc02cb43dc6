#include "shell/frmEntradaDados.h"

#include "platform/TwipsPerPixel.h"
#include "shell/ShellResources.h"
#include "shell/WindowDragger.h"
#include "shell/WindowRegistry.h"
#include "shell/modSistema.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

using platform::TwipsPerPixel;

namespace {

QRect twips(int left, int top, int width, int height)
{
    return QRect(TwipsPerPixel::toPixelsX(left), TwipsPerPixel::toPixelsY(top), TwipsPerPixel::toPixelsX(width),
                 TwipsPerPixel::toPixelsY(height));
}

// Height of the window, the footer and the buttons as designed; a long message pushes them down.
constexpr int AlturaTwips = 3480;
constexpr int LarguraTwips = 5760;
constexpr int TopoRodape = 2400;
constexpr int TopoBotoes = 2640;
constexpr int TopoTexto = 1680;
constexpr int TopoMensagem = 1320;
constexpr int LarguraMensagem = 5040;

} // namespace

frmEntradaDados::frmEntradaDados(QWidget* dono)
    : QDialog(dono, Qt::Dialog | Qt::FramelessWindowHint)
{
    shell::CarregarRecursos();
    setObjectName(QStringLiteral("frmEntradaDados"));
    setFont(QFont(QStringLiteral("Segoe UI"), 10));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmEntradaDados"));

    m_shpTitulo = new QWidget(this);
    m_shpTitulo->setObjectName(QStringLiteral("shpTitulo"));
    m_shpTitulo->setGeometry(twips(0, 0, 6255, 975));
    m_shpTitulo->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_picSubTitulo = new QLabel(this);
    m_picSubTitulo->setObjectName(QStringLiteral("picSubTitulo"));
    const QRect icone = twips(120, 0, 960, 960);
    QPixmap pixmap(icone.size());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QSvgRenderer(QStringLiteral(":/icons/entrada.svg")).render(&painter);
    painter.end();
    m_picSubTitulo->setPixmap(pixmap);
    m_picSubTitulo->setGeometry(icone);

    m_lblTitulo = new QLabel(this);
    m_lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    m_lblTitulo->setTextFormat(Qt::PlainText);
    m_lblTitulo->setGeometry(twips(1200, 240, 4455, 495));
    QFont fonteTitulo(QStringLiteral("Segoe UI"), 12);
    fonteTitulo.setBold(true);
    m_lblTitulo->setFont(fonteTitulo);
    QPalette pt = m_lblTitulo->palette();
    pt.setColor(QPalette::WindowText, Qt::white);
    m_lblTitulo->setPalette(pt);

    m_lblMensagem = new QLabel(this);
    m_lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    m_lblMensagem->setTextFormat(Qt::PlainText);
    m_lblMensagem->setWordWrap(true);

    m_txtTexto = new QLineEdit(this);
    m_txtTexto->setObjectName(QStringLiteral("txtTexto"));
    m_txtTexto->installEventFilter(this);

    m_shpRodape = new QWidget(this);
    m_shpRodape->setObjectName(QStringLiteral("shpRodape"));

    m_cmdOK = new QPushButton(this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdFechar = new QPushButton(this);
    m_cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    // Enter is handled by the text box itself; no button takes it over.
    m_cmdOK->setAutoDefault(false);
    m_cmdFechar->setAutoDefault(false);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmEntradaDados::cmdOK_Click, Qt::DirectConnection);
    connect(m_cmdFechar, &QPushButton::clicked, this, &frmEntradaDados::cmdFechar_Click, Qt::DirectConnection);

    m_shpTitulo->lower();
    m_shpRodape->lower();
    modSistema::PintarTituloRodape(m_shpTitulo, m_shpRodape);
    new shell::WindowDragger(this);
    ajustarMensagem();
    modSistema::CentralizarFormulario(this);
    AplicarIdioma();
}

void frmEntradaDados::AplicarIdioma()
{
    m_cmdOK->setText(modSistema::ObterTexto(89));
    m_cmdFechar->setText(modSistema::ObterTexto(250));
}

void frmEntradaDados::Preparar(const QString& titulo, const QString& mensagem, const QString& textoPadrao,
                               int comprimentoMaximo)
{
    m_lblTitulo->setText(titulo);
    m_lblMensagem->setText(mensagem);
    // 0 means no limit; QLineEdit's own default is its largest limit.
    m_txtTexto->setMaxLength(comprimentoMaximo > 0 ? comprimentoMaximo : 32767);
    m_txtTexto->setText(textoPadrao);
    ajustarMensagem();
    modSistema::CentralizarFormulario(this);
}

void frmEntradaDados::ajustarMensagem()
{
    // A message longer than one line wraps; the box grows by the extra lines.
    const QRect linha = twips(360, TopoMensagem, LarguraMensagem, 300);
    const int altura = qMax(linha.height(), m_lblMensagem->heightForWidth(linha.width()));
    const int extra = altura - linha.height();
    m_lblMensagem->setGeometry(linha.x(), linha.y(), linha.width(), altura);
    m_txtTexto->setGeometry(twips(360, TopoTexto, 5040, 360).translated(0, extra));
    m_shpRodape->setGeometry(twips(0, TopoRodape, 6255, 1095).translated(0, extra));
    m_cmdOK->setGeometry(twips(2745, TopoBotoes, 1335, 615).translated(0, extra));
    m_cmdFechar->setGeometry(twips(4185, TopoBotoes, 1335, 615).translated(0, extra));
    setFixedSize(twips(0, 0, LarguraTwips, AlturaTwips).size() + QSize(0, extra));
}

bool frmEntradaDados::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_txtTexto) {
        if (event->type() == QEvent::KeyPress) {
            const auto* e = static_cast<QKeyEvent*>(event);
            if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
                cmdOK_Click();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            // Selected whole so that typing replaces the text.
            m_txtTexto->selectAll();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmEntradaDados::keyPressEvent(QKeyEvent* event)
{
    // Escape has no meaning here: the box is left through its buttons and Enter only.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmEntradaDados::closeEvent(QCloseEvent* event)
{
    // Closed by the window system (Alt+F4): the same as Cancel.
    Cancelado = true;
    QDialog::closeEvent(event);
}

void frmEntradaDados::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_txtTexto->setFocus(Qt::ActiveWindowFocusReason);
    m_txtTexto->selectAll();
}

void frmEntradaDados::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(0xB4, 0xB4, 0xB4));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void frmEntradaDados::cmdOK_Click()
{
    Cancelado = false;
    accept();
}

void frmEntradaDados::cmdFechar_Click()
{
    Cancelado = true;
    reject();
}
