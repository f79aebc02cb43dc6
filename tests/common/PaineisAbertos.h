#pragma once

#include <QList>
#include <QString>

class IDashboardHost;

namespace testing_support {

// The dashboard windows open in the program, found as the main window finds them (its registry of windows,
// kind "frmPainel") and seen through the roles they play; and a dashboard opened as the user opens it, by
// Return on its node of the side tree.
class PaineisAbertos {
public:
    // Every open dashboard window, first opened first.
    static QList<IDashboardHost*> todos();
    // The open window of the dashboard of that id (tagged "P" and the id), or null.
    static IDashboardHost* doPainel(qint32 id);
    // Selects the dashboard's node of the side tree, found by its name, and presses Return on it: the
    // window of that name once the events have run, or null.
    static IDashboardHost* abrirPelaArvore(const QString& nome);
};

} // namespace testing_support
