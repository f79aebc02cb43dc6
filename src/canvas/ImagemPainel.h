#pragma once

#include <QImage>

class IDashboardHost;
class QWidget;

// The dashboard picture of the canvas menu: what the dashboard window shows, copied to the
// clipboard or written to a file. The picture is the window's client area drawn afresh, so it
// needs no screen to read from and carries no window frame.
class ImagemPainel {
public:
    // The client area of the window as it is drawn now, less its scroll bars.
    static QImage CaptureForm(QWidget* janela);
    // Into the window's capture box, then onto the clipboard as an image.
    static void Copiar(IDashboardHost* painel);
    // Asks for a file name, starting in the export folder (PNG offered; the format follows the name's
    // ending), writes the picture there and says whether it was written; the folder of a file written is
    // the next export's. A cancelled dialog does nothing.
    static void Exportar(IDashboardHost* painel);

private:
    static void CopiarParaAreaTransferencia(IDashboardHost* painel);
};
