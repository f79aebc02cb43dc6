#pragma once

#include "common/RepositorioModelo.h"
#include "common/TestMain.h"
#include "core/modSistema.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedServices.h"
#include "platform/TwipsPerPixel.h"
#include "repository/ArquivoPacote.h"
#include "repository/modADO.h"
#include "shell/frmPrincipal.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

namespace canvas_test {

// The real main window on a package the test writes through the program's own New and Save, opened as
// from the command line.
class JanelaPrincipalFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        services.screen = QSize(1280, 800);
        platform::TwipsPerPixel::setOverride(15);
        modSistema::Idioma = 1;
        modSistema::SenhaPacote = QStringLiteral("Pk9#zX2!qa");
        modSistema::SenhaCubo = QStringLiteral("senha-dos-cubos");
        modSistema::ArquivoAtual.clear();
        modSistema::LinhaComando.clear();
        modSistema::EdicaoNovoArquivo = false;
        modSistema::ConfigSkin.clear();
        modSistema::PastaLocal = QDir(testing_support::programFolder()).filePath(QStringLiteral("Repository"));
        QDir().mkpath(modSistema::PastaLocal);
        ArquivoPacote::VersaoPrograma = QStringLiteral("1.0.0");
        testing_support::construirRepositorio(platform::ProgramFolder::filePath(QStringLiteral("Repository.dat")));
    }
    void TearDown() override
    {
        delete janela.data();
        QApplication::processEvents();
        modADO::Fecha_Conexao_ADO();
        modSistema::LinhaComando.clear();
        modSistema::ArquivoAtual.clear();
        platform::TwipsPerPixel::setOverride(0);
        modSistema::SenhaCubo.clear();
    }

    // A new package whose repository and Temp preencher fills, saved at caminho and closed.
    QString salvarPacote(const QString& caminho, const std::function<void()>& preencher)
    {
        EXPECT_TRUE(ArquivoPacote::CriarArquivo());
        preencher();
        services.fileAnswers.enqueue(caminho);
        EXPECT_TRUE(ArquivoPacote::SalvarArquivo());
        modADO::Fecha_Conexao_ADO();
        modSistema::ArquivoAtual.clear();
        modSistema::LimparPastaTemporaria();
        services.requests.clear();
        return caminho;
    }

    // The main window opened on the package, shown at 1280 x 800.
    void abrirJanela(const QString& pacote)
    {
        janela = new frmPrincipal(pacote);
        janela->resize(1280, 800);
        janela->show();
        janela->Form_Activate();
        QApplication::processEvents();
    }

    platform::ScriptedServices services;
    QPointer<frmPrincipal> janela;
};

} // namespace canvas_test
