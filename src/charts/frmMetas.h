#pragma once

#include "shell/FramedDialog.h"

// The goal-line editor, shown modally by the settings menu; for now its frame.
class frmMetas : public shell::FramedDialog {
    Q_OBJECT
public:
    explicit frmMetas(QWidget* dono = nullptr);

    // Shows a fresh window modally; the window that was active gets the focus back.
    static void Mostrar() { showModal<frmMetas>(); }
};
