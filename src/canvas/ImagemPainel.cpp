/*
 * Turns a dashboard window into a picture and delivers it to the clipboard or to a file the user
 * names. Both routes take the picture from CaptureForm. Copiar wraps the clipboard route and shows
 * its exceptions as errors, while Exportar reports success or failure in a message of its own.
 */
#include "canvas/ImagemPainel.h"

#include "core/PastaExportacao.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "ui/IDashboardHost.h"
#include "ui/mdlPublic.h"
#include "ui/mdlSaveAs.h"
#include "ui/modSistema.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>

QImage ImagemPainel::CaptureForm(QWidget* janela)
{
    // The dashboard without the window's own scroll bars: the picture ends where they begin.
    QRect area = janela->rect();
    for (const char* nome : {"VScroll1", "HScroll1"}) {
        const auto* barra = janela->findChild<QScrollBar*>(QLatin1String(nome), Qt::FindDirectChildrenOnly);
        // isHidden tells whether the bar itself was hidden, so a bar still counts when its window
        // is not on screen.
        if (!barra || barra->isHidden())
            continue;
        // A vertical bar at x 780 in a window 800 wide moves the right edge from 799 to 779,
        // leaving 780 columns. The min keeps a bar lying beyond the edge from widening the area.
        if (barra->orientation() == Qt::Vertical)
            area.setRight(std::min(area.right(), barra->x() - 1));
        else
            area.setBottom(std::min(area.bottom(), barra->y() - 1));
    }
    return janela->grab(area).toImage();
}

void ImagemPainel::Copiar(IDashboardHost* painel)
{
    try {
        CopiarParaAreaTransferencia(painel);
    } catch (const platform::RuntimeError& e) {
        mdlPublic::ShowError(painel->Janela(), QStringLiteral("mnuCopiarImagem_Click"), e);
    } catch (const std::exception& e) {
        // Other exceptions carry no number of their own and are reported as error 51 with their
        // text.
        mdlPublic::ShowError(painel->Janela(), QStringLiteral("mnuCopiarImagem_Click"),
                             platform::RuntimeError(51, QString::fromLocal8Bit(e.what()), QStringLiteral("Lumetra")));
    }
}

void ImagemPainel::CopiarParaAreaTransferencia(IDashboardHost* painel)
{
    // The cast is unchecked: picGrafico must return a QLabel. The label keeps the copied picture
    // afterwards, and the clipboard is filled from it.
    auto* caixa = static_cast<QLabel*>(painel->picGrafico());
    caixa->clear();
    const QImage imagem = CaptureForm(painel->Janela());
    caixa->setPixmap(QPixmap::fromImage(imagem));
    caixa->adjustSize();
    QClipboard* area = QGuiApplication::clipboard();
    area->clear();
    area->setImage(caixa->pixmap().toImage());
}

void ImagemPainel::Exportar(IDashboardHost* painel)
{
    platform::Services& servicos = platform::Services::instance();
    platform::FileDialogRequest pedido;
    pedido.title = modSistema::ObterTexto(Texto::ExportarImagemPainel);
    pedido.filter = QStringLiteral("Portable Network Graphics (*.png)");
    pedido.folder = PastaExportacao::Inicial();
    const QString arquivo = servicos.saveFileName(pedido);
    // An empty name means the dialog was cancelled: nothing is written and no message appears.
    if (arquivo.isEmpty())
        return;
    // A name the saver does not know, or a folder it cannot write, leaves no file: that is said,
    // so that an old file of that name is not taken for the picture.
    bool gravado = false;
    try {
        gravado = mdlSaveAs::SavePictureAs(painel->Janela(), CaptureForm(painel->Janela()), arquivo, 100);
    } catch (const std::exception&) {
        gravado = false;
    }
    if (gravado) {
        // The folder is remembered only after a successful save, so a failed one does not change
        // where the next dialog opens.
        PastaExportacao::Lembrar(arquivo);
        servicos.messageBox(modSistema::ObterTexto(Texto::PainelExportadoSucesso), platform::vbInformation, modSistema::ObterTexto(Texto::Informacao));
    } else {
        servicos.messageBox(modSistema::ObterTexto(Texto::FalhaExportarImagemPainel), platform::vbExclamation, modSistema::ObterTexto(Texto::Atencao));
    }
}
