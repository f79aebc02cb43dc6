#pragma once

#include "canvas/ControladoresPainel.h"
#include "common/FakeDashboardHost.h"

class CubosRecusados;

// The fake host with the dashboard's real view and chart controllers and the window's hand-overs between them
// (ControladoresPainel): views and charts load from the repository, their events, menu items and hand-overs reach
// the controllers as in the window, and the quick-filter pane serves this host. Texts, pictures and shapes are the
// window's and are not loaded.
class FakeDashboard : public ControladoresPainel<FakeDashboardHost> {
public:
    FakeDashboard();

    // Builds the stored views and charts of the dashboard, ascending id, and shows the host's widget.
    // The cube files the views could not load are returned.
    CubosRecusados Abrir(qint32 idPainel);
};
