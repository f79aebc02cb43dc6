#pragma once

#include "shell/FramedDialog.h"

// The data-source designer, shown modally; for now its frame.
class frmFonteDados : public shell::FramedDialog {
    Q_OBJECT
public:
    explicit frmFonteDados(QWidget* dono = nullptr);

    // Shows a fresh window modally; the window that was active gets the focus back.
    static void Mostrar() { showModal<frmFonteDados>(); }
};
