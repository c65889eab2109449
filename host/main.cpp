// orvex_host: plays the suite's host for the module. It opens its connection, leaves the
// session rows, loads the module, attaches it (DBSync), calls the export asked for, then
// LibExit.
//
//   orvex_host --module <liborvex_receivables.so> [--conninfo <libpq string>]
//              [--language N] [--company N]
//              [--bordero [--screenshot <png> [--screenshot-detalhe <png> [--screenshot-aba
//              <tab>]]]]
//              [--remessa <batch id> --output <file>]
//              [--retorno <return id> --arquivo <file> [--screenshot <png>]]
//   orvex_host --boleto <title file> --pdf <file> [--png <file> [--dpi N]]
//
// Errors go to the module's error dialog (its own copy in the host, as the suite's host shares
// the module's exception handler); without a screen the dialog's text goes to stderr.

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/U_CustodiaCheque.h"
#include "host/boleto_host.h"
#include "host/host.h"
#include "module/U_Erro.h"
#include "platform/core/abort.h"
#include "platform/db/db.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

using namespace orvex::host;

namespace {

// Saves the first modal window the module opens (not a message box) and closes it. With a
// second file it first opens the current row of that window ("&Altera") and saves the edit
// window too, on the tab named (object name) when one is.
class TFotografo : public QObject {
public:
    TFotografo(QString arquivo, QString arquivoDetalhe, QString aba)
        : arquivo_(std::move(arquivo)),
          arquivoDetalhe_(std::move(arquivoDetalhe)),
          aba_(std::move(aba)) {
        connect(&timer_, &QTimer::timeout, this, [this] { Verifica(); });
        timer_.start(50);
    }
    bool salvou = false;
    QString erro;

private:
    bool Salva(QWidget* w, const QString& arquivo) {
        QApplication::processEvents();
        erro = orvex::host::GravaPng(w->grab().toImage(), arquivo);
        return erro.isEmpty();
    }
    void Verifica() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || qobject_cast<QMessageBox*>(w)) return;
        if (!lista_) {
            lista_ = w;
            if (!Salva(w, arquivo_)) {
                timer_.stop();
                w->close();
                return;
            }
            auto* altera = w->findChild<QAbstractButton*>(QStringLiteral("B_Altera"));
            if (arquivoDetalhe_.isEmpty() || !altera) {
                timer_.stop();
                salvou = true;
                w->close();
                return;
            }
            QTimer::singleShot(0, altera, &QAbstractButton::click);
            return;
        }
        if (w == lista_) return;
        timer_.stop();
        auto* abas = w->findChild<QTabWidget*>();
        auto* aba = aba_.isEmpty() ? nullptr : w->findChild<QWidget*>(aba_);
        if (abas && aba && abas->indexOf(aba) >= 0) abas->setCurrentWidget(aba);
        salvou = Salva(w, arquivoDetalhe_);
        w->close();
        QTimer::singleShot(0, lista_.data(), &QWidget::close);
    }
    QString arquivo_;
    QString arquivoDetalhe_;
    QString aba_;
    QPointer<QWidget> lista_;
    QTimer timer_;
};

// Leaves nothing of an import that was not saved.
void DesfazRetorno(TF_RetornoCustodiaCheque& form, orvex::db::TDatabase& banco) {
    if (banco.InTransaction()) banco.Rollback();
    for (orvex::db::TQuery* q : {form.Q_CustodiaChequeRetornoItem, form.Q_CustodiaChequeRetorno})
        if (q->Active()) q->CancelUpdates();
}

// What the command line asks of the module, checked.
struct TPedido {
    QString modulo;
    QString conninfo;
    QString idioma;
    QString empresa;
    bool remessa = false;
    double lote = 0;
    QString saida;
    bool retorno = false;
    double idRetorno = 0;
    QString textoRetorno;
    QString arquivo;
    QString foto;
    QString fotoDetalhe;
    QString fotoAba;
    bool querFoto = false;
};

void DefineOpcoes(QCommandLineParser& p) {
    p.setApplicationDescription(QStringLiteral("Host de teste do módulo de contas a receber"));
    p.addHelpOption();
    p.addOptions({
        {QStringLiteral("module"), QStringLiteral("Módulo a carregar (.so)."),
         QStringLiteral("path")},
        {QStringLiteral("conninfo"),
         QStringLiteral("Conexão libpq (padrão: ORVEX_CONNINFO ou o ambiente do libpq)."),
         QStringLiteral("conninfo")},
        {QStringLiteral("language"), QStringLiteral("Idioma da sessão (LANGUAGE)."),
         QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("company"), QStringLiteral("Empresa da sessão (DEFAULT COMPANY)."),
         QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("bordero"), QStringLiteral("Abre a janela de borderôs (padrão).")},
        {QStringLiteral("screenshot"), QStringLiteral("Grava a janela aberta em PNG e a fecha."),
         QStringLiteral("png")},
        {QStringLiteral("screenshot-detalhe"),
         QStringLiteral("Com --screenshot: abre também o registro atual e grava a janela de "
                        "edição em PNG."),
         QStringLiteral("png")},
        {QStringLiteral("screenshot-aba"),
         QStringLiteral("Com --screenshot-detalhe: a aba (nome do objeto) mostrada na janela de "
                        "edição."),
         QStringLiteral("aba")},
        {QStringLiteral("remessa"), QStringLiteral("Gera a remessa de custódia do lote."),
         QStringLiteral("id")},
        {QStringLiteral("output"), QStringLiteral("Arquivo da remessa."), QStringLiteral("file")},
        {QStringLiteral("retorno"),
         QStringLiteral("Importa o arquivo de retorno de custódia no retorno indicado e o grava."),
         QStringLiteral("id")},
        {QStringLiteral("arquivo"), QStringLiteral("Arquivo de retorno a importar."),
         QStringLiteral("file")},
        {QStringLiteral("boleto"),
         QStringLiteral("Imprime o boleto do título descrito no arquivo (caminho=valor)."),
         QStringLiteral("file")},
        {QStringLiteral("pdf"), QStringLiteral("PDF do boleto."), QStringLiteral("file")},
        {QStringLiteral("png"), QStringLiteral("Imagem PNG da página do boleto."),
         QStringLiteral("file")},
        {QStringLiteral("dpi"), QStringLiteral("Resolução da imagem PNG."), QStringLiteral("n"),
         QStringLiteral("150")},
    });
}

// The request for the module; false (the error written) when something it needs is missing.
bool LePedido(const QCommandLineParser& p, TPedido& pedido) {
    if (!p.isSet(QStringLiteral("module"))) {
        Erro(QStringLiteral("informe o módulo com --module <arquivo .so>"));
        return false;
    }
    pedido.modulo = p.value(QStringLiteral("module"));
    pedido.remessa = p.isSet(QStringLiteral("remessa"));
    if (pedido.remessa && !p.isSet(QStringLiteral("output"))) {
        Erro(QStringLiteral("--remessa precisa de --output <arquivo>"));
        return false;
    }
    bool okLote = false;
    pedido.lote = p.value(QStringLiteral("remessa")).toDouble(&okLote);
    if (pedido.remessa && !okLote) {
        Erro(QStringLiteral("o lote de --remessa deve ser um número"));
        return false;
    }
    pedido.retorno = p.isSet(QStringLiteral("retorno"));
    if (pedido.retorno && !p.isSet(QStringLiteral("arquivo"))) {
        Erro(QStringLiteral("--retorno precisa de --arquivo <arquivo>"));
        return false;
    }
    bool okRetorno = false;
    pedido.textoRetorno = p.value(QStringLiteral("retorno"));
    pedido.idRetorno = pedido.textoRetorno.toDouble(&okRetorno);
    if (pedido.retorno && !okRetorno) {
        Erro(QStringLiteral("o retorno de --retorno deve ser um número"));
        return false;
    }
    pedido.conninfo = p.value(QStringLiteral("conninfo"));
    if (pedido.conninfo.isEmpty())
        pedido.conninfo = QString::fromLocal8Bit(qgetenv("ORVEX_CONNINFO"));
    pedido.idioma = p.value(QStringLiteral("language"));
    pedido.empresa = p.value(QStringLiteral("company"));
    pedido.saida = p.value(QStringLiteral("output"));
    pedido.arquivo = p.value(QStringLiteral("arquivo"));
    pedido.querFoto = p.isSet(QStringLiteral("screenshot"));
    pedido.foto = p.value(QStringLiteral("screenshot"));
    pedido.fotoDetalhe = p.value(QStringLiteral("screenshot-detalhe"));
    pedido.fotoAba = p.value(QStringLiteral("screenshot-aba"));
    return true;
}

// The items of the return that are in the database: what its saves have left there.
int ItensGravados(orvex::db::TDatabase& banco, double idRetorno) {
    orvex::db::TQuery q;
    q.SetDatabase(&banco);
    q.SetSQLText(
        QStringLiteral("SELECT COUNT(1) QUANTIDADE FROM ORVEX_FIN.CUSTODIA_CHEQUE_RETORNO_ITEM "
                       "WHERE ID_CUSTODIA_CHEQUE_RETORNO = :ID_CUSTODIA_CHEQUE_RETORNO"));
    q.ParamByName(QStringLiteral("ID_CUSTODIA_CHEQUE_RETORNO")).SetAsFloat(idRetorno);
    q.Open();
    return q.FieldByName(QStringLiteral("QUANTIDADE")).AsInteger();
}

// "1 item", "2 itens", "0 itens".
QString ItensTexto(int AItens) {
    return AItens == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 itens").arg(AItens);
}

// What the run says of the return once its window is closed, and its exit code. Whether the
// return was saved is what the window and the database say, whatever was shown on the way; an
// error shown on the way still fails the run.
int InformaRetorno(const QString& retorno, bool gravou, int itens, bool descartou, int erros) {
    if (!gravou) {
        Erro(QStringLiteral("o retorno %1 não foi gravado%2")
                 .arg(retorno, descartou ? QStringLiteral(": os itens importados foram descartados")
                                         : QString()));
        return 1;
    }
    const QString quantos = ItensTexto(itens);
    std::printf("Retorno %s gravado com %s\n", qPrintable(retorno), qPrintable(quantos));
    QStringList porem;
    if (descartou) porem << QStringLiteral("os itens da última importação foram descartados");
    if (erros == 1)
        porem << QStringLiteral("houve um erro nesta execução (veja a mensagem anterior)");
    else if (erros > 1)
        porem << QStringLiteral("houve %1 erros nesta execução (veja as mensagens anteriores)")
                     .arg(erros);
    if (porem.isEmpty()) return 0;
    Erro(QStringLiteral("o retorno %1 foi gravado com %2, mas %3")
             .arg(retorno, quantos, porem.join(QStringLiteral("; e "))));
    return 1;
}

// The host's own window, as the suite shows it: the user imports and saves. Without a screen
// the host does the clicks itself. Returns the run's exit code.
int ImportaRetorno(PGconn* conexao, TModulo& modulo, orvex::db::TDatabase& banco,
                   const TPedido& pedido, const int& errosMostrados) {
    DefinePrograma(conexao, kProgramaRetornoCustodia);
    TF_RetornoCustodiaCheque form;
    form.AfterConstruction();
    form.AbreRetorno(&banco, pedido.idRetorno);
    const int itensAntes = ItensGravados(banco, pedido.idRetorno);
    // Errors the host itself reports (a picture not saved) count with those the dialog shows.
    int outrosErros = 0;
    // An import refused with the module's own message ends in a silent abort: the run fails
    // all the same.
    bool importou = false;
    form.Importador = [&modulo, &importou](TF_RetornoCustodiaCheque* f) {
        importou = false;
        modulo.ex_retorno_custodia_cheque_bradesco(f);
        importou = true;
    };
    form.Q_CustodiaChequeRetorno->Edit();
    form.Q_CustodiaChequeRetorno->FieldByName(QStringLiteral("NOME_ARQUIVO"))
        .SetAsString(pedido.arquivo);
    std::unique_ptr<orvex::ui::TScopedModalHandler> usuario;
    if (orvex::ui::NobodyAnswersModalForms()) {
        const QString foto = pedido.foto;
        // The screenshot's name is copied: the handler runs after this block.
        usuario = std::make_unique<orvex::ui::TScopedModalHandler>([&, foto](orvex::ui::TForm& f) {
            if (auto* e = dynamic_cast<orvex::module::TF_Erro*>(&f)) {
                // What the error dialog shows, where the run is read.
                std::fprintf(stderr, "[%s] %s\n", e->Caption().toLocal8Bit().constData(),
                             e->Memo1->toPlainText().toLocal8Bit().constData());
                e->SpeedButton1->click();
                return;
            }
            if (&f != &form) return;
            const int antes = errosMostrados;
            form.B_Importa->click();
            if (!foto.isEmpty()) {
                if (const QString erro = orvex::host::GravaPng(form.grab().toImage(), foto);
                    !erro.isEmpty()) {
                    Erro(erro);
                    ++outrosErros;
                }
            }
            if (importou && errosMostrados == antes) form.B_Grava->click();
            if (!form.Gravado()) DesfazRetorno(form, banco);
            if (form.isVisible()) form.B_Sair->click();
        });
    }
    form.ShowModal();
    if (banco.InTransaction()) DesfazRetorno(form, banco);
    // Only a save of what was imported counts (leaving with "Não" saves nothing), and a save
    // before a later import still does.
    const int itens = ItensGravados(banco, pedido.idRetorno);
    const bool gravou = (importou && form.Gravado()) || itens != itensAntes;
    return InformaRetorno(pedido.textoRetorno, gravou, itens, importou && !form.Gravado(),
                          errosMostrados + outrosErros);
}

void GeraRemessa(PGconn* conexao, TModulo& modulo, orvex::db::TDatabase& banco,
                 const TPedido& pedido) {
    DefinePrograma(conexao, kProgramaRemessaCustodia);
    TF_RemessaCustodiaCheque form;
    form.AbreRemessa(&banco, pedido.lote, pedido.saida);
    orvex::host::IRemessaCustodiaCheque* variavel = &form;
    modulo.ex_remessa_custodia_cheque_bradesco(&variavel);
}

// The bordereau window, saved to PNG when asked. Returns the run's exit code.
int Bordero(PGconn* conexao, TModulo& modulo, const TPedido& pedido) {
    std::unique_ptr<TFotografo> foto;
    if (pedido.querFoto)
        foto = std::make_unique<TFotografo>(pedido.foto, pedido.fotoDetalhe, pedido.fotoAba);
    AbreBordero(conexao, modulo, true);
    if (foto && !foto->salvou) {
        Erro(foto->erro.isEmpty() ? QStringLiteral("nenhuma janela foi aberta") : foto->erro);
        return 1;
    }
    return 0;
}

// Loads the module on the host's connection, runs what was asked and calls LibExit. Returns
// the run's exit code.
int ExecutaModulo(PGconn* conexao, const TPedido& pedido) {
    int rc = 0;
    int errosMostrados = 0;
    // The host's own database for its windows (not the module's "Data_Base").
    orvex::db::TDatabase banco;
    banco.SetDatabaseName(QStringLiteral("Host_Base"));
    banco.SetHandle(conexao);

    // The host's errors reach the same error dialog as the module's: the user reads the
    // suite's text, the raw message waits in the copy menu.
    orvex::db::TDatabase dataBase;
    dataBase.SetDatabaseName(QStringLiteral("Data_Base"));
    dataBase.SetHandle(conexao);
    orvex::ui::TApplication aplicacao;
    auto* erro = aplicacao.CreateForm<orvex::module::TF_Erro>();
    // Every error shown fails the run.
    aplicacao.OnException = [erro, &errosMostrados](QObject* s, const std::exception& e) {
        ++errosMostrados;
        erro->Translate(s, e);
    };

    TModulo modulo(pedido.modulo);
    struct Finaliza {
        TModulo& m;
        ~Finaliza() {
            try {
                m.LibExit();
            } catch (const std::exception& e) {
                Erro(QString::fromUtf8(e.what()));
            }
        }
    } finaliza{modulo};
    try {
        modulo.DBSync(nullptr, conexao, nullptr);
        if (pedido.retorno)
            rc = ImportaRetorno(conexao, modulo, banco, pedido, errosMostrados);
        else if (pedido.remessa)
            GeraRemessa(conexao, modulo, banco, pedido);
        else
            rc = Bordero(conexao, modulo, pedido);
    } catch (const orvex::EAbort&) {
        rc = 1;
    } catch (const std::exception& e) {
        // Read while the module that raised it is still loaded; the error dialog shows it
        // (and, without a screen, writes what it shows to stderr).
        aplicacao.HandleException(nullptr, e);
        rc = 1;
    }
    banco.SetHandle(nullptr);
    dataBase.SetHandle(nullptr);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvex_host"));

    QCommandLineParser p;
    DefineOpcoes(p);
    p.process(app);
    if (p.isSet(QStringLiteral("boleto"))) {
        if (!p.isSet(QStringLiteral("pdf")) && !p.isSet(QStringLiteral("png"))) {
            Erro(QStringLiteral("--boleto precisa de --pdf <arquivo> ou --png <arquivo>"));
            return 2;
        }
        return ImprimeBoleto(p.value(QStringLiteral("boleto")), p.value(QStringLiteral("pdf")),
                             p.value(QStringLiteral("png")),
                             std::max(1, p.value(QStringLiteral("dpi")).toInt()));
    }
    TPedido pedido;
    if (!LePedido(p, pedido)) return 2;

    struct Conexao {
        PGconn* c = nullptr;
        ~Conexao() {
            if (c) PQfinish(c);
        }
    } conexao;
    try {
        conexao.c = Conecta(pedido.conninfo);
        bool okEmpresa = false;
        const int empresa = pedido.empresa.toInt(&okEmpresa);
        IniciaSessao(conexao.c, okEmpresa ? empresa : 1);
        GravaParametrosSessao(conexao.c, pedido.idioma, pedido.empresa);
        return ExecutaModulo(conexao.c, pedido);
    } catch (const orvex::EAbort&) {
        return 1;
    } catch (const std::exception& e) {
        Erro(QString::fromUtf8(e.what()));
        return 1;
    }
}
