#pragma once

#include "platform/ScriptedServices.h"

#include <QPointer>
#include <QString>
#include <gtest/gtest.h>

#include <memory>

class frmPrincipal;

// A program folder with the repository template, a scripted desktop and a fresh main window per
// test. Packages made here hold the areas "Compras" (empty) and "Vendas" with the dashboards
// "Painel 1" (made by New), "Resultado" (description "Mensal") and "Margem".
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A package file written through the program's own New and Save; afterwards no package is open.
    QString criarPacote(const QString& nome = QStringLiteral("bom.lum"));
    // A main window with the command line given, first activation done.
    frmPrincipal* abrirJanela(const QString& linhaComando);
    // Drops the window without the exit question.
    void descartarJanela();

    static QStringList arquivosTemp();
    QList<platform::ScriptedServices::Request> caixas() const;

    std::unique_ptr<platform::ScriptedServices> services;
    QPointer<frmPrincipal> janela;
    QString pasta; // where test packages are written
};
