#pragma once

#include "ui/IDashboardHost.h"

#include <QPointer>
#include <QWidget>

// A dashboard host that reads as null once its window is gone, as a QPointer does for a QObject: the
// host is no QObject itself, so its window is watched instead.
class HostPointer {
public:
    HostPointer() = default;
    HostPointer(IDashboardHost* host) : m_janela(host ? host->Janela() : nullptr), m_host(host) {}

    IDashboardHost* data() const { return m_janela ? m_host : nullptr; }
    IDashboardHost* operator->() const { return data(); }
    IDashboardHost& operator*() const { return *data(); }
    operator IDashboardHost*() const { return data(); }

private:
    QPointer<QWidget> m_janela;
    IDashboardHost* m_host = nullptr;
};
