/*
 * Takes the module from load to unload and lets the host's calls in only when its state allows
 * them. InicializaModulo makes the application object and the data module and arms the dialogs;
 * DBSync then lends the host's open PostgreSQL connection to the data module, after which the
 * bordereau, remittance and return entry points work. LibExit frees windows and data module but
 * keeps the application object, which FinalizaModulo releases. The shared state is `estado`, the
 * application object, the list of open bordereau windows and the global form pointers.
 */
#include "module/U_Modulo.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "module/U_Erro.h"
#include "platform/core/ajudantes.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/format.h"
#include "receivables/U_Bordero.h"
#include "receivables/U_RemessaCustodiaBradesco.h"
#include "receivables/U_RetornoCustodiaBradesco.h"
#include "suite/U_DataModule_Library.h"
#include "suite/U_ORVEX.h"

namespace orvex::module {

using orvex::ui::TApplication;

std::function<QDateTime()> RelogioServidor;
std::function<QDateTime()> RelogioLocal;

namespace {

// InicializaModulo leads to carregado, DBSync to conectado, LibExit to finalizado, and
// FinalizaModulo back to naoCarregado.
enum class TEstado { naoCarregado, carregado, conectado, finalizado };
TEstado estado = TEstado::naoCarregado;

// Bordereau windows still open (modeless ones live until the user closes them or LibExit).
std::vector<QPointer<orvex::receivables::TF_Bordero>> janelasBordero;

// The module's own application object.
std::unique_ptr<TApplication>& Aplicacao() {
    // Local to the function, so the pointer is ready at the first call, whatever order the
    // library's static objects are built in.
    static std::unique_ptr<TApplication> app;
    return app;
}

template <class T>
T* CriaForm() {
    return Aplicacao()->CreateForm<T>();
}

// With precisaDBSync false a loaded module is enough. DBSync passes false because it is the call
// that brings the connection.
void ExigeEstado(bool precisaDBSync) {
    switch (estado) {
        case TEstado::naoCarregado:
            throw std::logic_error("O módulo não foi inicializado.");
        case TEstado::finalizado:
            throw std::logic_error("O módulo já foi finalizado (LibExit).");
        case TEstado::carregado:
            if (precisaDBSync)
                throw std::logic_error(
                    "O módulo ainda não recebeu a conexão com o banco de dados (DBSync).");
            break;
        case TEstado::conectado:
            break;
    }
}

constexpr qint64 kMsPorDia = 86400000;

// The difference of two date-times as the platform subtracts them: by calendar, in ms.
qint64 DiferencaMs(const QDateTime& a, const QDateTime& b) {
    // Days and time of day are subtracted apart. For 00:30 against 23:30 of the day before:
    // 86400000 - 82800000 = 3600000 ms, one hour.
    return b.date().daysTo(a.date()) * kMsPorDia + b.time().msecsTo(a.time());
}

}  // namespace

bool RelogiosCompativeis(const QDateTime& servidor, const QDateTime& local) {
    // 86400000 / 8 = 10800000 ms. Both signs are tested, so it does not matter which clock is
    // ahead, and a difference of exactly three hours still passes.
    const qint64 tolerancia = kMsPorDia / 8;  // 0.125 day
    const qint64 d = DiferencaMs(servidor, local);
    return d <= tolerancia && -d <= tolerancia;
}

void InicializaModulo() {
    // A repeated call changes nothing. After LibExit the start-up runs again, with the application
    // object that was kept.
    if (estado == TEstado::carregado || estado == TEstado::conectado) return;
    if (!Aplicacao()) Aplicacao() = std::make_unique<TApplication>();
    TApplication& app = *Aplicacao();
    orvex::ui::dxInitialize();
    // The dialogs are made when first used, by the same owner.
    F_PesquisaGlobal.Arma(CriaForm<orvex::framework::TF_PesquisaGlobal>);
    F_PesquisaGlobal2.Arma(CriaForm<orvex::framework::TF_PesquisaGlobal2>);
    F_PesquisaGlobal5.Arma(CriaForm<orvex::framework::TF_PesquisaGlobal5>);
    F_PesquisaGlobal5Report.Arma(CriaForm<orvex::framework::TF_PesquisaGlobal5Report>);
    F_Erro.Arma(CriaForm<TF_Erro>);
    // Made at once, unlike the dialogs, because DBSync works on its Database1 and its language
    // dispatcher.
    DataModule_Library = app.CreateForm<TDataModule_Library>();
    orvex::ui::SetShortDateFormat(QStringLiteral("dd/mm/yyyy"));
    estado = TEstado::carregado;
}

void FinalizaModulo() {
    // The globals are cleared before the application object goes, so none is left pointing at a
    // form it owned.
    F_PesquisaGlobal = nullptr;
    F_PesquisaGlobal2 = nullptr;
    F_PesquisaGlobal5 = nullptr;
    F_PesquisaGlobal5Report = nullptr;
    F_Erro = nullptr;
    DataModule_Library = nullptr;
    Aplicacao().reset();
    estado = TEstado::naoCarregado;
}

void DBSync(void* aplicacao, PGconn* HandleBanco, void* reservado) {
    (void)aplicacao;
    (void)reservado;
    ExigeEstado(false);
    // A null or closed connection is refused before anything is touched, so an earlier connection
    // stays in use.
    if (!HandleBanco)
        throw std::invalid_argument("DBSync: o handle do banco de dados recebido do host é nulo.");
    if (PQstatus(HandleBanco) != CONNECTION_OK)
        throw std::runtime_error(
            "DBSync: a conexão do host com o banco de dados não está aberta: " +
            QString::fromUtf8(PQerrorMessage(HandleBanco)).trimmed().toStdString());
    TApplication& app = *Aplicacao();
    app.CreateHandle();
    app.OnException = [](QObject* sender, const std::exception& e) {
        // The error dialog is made by the first error it translates.
        if (F_Erro)
            F_Erro->Translate(sender, e);
        else
            TApplication::Instance()->ShowException(e);
    };
    orvex::db::TDatabase* db = DataModule_Library->Database1;
    // Datasets and the old connection are closed before the handle changes, since the host may
    // call DBSync again with another one.
    db->CloseDataSets();
    db->Close();
    // ParametrosSessaoBDE runs with the new handle in place. The handle is then taken out while
    // Params is replaced, and put back afterwards; keep this order.
    db->SetHandle(HandleBanco);
    const QString linhas = ParametrosSessaoBDE();
    db->SetHandle(nullptr);
    db->Params() = linhas.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    db->SetHandle(HandleBanco);
    // Set only once handle and parameters are in place: if a first DBSync throws earlier, the
    // entry points that need the database go on refusing.
    estado = TEstado::conectado;
    // 1 when absent, not a number or not one of the languages.
    int idioma = StrToIntDef(db->ParamValue(QStringLiteral("LANGUAGE")), 1);
    auto* dispatcher = DataModule_Library->siLangDispatcher_Main;
    if (idioma < 1 || idioma > dispatcher->NumOfLanguages()) idioma = 1;
    dispatcher->SetActiveLanguage(idioma);
}

void ex_bordero(void* aplicacao, unsigned char Modal) {
    (void)aplicacao;
    ExigeEstado(true);
    TApplication& app = *Aplicacao();
    auto* janela = app.CreateForm<orvex::receivables::TF_Bordero>();
    F_Bordero = janela;
    // A QPointer turns null when its window is destroyed, so closed windows are dropped here and
    // the list does not grow with each call.
    std::erase_if(janelasBordero, [](const auto& j) { return j.isNull(); });
    janelasBordero.emplace_back(janela);
    // Frees the window on every way out, exceptions included, until `ativo` is cleared. A modal
    // window is therefore freed once ShowModal returns.
    struct Libera {
        TApplication& app;
        orvex::receivables::TF_Bordero* janela;
        bool ativo = true;
        ~Libera() {
            if (ativo) app.FreeComponent(janela);
        }
    } libera{app, janela};

    // Both clocks are read before Modal is looked at, so an exception from either ends a modeless
    // call too, and Libera frees the window.
    const QDateTime servidor = RelogioServidor ? RelogioServidor() : DataHoraServidor();
    const QDateTime local = RelogioLocal ? RelogioLocal() : QDateTime::currentDateTime();
    if (Modal == 0) {
        // From here the window outlives the call: it stays in janelasBordero, where LibExit finds
        // it if it is still open.
        libera.ativo = false;
        janela->show();
        return;
    }
    if (!RelogiosCompativeis(servidor, local)) {
        orvex::ui::MessageDlg(
            QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
            orvex::ui::TMsgDlgType::mtWarning, {orvex::ui::TMsgDlgBtn::mbOK});
        return;
    }
    janela->ShowModal();
}

void ex_remessa_custodia_cheque_bradesco(orvex::host::IRemessaCustodiaCheque** form) {
    ExigeEstado(true);
    // The host passes a pointer to its pointer here, so both levels are tested before the double
    // dereference.
    if (!form || !*form)
        throw std::invalid_argument(
            "ex_remessa_custodia_cheque_bradesco: a janela de remessa recebida do host é nula.");
    orvex::receivables::GeraRemessaCustodiaBradesco(**form);
}

void ex_retorno_custodia_cheque_bradesco(orvex::host::IRetornoCustodiaCheque* form) {
    ExigeEstado(true);
    if (!form)
        throw std::invalid_argument(
            "ex_retorno_custodia_cheque_bradesco: a janela de retorno recebida do host é nula.");
    orvex::receivables::LeRetornoCustodiaBradesco(*form);
}

void LibExit() {
    // Harmless when repeated or when the module never started.
    if (estado == TEstado::naoCarregado || estado == TEstado::finalizado) return;
    // No bordereau window outlives the dialogs and the database it works with.
    for (auto& j : janelasBordero)
        if (!j.isNull()) Aplicacao()->FreeComponent(j.data());
    janelasBordero.clear();
    // Only the dialogs that were used exist.
    FreeAndNil(F_PesquisaGlobal);
    FreeAndNil(F_PesquisaGlobal2);
    FreeAndNil(F_PesquisaGlobal5);
    FreeAndNil(F_Erro);
    orvex::ui::FreeAndNil(DataModule_Library);
    orvex::ui::dxFinalize();
    // No thread of the module's outlives it.
    orvex::PararAjudantes();
    // From now on ExigeEstado refuses the other entry points until InicializaModulo runs again.
    estado = TEstado::finalizado;
}

}  // namespace orvex::module
