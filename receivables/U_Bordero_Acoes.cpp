/*
 * Carries out what the user does in the bordereau edit window: adding titles by number, remittance
 * or instruction, removing and marking them, recomputing the totals, and releasing the credit or
 * undoing the release. The object works on the two datasets owned by the list window, reached
 * through w_, and leaves the SQL rules to helper functions that refuse by throwing ERecusaTitulo
 * or returning a refusal. A change to the titles follows one path: save the bordereau, link or
 * unlink, reload the titles, recompute, save again. A recomputation reads its inputs, calculates,
 * warns, and only then writes, so an abort while warning leaves the amounts untouched. Interest
 * per title is held in jurosTitulos_ and put back on the rows after each reload.
 */
#include "receivables/U_Bordero_Acoes.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <utility>

#include "framework/C_Pesquisa.h"
#include "framework/C_PesquisaGlobal5.h"
#include "platform/core/abort.h"
#include "platform/db/db.h"
#include "platform/ui/application.h"
#include "platform/ui/dbcontrols.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menus.h"
#include "receivables/U_Bordero.h"
#include "receivables/U_Bordero_Calculo.h"
#include "receivables/U_Bordero_Dados.h"
#include "receivables/U_Bordero_Detalhe.h"
#include "suite/U_Globais.h"
#include "suite/U_ORVEX.h"

namespace orvex::receivables {

using orvex::db::TDataSetState;
using orvex::db::TQuery;
using orvex::ui::TMsgDlgBtn;
using orvex::ui::TMsgDlgType;

namespace {

void Erro(const QString& mensagem, TMsgDlgType tipo = TMsgDlgType::mtError) {
    orvex::ui::MessageDlg(mensagem, tipo, {TMsgDlgBtn::mbOK});
}

// Money into a field: the cents as the nearest double, as "1234.56" reads.
double Valor(orvex::Currency v) { return double(v.Raw()) / double(orvex::Currency::kScale); }

// Only an explicit Yes counts; closing the dialog in some other way is taken as No.
bool Confirma(const QString& pergunta) {
    return orvex::ui::MessageDlg(pergunta, TMsgDlgType::mtConfirmation,
                                 {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == orvex::ui::mrYes;
}

// Runs the window's restatements also when the action stops.
template <class F>
struct AoSair {
    F f;
    // A destructor must not let an exception out, since that would end the program during
    // unwinding; a std::exception from the final step is therefore reported here instead of being
    // passed on.
    ~AoSair() {
        try {
            f();
        } catch (const std::exception& e) {
            orvex::ui::Application().HandleException(nullptr, e);
        }
    }
};
// Lets the guard be written as AoSair x{lambda}: an aggregate template needs this guide to deduce
// the lambda's type before C++20.
template <class F>
AoSair(F) -> AoSair<F>;

}  // namespace

// Wires the window's controls to this object's handlers. The window's buttons, menus and edits
// must already exist when it runs.
TAcoesBordero::TAcoesBordero(TF_Bordero_Detalhe* janela) : w_(janela) {
    setObjectName(QStringLiteral("AcoesBordero"));
    // The handler is passed as a member pointer, so one lambda serves all the plain buttons. Using
    // this as the receiver makes Qt drop the connections when this object is destroyed.
    auto clique = [this](QAbstractButton* b, void (TAcoesBordero::*h)()) {
        connect(b, &QAbstractButton::clicked, this,
                [this, h] { orvex::ui::RunGuarded(w_, [this, h] { (this->*h)(); }); });
    };
    clique(w_->b_adiciona, &TAcoesBordero::b_adicionaClick);
    clique(w_->b_exclui, &TAcoesBordero::b_excluiClick);
    clique(w_->b_titulo, &TAcoesBordero::b_tituloClick);
    clique(w_->b_remessa, &TAcoesBordero::b_remessaClick);
    clique(w_->b_instrucao, &TAcoesBordero::b_instrucaoClick);
    clique(w_->B_Liberacao, &TAcoesBordero::B_LiberacaoClick);
    // The number is the mode MarcaTitulos expects: 1 marks, 0 clears, 2 inverts.
    for (const auto& [botao, valor] : {std::pair{w_->b_SelecionarTodos, 1},
                                       std::pair{w_->b_DesmarcarTodos, 0},
                                       std::pair{w_->b_InverterSelecao, 2}}) {
        // A structured binding cannot be captured by a lambda in C++17, hence the plain copy.
        const int v = valor;
        connect(botao, &QAbstractButton::clicked, this,
                [this, v] { orvex::ui::RunGuarded(w_, [this, v] { MarcaTitulos(v); }); });
    }

    PopupMenu3 = new orvex::ui::TPopupMenu(QStringLiteral("PopupMenu3"), w_);
    PopupMenu3->AddItem(QStringLiteral("Adiciona2"), QStringLiteral("&Adiciona"),
                        QKeySequence(Qt::Key_Insert), [this] {
                            // The menu item and its Insert shortcut do not follow the button's
                            // state by themselves, so the state is tested at the moment of use.
                            if (w_->b_adiciona->isEnabled()) b_adicionaClick();
                        });
    // The base form's second popup menu acts on the titles grid.
    orvex::ui::SetPopupMenu(w_->grdTitulos, w_->PopupMenu2);
    w_->Modifica1->setEnabled(false);
    connect(w_->Adiciona1, &QAction::triggered, this, [this] {
        orvex::ui::RunGuarded(w_, [this] { Adiciona1Click(); });
    });
    connect(w_->Exclui1, &QAction::triggered, this, [this] {
        orvex::ui::RunGuarded(w_, [this] { Exclui1Click(); });
    });
    // The button starts disabled; from here on the text and option signals below decide its state
    // through AtualizaAdiciona.
    w_->b_adiciona->setEnabled(false);
    for (QLineEdit* e : {w_->edtTitulo, w_->edtRemessa, w_->edtInstrucao}) {
        orvex::ui::SetPopupMenu(e, PopupMenu3);
        // A typed value always wins over an earlier pick in a lookup.
        connect(e, &QLineEdit::textEdited, this, [this] { w_->Result2 = QVariant(); });
        // Unlike textEdited, textChanged is also raised by setText and clear, so the button
        // follows values filled in by a lookup and entries emptied by code.
        connect(e, &QLineEdit::textChanged, this, [this] { AtualizaAdiciona(); });
    }
    connect(w_->rgpOpcaoItens, &QButtonGroup::idClicked, this, [this] { AtualizaAdiciona(); });
    w_->edtInstrucao->installEventFilter(this);
    // Other code may enable the button directly; the filter sees that change and takes it back
    // while the entry is empty.
    w_->b_adiciona->installEventFilter(this);
}

// The entry that belongs to the chosen option. Option 0 and the case of no option checked (-1)
// both give the title entry.
QLineEdit* TAcoesBordero::EntradaVisivel() const {
    switch (w_->rgpOpcaoItens->checkedId()) {
        case 1: return w_->edtRemessa;
        case 2: return w_->edtInstrucao;
        default: return w_->edtTitulo;
    }
}

// Does nothing when the entry is empty, hidden or disabled, so it can be called after any refusal.
void TAcoesBordero::SelecionaEntrada() {
    // A refused entry keeps its text, selected, so that what is typed next replaces it.
    QLineEdit* e = EntradaVisivel();
    if (e->text().isEmpty() || !e->isVisible() || !e->isEnabled()) return;
    e->setFocus();
    e->selectAll();
}

// Enabling needs text in the current entry, an enabled option group and an enabled entry; an empty
// entry is enough to disable. Setting the state only when it differs avoids needless change events
// into eventFilter.
void TAcoesBordero::AtualizaAdiciona() {
    // Enabling the tab's controls never enables "&Adiciona" with an empty entry.
    const bool vazia = EntradaVisivel()->text().isEmpty();
    if (vazia && w_->b_adiciona->isEnabled()) w_->b_adiciona->setEnabled(false);
    if (!vazia && !w_->b_adiciona->isEnabled() && w_->rgpOpcao->isEnabled() &&
        EntradaVisivel()->isEnabled())
        w_->b_adiciona->setEnabled(true);
}

// Both events are only observed: the base call at the end decides whether they are consumed.
bool TAcoesBordero::eventFilter(QObject* watched, QEvent* e) {
    if (watched == w_->edtInstrucao && e->type() == QEvent::FocusOut)
        orvex::ui::RunGuarded(w_, [this] { edtInstrucaoExit(); });
    // Disabling raises a second EnabledChange inside this one; the isEnabled test is false then,
    // which stops the recursion.
    if (watched == w_->b_adiciona && e->type() == QEvent::EnabledChange &&
        w_->b_adiciona->isEnabled() && EntradaVisivel()->text().isEmpty())
        w_->b_adiciona->setEnabled(false);
    return QObject::eventFilter(watched, e);
}

TQuery* TAcoesBordero::Bordero() const { return w_->Owner()->Q_Bordero; }
TQuery* TAcoesBordero::Titulos() const { return w_->Owner()->Q_Titulo_Receber; }
orvex::db::TDatabase& TAcoesBordero::Banco() const { return *Bordero()->Database(); }

// Takes a snapshot of the current row for the title functions. Outside bank mode the bank is
// passed as 0, even when the row holds one.
TBorderoTitulos TAcoesBordero::BorderoAtual() const {
    const TQuery* b = Bordero();
    TBorderoTitulos t;
    t.Sequencial = b->FieldByName(QStringLiteral("SEQUENCIAL_BORDERO")).AsFloat();
    t.Empresa = b->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
    t.ModoBanco = w_->Modo() == TModoBordero::Banco;
    t.Banco = t.ModoBanco ? b->FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat() : 0;
    return t;
}

// Puts the row in edit only from browse, so it is harmless on a closed dataset or on a row already
// being edited or inserted.
void TAcoesBordero::EmEdicao() {
    if (Bordero()->Active() && Bordero()->State() == TDataSetState::dsBrowse) Bordero()->Edit();
}

// Saves the bordereau and leaves it in edit again, on success and on failure. Callers therefore
// cannot take dsEdit as proof that something was changed.
void TAcoesBordero::GravaBordero() {
    TQuery* b = Bordero();
    orvex::ui::UpdateRecord(b);
    orvex::db::TDatabase& db = Banco();
    // A transaction already open belongs to the caller: it is joined, and neither committed nor
    // rolled back here.
    const bool propria = !db.InTransaction();
    if (propria) db.StartTransaction();
    try {
        if (b->State() != TDataSetState::dsBrowse) b->Post();
        b->ApplyUpdates();
        if (propria) db.Commit();
    } catch (...) {
        // The cached change is not discarded on failure, so the user's values stay in the row for
        // another try once the cause is resolved.
        if (propria && db.InTransaction()) db.Rollback();
        EmEdicao();
        throw;
    }
    // The cache is marked as saved only after the database accepted the update; done earlier, a
    // failure would lose the pending change.
    b->CommitUpdates();
    EmEdicao();
}

// Forgets everything remembered from earlier computations. The key -1 makes the next LeCalculo see
// a different bordereau, and clearing anterior_ lets a warning already given be shown again for
// the same inputs.
void TAcoesBordero::NovaAbertura() {
    borderoCalculado_ = -1;
    tarifaCalculada_.reset();
    jurosCalculado_.reset();
    jurosTitulos_.clear();
    anterior_.reset();
}

// Reloads the titles of the current bordereau and leaves the cursor on the first row. The database
// does not hold the computed interest, so the values remembered in jurosTitulos_ are written back
// over the fresh rows.
void TAcoesBordero::ReabreTitulos() {
    TQuery* t = Titulos();
    t->Close();
    t->ParamByName(QStringLiteral("BORDERO"))
        .SetAsFloat(Bordero()->FieldByName(QStringLiteral("SEQUENCIAL_BORDERO")).AsFloat());
    t->DisableControls();
    // The guard turns the controls back on at every exit, including a failed Open and the early
    // return below.
    AoSair liga{[t] { t->EnableControls(); }};
    t->Open();
    if (jurosTitulos_.isEmpty() || t->IsEmpty()) return;
    const bool pendente = t->UpdatesPending();
    const orvex::db::TField& chave = t->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
    for (t->First(); !t->Eof(); t->Next()) {
        const auto juros = jurosTitulos_.constFind(chave.AsInteger());
        // A title just added has no remembered interest yet and keeps what the query returned
        // until the next Atualiza_Total.
        if (juros == jurosTitulos_.constEnd()) continue;
        t->Edit();
        t->FieldByName(QStringLiteral("VALOR_JUROS")).SetAsFloat(*juros);
        t->FieldByName(QStringLiteral("JUROS")).SetAsFloat(*juros);
        t->Post();
    }
    // The interest edits are for display, so they are dropped from the change log and a later
    // ApplyUpdates does not send them. If other changes were pending before the loop, the log is
    // left alone, since clearing it would lose them too.
    if (!pendente && t->CachedUpdates()) t->CommitUpdates();
    t->First();
}

// Abort leaves by exception, so a caller's code after this call does not run; b_adicionaClick
// depends on that to skip its reload and save.
void TAcoesBordero::Recusa(const ERecusaTitulo& e) {
    Erro(e.Mensagem(), e.Tipo());
    orvex::Abort();
}

// ---------------------------------------------------------------------------------------------
// Titles

void TAcoesBordero::b_tituloClick() {
    if (w_->edtTitulo->isVisible()) w_->edtTitulo->setFocus();
    const QVariant r = orvex::module::F_PesquisaGlobal5->Open(
        PesquisaTitulo(BorderoAtual()), 3, 1, 1, orvex::framework::pgStyle::pgWordSearch, QString());
    // The key is kept beside the visible number because the number alone may not identify one
    // title. setText does not raise textEdited, so the pick survives the fill below; a null result
    // drops an earlier pick but leaves the text.
    w_->Result2 = r;
    if (r.isNull()) return;
    w_->edtTitulo->setText(orvex::module::BuscaValor(QStringLiteral("ORVEX_FIN.TITULO_RECEBER"),
                                      QStringLiteral("NUMERO_TITULO"),
                                      QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), QString(), r)
                               .toString());
}

void TAcoesBordero::b_remessaClick() {
    if (w_->edtRemessa->isVisible()) w_->edtRemessa->setFocus();
    const QVariant r = orvex::module::F_PesquisaGlobal5->Open(
        PesquisaRemessa(BorderoAtual()), 1, 1, 1, orvex::framework::pgStyle::pgWordSearch, QString());
    w_->Result2 = r;
    // Here the picked value itself becomes the text, and adding a remittance works from that text,
    // not from Result2.
    if (!r.isNull()) w_->edtRemessa->setText(orvex::db::VarToStr(r));
}

void TAcoesBordero::b_instrucaoClick() {
    if (w_->edtInstrucao->isVisible()) w_->edtInstrucao->setFocus();
    const QVariant r = orvex::module::F_PesquisaGlobal5->Open(
        PesquisaInstrucao(), 1, 2, 1, orvex::framework::pgStyle::pgWordSearch, QString());
    if (!r.isNull()) w_->edtInstrucao->setText(orvex::db::VarToStr(r));
}

// Checks the instruction when its entry loses focus. Blank text passes, so the user can leave the
// field without choosing one.
void TAcoesBordero::edtInstrucaoExit() {
    const QString texto = w_->edtInstrucao->text();
    if (texto.trimmed().isEmpty()) return;
    if (!DescricaoInstrucao(Banco(), texto).isEmpty()) return;
    Erro(kInstrucaoNaoEncontrada);
    if (w_->edtInstrucao->isVisible() && w_->edtInstrucao->isEnabled()) w_->edtInstrucao->setFocus();
    // With the entry emptied, the next focus loss returns at the blank test instead of repeating
    // the error, and the text change disables the add button.
    w_->edtInstrucao->clear();
    orvex::Abort();
}

// Adds what the visible entry names, by the chosen option, then recomputes and saves. A refusal or
// failure leaves the text in place and selected, and skips everything after the try block.
void TAcoesBordero::b_adicionaClick() {
    TQuery* b = Bordero();
    // A newly inserted bordereau has to be stored before titles are linked to its key.
    if (b->State() == TDataSetState::dsEdit || b->State() == TDataSetState::dsInsert) {
        GravaBordero();
        ReabreTitulos();
    }
    const TBorderoTitulos bordero = BorderoAtual();
    const int opcao = w_->rgpOpcaoItens->checkedId();
    try {
        if (opcao == 0) {
            // Key 0 asks about any title of the bordereau: once a remittance came from it, no
            // single title may be added. The check shows its own message, so nothing more is said
            // here.
            if (!w_->Owner()->verificaRemessa(bordero.Sequencial, 0)) {
                SelecionaEntrada();
                return;
            }
            // The pick is consumed before it is used, so it serves one attempt; after a refusal,
            // the next click resolves the text by number.
            const QVariant picked = w_->Result2;
            w_->Result2 = QVariant();
            // The lambda lets the lookup function open the search window with a query it builds,
            // without depending on the window itself.
            const double chave = TituloDoNumero(
                Banco(), bordero, w_->edtTitulo->text(), picked, [](const QString& sql) {
                    return orvex::module::F_PesquisaGlobal5->Open(
                        sql, 3, 1, 1, orvex::framework::pgStyle::pgWordSearch, QString());
                });
            VinculaTitulo(Banco(), bordero, chave);
            ReabreTitulos();
            w_->edtTitulo->clear();
        } else if (opcao == 1) {
            // A pick left from the title lookup must not be applied to a later title entry.
            w_->Result2 = QVariant();
            const bool pix = VinculaRemessa(Banco(), bordero, w_->edtRemessa->text());
            ReabreTitulos();
            w_->edtRemessa->clear();
            if (pix) Erro(kRemessaPix, TMsgDlgType::mtInformation);
        } else {
            VinculaInstrucao(Banco(), bordero, w_->edtInstrucao->text());
        }
    } catch (const ERecusaTitulo& e) {
        SelecionaEntrada();
        Recusa(e);
    } catch (...) {
        SelecionaEntrada();
        throw;
    }
    // The instruction branch does not reload by itself, so this is where its effect reaches the
    // rows before the totals are computed.
    ReabreTitulos();
    w_->edtInstrucao->clear();
    // The totals come before the save so that GravaBordero stores the new amounts. An incomplete
    // computation aborts here: the links are already made, but the amounts are not saved.
    Atualiza_Total();
    w_->AtualizaEstadoCampos();
    EmEdicao();
    GravaBordero();
}

// Unlinks the titles marked in the grid. It does not save the recomputed totals; b_excluiClick
// does that afterwards.
void TAcoesBordero::RemoveTitulosSelecionados() {
    TQuery* b = Bordero();
    if (b->State() == TDataSetState::dsEdit || b->State() == TDataSetState::dsInsert) GravaBordero();
    // Runs at scope exit, thus after the reload at the end, and the totals count only the
    // remaining titles. It also runs when nothing is removed or a refusal aborts.
    AoSair restaura{[this] {
        Atualiza_Total();
        w_->edtTitulo->clear();
        w_->AtualizaEstadoCampos();
    }};
    // The marked titles as the grid shows them.
    auto* g = w_->grdTitulosDBBandedTableView1;
    const orvex::ui::TColumn* chaveCol = g->ColumnByFieldName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
    const orvex::ui::TColumn* selecao = g->ColumnByFieldName(QStringLiteral("SELECAO"));
    std::vector<double> chaves;
    for (int row = 0; row < g->RowCount(); ++row) {
        const double chave = g->Value(row, chaveCol).toDouble();
        // A null key reads as 0 and is skipped. With keys 11, 12, 13 and marks 1, 0, 1, the list
        // becomes 11, 13.
        if (chave != 0 && g->Value(row, selecao).toInt() == 1) chaves.push_back(chave);
    }
    const TBorderoTitulos bordero = BorderoAtual();
    try {
        // The callback lets the unlinking ask, for a given title, whether a remittance already
        // took it. A false result ends the action without a reload.
        if (!DesvinculaTitulos(Banco(), bordero, chaves, [this, &bordero](double chave) {
                return w_->Owner()->verificaRemessa(bordero.Sequencial, chave);
            }))
            return;
    } catch (const ERecusaTitulo& e) {
        Recusa(e);
    }
    ReabreTitulos();
}

void TAcoesBordero::Adiciona1Click() {
    if (w_->b_adiciona->isEnabled()) b_adicionaClick();
}

void TAcoesBordero::Exclui1Click() {
    if (w_->b_exclui->isEnabled()) b_excluiClick();
}

// The save also runs when no title was removed, but not when a refusal aborted the removal.
void TAcoesBordero::b_excluiClick() {
    RemoveTitulosSelecionados();
    EmEdicao();
    GravaBordero();
}

// Sets the mark on the titles the grid currently lists; titles in the dataset but not in the grid
// keep theirs.
void TAcoesBordero::MarcaTitulos(int valor) {
    TQuery* t = Titulos();
    if (!t->Active()) return;
    auto* g = w_->grdTitulosDBBandedTableView1;
    const orvex::ui::TColumn* chaveCol = g->ColumnByFieldName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
    std::vector<QVariant> chaves;
    // The keys are copied first because the loop below moves the dataset and posts to it, which
    // could change the grid's rows while they are being read.
    for (int row = 0; row < g->RowCount(); ++row) chaves.push_back(g->Value(row, chaveCol));
    t->First();
    t->DisableControls();
    AoSair liga{[t] { t->EnableControls(); }};
    for (const QVariant& chave : chaves) {
        if (!t->Locate(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), chave)) continue;
        orvex::db::TField& s = t->FieldByName(QStringLiteral("SELECAO"));
        // Mode 2 turns 1 into 0 and 0 into 1; the other modes write their own number.
        const int novo = valor == 2 ? (s.AsInteger() != 0 ? 0 : 1) : valor;
        t->Edit();
        s.SetAsInteger(novo);
        t->Post();
    }
}

// ---------------------------------------------------------------------------------------------
// Totals

void TAcoesBordero::Atualiza_Total() {
    if (!Bordero()->Active()) return;
    // A focus move while its warning is shown recomputes nothing.
    if (calculando_) return;
    calculando_ = true;
    // Released by a guard because AvisaCalculo may abort; a flag left set would stop all later
    // recomputations.
    AoSair fim{[this] { calculando_ = false; }};
    const TEntradaCalculo entrada = LeCalculo();
    const TResultadoCalculo r = CalculaTotais(entrada, ArquivoFormula);
    AvisaCalculo(entrada, r);
    AplicaCalculo(r);
}

// Collects everything the calculation needs, so that CalculaTotais works on plain values and the
// warnings can compare one set of inputs with the next.
TEntradaCalculo TAcoesBordero::LeCalculo() {
    TQuery* b = Bordero();
    const double sequencial = b->FieldByName(QStringLiteral("SEQUENCIAL_BORDERO")).AsFloat();
    // Remembered amounts belong to one bordereau; on another row they would be taken as its own
    // results.
    if (sequencial != borderoCalculado_) {
        borderoCalculado_ = sequencial;
        tarifaCalculada_.reset();
        jurosCalculado_.reset();
        jurosTitulos_.clear();
    }
    TEntradaCalculo e;
    e.Bordero = BorderoDaLinha(*b);
    e.Bordero.TarifaCalculada = tarifaCalculada_;
    e.Bordero.JurosCalculado = jurosCalculado_;

    TQuery* t = Titulos();
    if (t->Active()) {
        // The walk moves the cursor, so the user's row is restored afterwards.
        const auto marca = t->GetBookmark();
        for (t->First(); !t->Eof(); t->Next()) e.Titulos.push_back(TituloDaLinha(*t));
        if (t->BookmarkValid(marca)) t->GotoBookmark(marca);
    }
    // The titles query read the index on the stored date; a date changed in the window counts
    // with the index value of the new date.
    e.Data = b->FieldByName(QStringLiteral("DATA")).Value();
    // The current row's DATA_BORDERO stands for all rows. A null date or an empty title list needs
    // no index lookup.
    if (!e.Titulos.empty() && !e.Data.isNull() &&
        t->FieldByName(QStringLiteral("DATA_BORDERO")).AsDate() != e.Data.toDate()) {
        TQuery indice;
        indice.SetDatabase(&Banco());
        indice.SetSQLText(sql::IndiceDaData());
        indice.ParamByName(QStringLiteral("DATA")).SetAsDate(e.Data.toDate());
        indice.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
            .SetAsFloat(b->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
        indice.Open();
        const QVariant cdi =
            indice.IsEmpty() ? QVariant() : indice.FieldByName(QStringLiteral("VALOR_CDI")).Value();
        // All titles get the new date's value, or none. If the query had given 10.5 and the new
        // date has no index, ValorCdi becomes 0 and VALOR_CDI leaves Colunas, so a formula cannot
        // pick up the old 10.5.
        for (TTituloCalculo& titulo : e.Titulos) {
            titulo.ValorCdi = cdi.isNull() ? 0 : cdi.toDouble();
            titulo.DataIndice = orvex::db::VarToStr(e.Data);
            if (cdi.isNull())
                titulo.Colunas.remove(QStringLiteral("VALOR_CDI"));
            else
                titulo.Colunas.insert(QStringLiteral("VALOR_CDI"), cdi);
        }
    }
    e.Produto = ProdutoDaLinha(*w_->Q_ProdutoFinanceiro);
    // The formula variables are read only when there is a product to apply them to.
    if (e.Produto) {
        TQuery campos;
        campos.SetDatabase(&Banco());
        campos.SetSQL(sql::CamposFormula());
        campos.Open();
        e.Variaveis = VariaveisDaConsulta(campos);
    }
    return e;
}

// Tells the user about a failed computation or a missing index, once per situation, and aborts if
// the result cannot be used.
void TAcoesBordero::AvisaCalculo(const TEntradaCalculo& entrada, const TResultadoCalculo& r) {
    const QString assinatura = AssinaturaCalculo(entrada);
    // The new state is stored before any message or abort, so repeating the same failed
    // computation stays silent.
    const std::optional<TCalculoAnterior> anterior =
        std::exchange(anterior_, TCalculoAnterior{assinatura, !r.AvisoIndice.isEmpty()});
    // The same inputs as the computation before give its result again: nothing new to tell.
    const bool mesmas = anterior && anterior->Assinatura == assinatura;
    // The abort happens even when the message is skipped, so an incomplete result never reaches
    // AplicaCalculo.
    if (!r.Completo) {
        if (!mesmas)
            Erro(r.Erro, r.FormulaInvalida ? TMsgDlgType::mtWarning : TMsgDlgType::mtError);
        orvex::Abort();
    }
    if (r.AvisoIndice.isEmpty()) return;
    // Interest that had an index and has none now is never zeroed silently.
    const bool perdeuIndice = anterior && !anterior->SemIndice;
    // Example: the first computation without an index warns; changed inputs still without one stay
    // silent, as vMensagem is set; if an index is then found and lost again, the warning returns.
    if (!mesmas && (!w_->vMensagem || perdeuIndice)) Erro(r.AvisoIndice, TMsgDlgType::mtWarning);
    w_->vMensagem = true;
}

// Writes a complete result to the bordereau's row and the title rows in memory; storing the
// bordereau is left to GravaBordero.
void TAcoesBordero::AplicaCalculo(const TResultadoCalculo& r) {
    TQuery* b = Bordero();
    // The total the titles tab shows.
    w_->Q_Total->Close();
    w_->Q_Total->ParamByName(QStringLiteral("BORDERO"))
        .SetAsFloat(b->FieldByName(QStringLiteral("SEQUENCIAL_BORDERO")).AsFloat());
    w_->Q_Total->Open();

    // A released bordereau keeps the amounts its release credited; only its titles' interest
    // is shown.
    if (!w_->Liberado()) {
        EmEdicao();
        // Unchanged amounts are not written again. The exact comparison works because a stored
        // amount such as 1234.56 and the new one are both the nearest double to the same cents.
        auto grava = [b](const char* campo, orvex::Currency v) {
            orvex::db::TField& f = b->FieldByName(QLatin1String(campo));
            const double novo = Valor(v);
            if (f.IsNull() || f.AsFloat() != novo) f.SetAsFloat(novo);
        };
        grava("VALOR_BRUTO", r.ValorBruto);
        grava("VALOR_TARIFA", r.ValorTarifa);
        grava("VALOR_JUROS", r.ValorJuros);
        grava("VALOR_LIQUIDO", r.ValorLiquido);
        // LeCalculo hands these back to the next computation, beside the amounts then in the row.
        tarifaCalculada_ = r.TarifaCalculada;
        jurosCalculado_ = r.JurosCalculado;
    }

    // Each open title's interest lives in the titles query's cache only.
    TQuery* t = Titulos();
    if (!t->Active() || r.JurosTitulos.empty()) return;
    const auto marca = t->GetBookmark();
    t->DisableControls();
    AoSair liga{[t] { t->EnableControls(); }};
    // Marks or other changes may already be pending; this must be read before the loop adds its
    // own edits.
    const bool pendente = t->UpdatesPending();
    // The results come in the rows' order: one walk over the rows.
    auto j = r.JurosTitulos.begin();
    const orvex::db::TField& chave = t->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
    for (t->First(); !t->Eof() && j != r.JurosTitulos.end(); t->Next()) {
        // Rows without a result are passed over while the result waits. With rows 5, 7, 9 and
        // results for 5 and 9, row 7 is skipped and 9 still matches; results in another order
        // would not be found.
        if (chave.AsInteger() != j->Chave) continue;
        // Remembered so that ReabreTitulos can restore the interest after the query is reopened.
        jurosTitulos_.insert(j->Chave, Valor(j->Juros));
        t->Edit();
        t->FieldByName(QStringLiteral("VALOR_JUROS")).SetAsFloat(Valor(j->Juros));
        t->FieldByName(QStringLiteral("JUROS")).SetAsFloat(Valor(j->Juros));
        t->Post();
        ++j;
    }
    if (!pendente && t->CachedUpdates()) t->CommitUpdates();
    if (t->BookmarkValid(marca)) t->GotoBookmark(marca);
}

// ---------------------------------------------------------------------------------------------
// Credit release

bool TAcoesBordero::validacaoLiberacaoCredito() {
    // Returns true when the credit may be released. Otherwise it shows the refusal, leads the user
    // to the field concerned, and either aborts or returns false as the refusal demands.
    const bool modoBanco = w_->Modo() == TModoBordero::Banco;
    const auto recusa = VerificaLiberacao(Banco(), *Bordero(), *w_->AbreParametroFinanceiro(), modoBanco);
    if (!recusa) return true;
    Erro(recusa->Mensagem, recusa->Tipo);
    if (recusa->ParaAba) {
        // With no particular field to correct, the release tab is shown with a null edit.
        QWidget* edit = nullptr;
        switch (recusa->Edit) {
            case TEditLiberacao::Banco: edit = w_->edtBancoMovimento; break;
            case TEditLiberacao::Conta: edit = w_->edtContaMovimento; break;
            case TEditLiberacao::Historico: edit = w_->edtHistorico; break;
            case TEditLiberacao::DataLiberacao: edit = w_->edtDataLiberacao; break;
            case TEditLiberacao::Nenhum: break;
        }
        w_->MostraLiberacao(edit);
    }
    if (recusa->Aborta) orvex::Abort();
    return false;
}

// One button serves both directions, and its caption decides which: without the accelerator mark,
// "Liberação Crédito" releases and any other text undoes. Changing the caption elsewhere therefore
// changes the action.
void TAcoesBordero::B_LiberacaoClick() {
    TQuery* b = Bordero();
    if (b->State() == TDataSetState::dsEdit || b->State() == TDataSetState::dsInsert) GravaBordero();
    if (!w_->B_Liberacao->isVisible()) return;
    if (w_->B_Liberacao->text().remove(QLatin1Char('&')) != QStringLiteral("Liberação Crédito"))
        Desfaz();
    else
        Libera();
}

void TAcoesBordero::Libera() {
    if (!Confirma(kLiberaConfirmacao)) return;
    // Declared after the confirmation, so answering No touches nothing; from here on the fields'
    // state is refreshed on success, refusal and failure alike.
    AoSair restaura{[this] { w_->AtualizaEstadoCampos(); }};
    if (!validacaoLiberacaoCredito()) return;
    // The release account set by the checks is saved before the movement is made.
    GravaBordero();
    LiberaCredito(Banco(), *Bordero());
    EmEdicao();
}

void TAcoesBordero::Desfaz() {
    if (!Confirma(kDesfazConfirmacao)) return;
    AoSair restaura{[this] { w_->AtualizaEstadoCampos(); }};
    // A reconciled bank movement must stay, so this is checked before anything is saved or undone.
    if (MovimentoConciliado(Banco(), Bordero()->FieldByName(QStringLiteral("SEQUENCIAL_MOVIMENTO_BANCARIO")).Value())) {
        Erro(kMovimentoConciliado);
        orvex::Abort();
    }
    // GravaBordero leaves the row in edit, so changes still held there are stored before the
    // release is undone.
    if (Bordero()->State() != TDataSetState::dsBrowse) GravaBordero();
    DesfazLiberacao(Banco(), *Bordero());
    EmEdicao();
}

}  // namespace orvex::receivables
