/*
 * Turns exceptions into a user's message and shows it in a frameless modal dialog, keeping the raw
 * text for copying. Translate is the entry point: it ignores aborts, sends accounting errors to a
 * list of inconsistencies, and gives the others to MensagemUsuario and then Mostra. The user's
 * wording comes from a database package, with fixed texts for when the package can't answer. Both
 * the wording and the accounting calls use the database named "Data_Base", so that name must be
 * registered before they can work.
 */
#include "module/U_Erro.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <cstdio>

#include "module/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/core/abort.h"
#include "platform/db/db.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/services.h"
#include "ui_U_Erro.h"

namespace orvex::module {

using orvex::db::TQuery;

// Database errors are read through Message(); for other exceptions what() is taken as UTF-8.
QString MensagemDe(const std::exception& e) {
    if (auto* db = dynamic_cast<const orvex::db::EDatabaseError*>(&e)) return db->Message();
    return QString::fromUtf8(e.what());
}

namespace {

// The dialog's background: white fading to a light blue at the bottom, with a thin frame.
QPixmap Fundo(const QSize& tamanho) {
    QPixmap p(tamanho);
    QPainter g(&p);
    QLinearGradient grad(0, 0, 0, tamanho.height());
    grad.setColorAt(0.0, Qt::white);
    // A second white stop keeps the upper 70% flat: at a height of 200 the blue starts at about
    // row 140.
    grad.setColorAt(0.7, Qt::white);
    grad.setColorAt(1.0, QColor(220, 230, 245));
    g.fillRect(p.rect(), grad);
    g.setPen(QColor(0, 0, 128));
    // A one-pixel outline reaches one pixel past the rectangle's width and height. On a 100x50
    // pixmap the 99x49 rectangle puts its far edges on column 99 and row 49, still inside.
    g.drawRect(p.rect().adjusted(0, 0, -1, -1));
    return p;
}

// Runs one statement on "Data_Base".
void Executa(const QString& sql, const QString& registro = {}, bool comRegistro = false) {
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SetSQLText(sql);
    // Only SQL that contains :REGISTRO may pass comRegistro. An empty record clears the parameter
    // instead of sending an empty string.
    if (comRegistro) {
        auto& p = q.ParamByName(QStringLiteral("REGISTRO"));
        if (registro.isEmpty())
            p.Clear();
        else
            p.SetAsString(registro);
    }
    q.ExecSQL();
}

}  // namespace

TF_Erro::TF_Erro(QWidget* parent) : orvex::ui::TForm(parent), ui_(std::make_unique<Ui::TF_Erro>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("F_Erro"));
    SetCaption(QStringLiteral("Mensagem"));
    // No border and no title bar.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(479, 208);
    Image1 = ui_->Image1;
    Image2 = ui_->Image2;
    Memo1 = ui_->Memo1;
    SpeedButton1 = ui_->SpeedButton1;
    // The pixmap takes the size the label got from setupUi, so this must follow it. Lowering the
    // label keeps the background behind the other widgets.
    Image1->setPixmap(Fundo(Image1->size()));
    Image1->lower();
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(40, 40));

    PopupMenu1 = new orvex::ui::TPopupMenu(QStringLiteral("PopupMenu1"), this);
    Copiarinformaestcnicas1 = PopupMenu1->AddItem(QStringLiteral("Copiarinformaestcnicas1"),
                                                  QStringLiteral("Copiar informações técnicas"), {},
                                                  [this] { Copiarinformaestcnicas1Click(); });
    Fechar1 = PopupMenu1->AddItem(QStringLiteral("Fechar1"), QStringLiteral("Fechar"),
                                  QKeySequence(Qt::Key_Return), [this] { SpeedButton1Click(); });
    orvex::ui::SetPopupMenu(Memo1, PopupMenu1);
    // The button and the menu's Fechar item end in the same method, so a click made by code closes
    // the dialog as a user's would.
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { orvex::ui::RunGuarded(this, [this] { SpeedButton1Click(); }); });
}

// Defined here because deleting ui_ needs the complete Ui::TF_Erro, which comes from the generated
// header.
TF_Erro::~TF_Erro() = default;

namespace {

const QString kConexaoPerdida = QStringLiteral(
    "A conexão com o banco de dados foi perdida. Nada foi gravado: a operação em andamento foi "
    "desfeita pelo servidor. Feche a tela, entre novamente no sistema e repita a operação.");

// The quoted command must match the caption of the popup menu item created in the constructor.
const QString kFalhaBanco = QStringLiteral(
    "O banco de dados não concluiu a operação. Use \"Copiar informações técnicas\" para ver o "
    "motivo.");

}  // namespace

// Asks the package for the wording and falls back to a fixed text or the exception's own. Failures
// of the lookup that derive from std::exception are caught here, so reporting one error doesn't
// raise another.
QString TF_Erro::MensagemUsuario(const std::exception& E) {
    const QString mensagem = MensagemDe(E);
    const auto* servidor = dynamic_cast<const orvex::db::EDBEngineError*>(&E);
    // With the connection gone the error package cannot be asked either.
    if (servidor && servidor->ConnectionLost()) return kConexaoPerdida;
    try {
        TQuery q;
        q.SetDatabaseName(QStringLiteral("Data_Base"));
        // A server error with a SQLSTATE uses the five-argument form; other errors send only their
        // message.
        if (servidor && !servidor->SqlState().isEmpty()) {
            // The server's words depend on its language; its codes and names do not.
            q.SetSQLText(QStringLiteral(
                "select pkg_erro.mensagem_erro(:1, :2, :3, :4, :5) mensagem"));
            // The order is that of the placeholders: index 0 fills :1 with the message and index 4
            // fills :5 with the column.
            const QString valores[] = {mensagem, servidor->SqlState(), servidor->Constraint(),
                                       servidor->Table(), servidor->Column()};
            for (int i = 0; i < 5; ++i) {
                auto& p = q.ParamByName(QString::number(i + 1));
                // The type is set explicitly because a cleared parameter has no value to take it
                // from.
                p.SetDataType(orvex::db::TFieldType::ftString);
                if (valores[i].isEmpty())
                    p.Clear();
                else
                    p.SetAsString(valores[i]);
            }
        } else {
            q.SetSQLText(QStringLiteral("select pkg_erro.mensagem_erro(:1) mensagem"));
            q.ParamByName(QStringLiteral("1")).SetAsString(mensagem);
        }
        q.Open();
        return q.FieldByName(QStringLiteral("mensagem")).AsString();
    } catch (const orvex::db::EDBEngineError& f) {
        // The connection can also drop during this lookup, even when the original error had
        // another cause. Other failures go on to the fallback below.
        if (f.ConnectionLost()) return kConexaoPerdida;
    } catch (const std::exception&) {
    }
    // Without the error package: the module's own texts as they are, the server's never in
    // its raw words.
    return servidor ? kFalhaBanco : mensagem;
}

// Once ProcessaInconsistencias returns normally the error counts as handled and this dialog stays
// closed, even if the list was empty. If it throws, the dialog reports E, not the second
// exception.
void TF_Erro::Translate(QObject* Sender, const std::exception& E) {
    (void)Sender;
    if (dynamic_cast<const orvex::EAbort*>(&E)) return;
    const QString mensagem = MensagemDe(E);
    if (mensagem.contains(QStringLiteral("CTB_ONLINE"))) {
        try {
            ProcessaInconsistencias(E);
            return;
        } catch (const std::exception&) {
            // The accounting package failed: the user gets the error itself instead.
        }
        sMensagemTecnica = mensagem;
        Memo1->setPlainText(MensagemUsuario(E));
        Mostra();
        return;
    }
    // The raw text is stored beside the user's wording so that the copy command can give both.
    sMensagemTecnica = mensagem;
    Memo1->setPlainText(MensagemUsuario(E));
    Mostra();
}

void TF_Erro::Mostra() {
    // With nobody to close it, a modal dialog would block the run, so the message goes to stderr.
    if (orvex::ui::NobodyAnswersModalForms()) {
        std::fprintf(stderr, "[%s] %s\n", Caption().toLocal8Bit().constData(),
                     Memo1->toPlainText().toLocal8Bit().constData());
        return;
    }
    // An error while the dialog is up shows in the same dialog.
    if (Modal()) return;
    // For a 1920x1080 area at the origin, the centre (959, 539) less the dialog's own (239, 103)
    // puts its corner at (720, 436). Without a screen the position is left alone.
    if (QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
    ShowModal();
}

void TF_Erro::FormShow() { Memo1->setFocus(); }

void TF_Erro::ProcessaInconsistencias(const std::exception& E) {
    // PostgreSQL keeps nothing of a failed statement, so the accounting's record of its
    // inconsistencies travels in the error's detail and is handed back to the package.
    QString registro;
    // Other exception types carry no detail, so the package then gets a cleared parameter.
    if (auto* db = dynamic_cast<const orvex::db::EDBEngineError*>(&E)) registro = db->Detail();
    // A throw here leaves before the list is created and before the clearing below; Translate then
    // shows the original error.
    Executa(QStringLiteral("CALL pkg_inconsistencia_contabil.grava_inconsistencia(:REGISTRO)"),
            registro, true);

    // The list, then (whatever happened to it) its release and the clearing of the record.
    std::unique_ptr<TF_ProcessarContabilizacaoInconsistencia> propria;
    // Doesn't own the form: it points either to one created by the application or to the one held
    // in propria.
    TF_ProcessarContabilizacaoInconsistencia* lista = nullptr;
    std::exception_ptr falha;
    try {
        if (orvex::ui::TApplication* app = orvex::ui::TApplication::Instance()) {
            lista = app->CreateForm<TF_ProcessarContabilizacaoInconsistencia>();
        } else {
            propria = std::make_unique<TF_ProcessarContabilizacaoInconsistencia>();
            lista = propria.get();
            // A form built without the application needs AfterConstruction called by hand, and
            // BeforeDestruction before its release below.
            lista->AfterConstruction();
        }
        // Closing first makes Open run the query again, so the list includes what was just
        // recorded.
        lista->Q_Inconsistencia->Close();
        lista->Q_Inconsistencia->Open();
        if (!lista->Q_Inconsistencia->IsEmpty()) lista->ShowModal();
    } catch (...) {
        // The exception is held so that the release and the clearing still run; it is rethrown at
        // the end.
        falha = std::current_exception();
    }
    if (propria) {
        propria->BeforeDestruction();
        propria.reset();
    } else if (lista) {
        // If creating the form failed, both pointers are null and there is nothing to release.
        orvex::ui::FreeAndNil(lista);
    }
    // One DO block sends both steps as a single statement, so a failure in either undoes both.
    Executa(
        QStringLiteral("DO $$BEGIN  CALL pkg_inconsistencia_contabil.zera_inconsistencia();  "
                       "DELETE FROM ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO;END$$"));
    if (falha) std::rethrow_exception(falha);
}

// Setting the modal result ends ShowModal in Mostra.
void TF_Erro::SpeedButton1Click() { SetModalResult(orvex::ui::mrOk); }

void TF_Erro::Copiarinformaestcnicas1Click() {
    // The platform's clipboard text: each line ended by carriage return and line feed.
    QString exibida = Memo1->toPlainText();
    // The memo separates lines with a line feed alone: "A\nB" becomes "A\r\nB".
    exibida.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QStringList linhas{QStringLiteral("****** Mensagem Exibida ******"), exibida, QString(),
                             QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica};
    QString texto;
    for (const QString& l : linhas) texto += l + QStringLiteral("\r\n");
    orvex::ui::Clipboard().SetAsText(texto);
}

}  // namespace orvex::module
