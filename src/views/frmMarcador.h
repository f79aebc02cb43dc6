#pragma once

#include "shell/FramedDialog.h"

// The performance-marker editor, shown modally by the settings menu; for now its frame.
class frmMarcador : public shell::FramedDialog {
    Q_OBJECT
public:
    explicit frmMarcador(QWidget* dono = nullptr);

    // Shows a fresh window modally; the window that was active gets the focus back.
    static void Mostrar() { showModal<frmMarcador>(); }
};
