// The edit window's bank account and financial product: a typed account number turned into
// an account key, the account lookups, and the product in force loaded, typed or looked up.

#include "framework/C_PesquisaGlobal5.h"
#include "platform/core/abort.h"
#include "platform/ui/dialogs.h"
#include "receivables/U_Bordero.h"
#include "receivables/U_Bordero_Dados.h"
#include "receivables/U_Bordero_Detalhe.h"
#include "suite/U_Globais.h"
#include "suite/U_ORVEX.h"

namespace orvex::receivables {

using orvex::db::TDataSetState;
using orvex::db::TField;
using orvex::db::TQuery;
using orvex::ui::TMsgDlgBtn;
using orvex::ui::TMsgDlgType;

namespace {

void Aviso(const QString& texto, TMsgDlgType tipo = TMsgDlgType::mtWarning) {
    orvex::ui::MessageDlg(texto, tipo, {TMsgDlgBtn::mbOK});
}

// A null widget is accepted, and a widget inside a hidden parent counts as not visible, so callers
// can pass any edit and skip the focus when this is false.
bool PodeFocar(const QWidget* w) {
    return w && w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus;
}

// The number typed in an account edit, 0 when it is not a number.
double NumeroDe(const QString& texto) {
    // Leading zeros are lost, so "00123" and "123" compare as the same number.
    bool ok = false;
    const double v = texto.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

}  // namespace

// One row of the table of the two account roles.
struct TF_Bordero_Detalhe::TContaPar {
    // The first four members are field names in the bordereau row: the bank code, the account
    // number as typed, the account's key and the agency and name shown beside it.
    const char* banco;
    const char* numero;
    const char* chave;
    const char* texto;
    // Set when the edit's text changes and cleared once the number has been searched or picked;
    // ContaExit searches only while it is set.
    bool* pesquisar;
    // True when the last search found several accounts with the number; ContaLookup then passes
    // that number to its query.
    bool* duplicada;
    // The number held on entering the edit or after the last successful search, against which
    // ContaExit detects a change.
    double* antigo;
    orvex::ui::TDBEdit* edit;
    orvex::ui::TDBEdit* editBanco;
    // The lookup button, which ContaExit clicks when the number is ambiguous.
    QToolButton* botao;
};

// The values are matched to TContaPar by position, and several neighbours share a type, so a
// swapped pair would still compile. The pointers lead to the window's own members: writing through
// them changes the window, not a copy.
TF_Bordero_Detalhe::TContaPar TF_Bordero_Detalhe::Par(bool movimento) {
    if (movimento)
        return {"CODIGO_BANCO_MOVIMENTO",   "NUMERO_CONTA_MOVIMENTO",
                "CONTA_CORRENTE_MOVIMENTO", "NOME_CONTA_MOVIMENTO",
                &PesquisarContaMovimento,   &v_conta_duplicada_movimento,
                &vOldContaMovimento,        edtContaMovimento,
                edtBancoMovimento,          btnCCmovimento};
    return {"CODIGO_BANCO", "NUMERO_CONTA",   "SEQUENCIAL_CONTA_CORRENTE",
            "NOME_CONTA",   &PesquisarConta,  &v_conta_duplicada,
            &vOldConta,     edtContaCorrente, edtBanco,
            btnCC};
}

void TF_Bordero_Detalhe::btnCCClick() { ContaLookup(false); }
void TF_Bordero_Detalhe::btnCCmovimentoClick() { ContaLookup(true); }
void TF_Bordero_Detalhe::edtContaCorrenteEnter() { ContaEnter(false); }
void TF_Bordero_Detalhe::edtContaMovimentoEnter() { ContaEnter(true); }
void TF_Bordero_Detalhe::edtContaCorrenteExit() { ContaExit(false); }
void TF_Bordero_Detalhe::edtContaMovimentoExit() { ContaExit(true); }

// Any sender other than the movement edit counts as the main account.
void TF_Bordero_Detalhe::edtContaCorrenteChange(QObject* Sender) {
    if (Sender == edtContaMovimento)
        PesquisarContaMovimento = true;
    else
        PesquisarConta = true;
}

void TF_Bordero_Detalhe::ContaLookup(bool movimento) {
    const TContaPar par = Par(movimento);
    if (PodeFocar(par.edit)) par.edit->setFocus();
    // The accounts are searched within one bank, so without one the user is sent to the bank edit
    // and the handler ends here.
    if (Campo(par.banco).AsFloat() == 0) {
        Aviso(kBancoNaoInformado);
        if (PodeFocar(par.editBanco)) par.editBanco->setFocus();
        orvex::Abort();
    }
    const QString numero = par.edit->text();
    const QString sql =
        sql::PesquisaConta(Campo("CODIGO_EMPRESA").AsFloat(), Campo(par.banco).AsFloat(),
                           *par.duplicada ? &numero : nullptr);
    const QVariant r = orvex::module::F_PesquisaGlobal5->Open(
        sql, 4, 1, 1, orvex::framework::pgStyle::pgWordSearch, QString());
    // Nothing was chosen: the row and the flags stay as they are.
    if (r.isNull()) return;
    if (PodeFocar(par.edit)) par.edit->setFocus();
    // The lookup returns only the key; the number, agency and name are read back through this
    // query.
    Q_Conta->Close();
    Q_Conta->ParamByName(QStringLiteral("sequencial_conta_corrente")).SetAsFloat(r.toDouble());
    Q_Conta->Open();
    // Checked before EmEdicao, so a key that leads to no account does not put the row into edit
    // state.
    if (r.toDouble() <= 0 || Q_Conta->IsEmpty()) return;
    EmEdicao();
    Campo(par.chave).SetAsFloat(r.toDouble());
    // The flag and the remembered number are reset after these writes, so the next exit finds the
    // same number and does not search again.
    Campo(par.numero).SetValue(Q_Conta->FieldByName(QStringLiteral("numero_conta")).Value());
    Campo(par.texto).SetAsString(QStringLiteral("Agência: ") +
                                 Q_Conta->FieldByName(QStringLiteral("codigo_agencia")).AsString() +
                                 QLatin1Char(' ') +
                                 Q_Conta->FieldByName(QStringLiteral("nome_conta")).AsString());
    *par.pesquisar = false;
    *par.antigo = NumeroDe(Campo(par.numero).AsString());
    // Only the main account takes part in the bordereau's totals.
    if (!movimento) Atualiza_Total();
}

void TF_Bordero_Detalhe::ContaEnter(bool movimento) {
    const TContaPar par = Par(movimento);
    if (!Bordero()->Active()) return;
    *par.antigo = NumeroDe(Campo(par.numero).AsString());
}

// Settles the typed number when the edit is left. An empty number clears the account, an unchanged
// one is accepted, and a changed one is searched: one match fills the row, none clears it, several
// open the lookup. For the main account the product and the totals follow in every case that
// reaches the end.
void TF_Bordero_Detalhe::ContaExit(bool movimento) {
    const TContaPar par = Par(movimento);
    *par.duplicada = false;
    // Drops the account from the row, with its number when asked. EmEdicao comes first because
    // LimpaProdutoFinanceiro does nothing outside edit state.
    auto limpa = [&](bool numeroTambem) {
        EmEdicao();
        Campo(par.texto).Clear();
        Campo(par.chave).Clear();
        if (numeroTambem) Campo(par.numero).Clear();
        if (!movimento) LimpaProdutoFinanceiro();
    };
    const QString numero = Campo(par.numero).AsString().trimmed();
    if (numero.isEmpty()) {
        // The test keeps a row with nothing to clear out of edit state.
        if (!Campo(par.texto).IsNull() || !Campo(par.chave).IsNull()) limpa(false);
    } else {
        if (Campo(par.banco).AsFloat() == 0) {
            Aviso(QStringLiteral("É Necessário Informar o Banco!"));
            if (PodeFocar(par.editBanco)) par.editBanco->setFocus();
            orvex::Abort();
        }
        const double valor = NumeroDe(numero);
        // Typing 124 over 123 and then 123 again sets the search flag, but the number equals the
        // one on entry, so no search runs.
        if (valor == *par.antigo) *par.pesquisar = false;
        if (*par.pesquisar) {
            *par.pesquisar = false;
            // Only noted inside the try block; the lookup is opened after it.
            bool abreLista = false;
            try {
                TQuery q;
                q.SetDatabaseName(QStringLiteral("Data_Base"));
                q.SetSQLText(sql::ContasDoNumero());
                q.ParamByName(QStringLiteral("NUMERO_CONTA")).SetAsString(numero);
                q.ParamByName(QStringLiteral("CODIGO_BANCO"))
                    .SetAsString(Campo(par.banco).AsString());
                q.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
                    .SetAsFloat(Campo("CODIGO_EMPRESA").AsFloat());
                q.Open();
                // The count selects the case, and the key is read only when exactly one account
                // matches.
                const qint64 quantas = q.FieldByName(QStringLiteral("QTDE")).AsInteger();
                if (quantas == 1) {
                    const double chave =
                        q.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).AsFloat();
                    // A single row without a usable key is handled as an account not found.
                    if (chave <= 0) {
                        Aviso(QStringLiteral("Conta não encontrada! Por favor, verifique!"),
                              TMsgDlgType::mtError);
                        limpa(true);
                        if (PodeFocar(par.edit)) par.edit->setFocus();
                    } else {
                        Q_Conta->Close();
                        Q_Conta->ParamByName(QStringLiteral("sequencial_conta_corrente"))
                            .SetAsFloat(chave);
                        Q_Conta->Open();
                        EmEdicao();
                        Campo(par.texto).SetAsString(
                            QStringLiteral("Agênca:") +
                            Q_Conta->FieldByName(QStringLiteral("codigo_agencia")).AsString() +
                            QLatin1Char(' ') +
                            Q_Conta->FieldByName(QStringLiteral("nome_conta")).AsString());
                        Campo(par.chave).SetAsFloat(chave);
                        // The product belonged to the former account. It is cleared before the
                        // remembered number is replaced, since the comparison needs the old one.
                        if (!movimento && valor != *par.antigo) LimpaProdutoFinanceiro();
                        *par.antigo = valor;
                    }
                } else if (quantas == 0) {
                    Aviso(QStringLiteral("Conta não encontrada ou não pertence a esta empresa! Por "
                                         "favor, verifique!"),
                          TMsgDlgType::mtError);
                    // The number is cleared too, so the account not found does not stay in the
                    // row.
                    limpa(true);
                    par.edit->clear();
                    if (PodeFocar(par.edit)) par.edit->setFocus();
                } else {
                    *par.duplicada = true;
                    // The duplicate flag is already set, so the lookup started by the click
                    // receives the typed number.
                    abreLista = true;
                }
            } catch (const std::exception&) {
                // A failed search leaves no half-filled account: the text and key are cleared, and
                // for the main account the number as well.
                par.edit->clear();
                limpa(!movimento);
            }
            // The lookup runs outside the guarded search: its own refusals are its own.
            if (abreLista) par.botao->click();
        }
    }
    // The movement account has no say in the product or the totals.
    if (movimento) return;
    // Loaded before the totals, which read the fees this may write into the row.
    CarregaProdutoFinanceiro();
    Atualiza_Total();
}

// ---------------------------------------------------------------------------------------------
// The financial product

void TF_Bordero_Detalhe::CarregaProdutoFinanceiro() {
    if (!Bordero()->Active()) return;
    // A product already in the row is kept; only a row without one gets the product in force.
    if (Campo("ID_PRODUTO_FINANCEIRO").AsFloat() <= 0) {
        Q_ProdutoFinanceiro->Close();
        Q_ProdutoFinanceiro->ParamByName(QStringLiteral("DATA"))
            .SetAsDateTime(Campo("DATA").AsDateTime());
        // A missing date must reach the query as null, not as whatever date the conversion above
        // gives.
        if (Campo("DATA").IsNull())
            Q_ProdutoFinanceiro->ParamByName(QStringLiteral("DATA")).Clear();
        Q_ProdutoFinanceiro->ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
            .SetAsFloat(Campo("SEQUENCIAL_CONTA_CORRENTE").AsFloat());
        Q_ProdutoFinanceiro->ParamByName(QStringLiteral("CODIGO_BANCO"))
            .SetAsFloat(Campo("CODIGO_BANCO").AsFloat());
        // No particular product is asked for here, whereas NumEditProdutoFinanceiroExit passes the
        // one in the row.
        Q_ProdutoFinanceiro->ParamByName(QStringLiteral("ID_PRODUTO_FINANCEIRO")).SetAsInteger(0);
        Q_ProdutoFinanceiro->Open();
        const bool achou = !Q_ProdutoFinanceiro->IsEmpty();
        // Nothing to write when the row holds no product and none is in force, nor in a
        // released bordereau, which keeps the fees its release used.
        if (!Liberado() &&
            (achou || !Campo("TAC").IsNull() || !Campo("OUTRAS_TAXAS_PRODUTO").IsNull() ||
             !Campo("TARIFA_TITULO").IsNull() || !Campo("ID_PRODUTO_FINANCEIRO").IsNull())) {
            EmEdicao();
            // The product's OUTRAS_TAXAS goes to OUTRAS_TAXAS_PRODUTO because the bordereau has
            // its own OUTRAS_TAXAS: the first enters the fee, the second is taken off the net.
            // With no product found, all four fields become null.
            for (const auto& [destino, origem] :
                 {std::pair{"ID_PRODUTO_FINANCEIRO", "ID_PRODUTO_FINANCEIRO"},
                  std::pair{"TAC", "TAC"}, std::pair{"OUTRAS_TAXAS_PRODUTO", "OUTRAS_TAXAS"},
                  std::pair{"TARIFA_TITULO", "TARIFA_TITULO"}})
                Campo(destino).SetValue(
                    achou ? Q_ProdutoFinanceiro->FieldByName(QString::fromLatin1(origem)).Value()
                          : QVariant());
        }
        if (achou)
            LabelProdutoFinanceiro->setText(
                Q_ProdutoFinanceiro->FieldByName(QStringLiteral("DESCRICAO")).AsString());
    }
    vMensagem = true;
}

void TF_Bordero_Detalhe::LimpaProdutoFinanceiro() {
    // Outside edit state, or with the product edit read-only, the row keeps its product and fees.
    if (!Editando() || NumEditProdutoFinanceiro->isReadOnly()) return;
    // The three fees came from the product; left behind, they would still be charged by
    // CalculaTarifa.
    for (const char* c : {"ID_PRODUTO_FINANCEIRO", "TAC", "TARIFA_TITULO", "OUTRAS_TAXAS_PRODUTO"})
        Campo(c).Clear();
    LabelProdutoFinanceiro->clear();
}

bool TF_Bordero_Detalhe::ValidaFiltroProdutoFinanceiro() {
    // A read-only product cannot be changed by the user, so there is nothing to demand.
    if (NumEditProdutoFinanceiro->isReadOnly()) return true;
    // Shows the message, moves the focus to the missing field and returns false, so each check can
    // return its result directly. Only the first missing value is reported.
    auto falha = [this](const QString& texto, QWidget* w) {
        Aviso(texto);
        if (PodeFocar(w)) w->setFocus();
        return false;
    };
    if (Campo("CODIGO_BANCO").AsFloat() == 0) return falha(kBancoNaoInformado, edtBanco);
    if (Campo("SEQUENCIAL_CONTA_CORRENTE").AsFloat() == 0)
        return falha(QStringLiteral("A Conta Corrente não foi informada. Por favor Verifique!"),
                     edtContaCorrente);
    if (Campo("DATA").IsNull())
        return falha(QStringLiteral("A Data de Emissão não foi informada. Por favor Verifique!"),
                     DBDateEdit1);
    return true;
}

void TF_Bordero_Detalhe::BtnBuscaProdutoFinanceiroClick() {
    if (!ValidaFiltroProdutoFinanceiro()) return;
    const QDate data = Campo("DATA").AsDate();
    // The date can be null here only when the validation was skipped for a read-only edit; the
    // query then gets no date.
    const QString sql = sql::PesquisaProduto(Campo("CODIGO_BANCO").AsFloat(),
                                             Campo("SEQUENCIAL_CONTA_CORRENTE").AsFloat(),
                                             Campo("DATA").IsNull() ? nullptr : &data);
    if (PodeFocar(NumEditProdutoFinanceiro)) NumEditProdutoFinanceiro->setFocus();
    const QVariant r = orvex::module::F_PesquisaGlobal5->Open(
        sql, 1, 2, 3, orvex::framework::pgStyle::pgWordSearch, QString());
    // A product can be browsed while the row is not editable, but the choice is then dropped.
    if (r.isNull() || !Editando() || NumEditProdutoFinanceiro->isReadOnly()) return;
    Campo("ID_PRODUTO_FINANCEIRO").SetValue(r);
    // The chosen product goes through the same steps as a typed one, so its validity check and fee
    // copy are not repeated here.
    NumEditProdutoFinanceiroExit();
}

void TF_Bordero_Detalhe::NumEditProdutoFinanceiroExit() {
    if (!Bordero()->Active()) return;
    // An emptied product takes its fees and label with it.
    if (Campo("ID_PRODUTO_FINANCEIRO").AsFloat() <= 0) {
        LimpaProdutoFinanceiro();
        return;
    }
    vMensagem = true;
    if (!ValidaFiltroProdutoFinanceiro()) return;
    // The query is closed, given its parameters and opened again, so it never shows the product of
    // earlier values.
    Q_ProdutoFinanceiro->Close();
    Q_ProdutoFinanceiro->ParamByName(QStringLiteral("DATA"))
        .SetAsDateTime(Campo("DATA").AsDateTime());
    Q_ProdutoFinanceiro->ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
        .SetAsFloat(Campo("SEQUENCIAL_CONTA_CORRENTE").AsFloat());
    Q_ProdutoFinanceiro->ParamByName(QStringLiteral("CODIGO_BANCO"))
        .SetAsFloat(Campo("CODIGO_BANCO").AsFloat());
    Q_ProdutoFinanceiro->ParamByName(QStringLiteral("ID_PRODUTO_FINANCEIRO"))
        .SetAsInteger(Campo("ID_PRODUTO_FINANCEIRO").AsInteger());
    Q_ProdutoFinanceiro->Open();
    if (Q_ProdutoFinanceiro->IsEmpty()) {
        // A read-only product may no longer be in force for this account and date; its description
        // is then fetched by key alone, and the row is left untouched.
        if (NumEditProdutoFinanceiro->isReadOnly()) {
            LabelProdutoFinanceiro->setText(
                orvex::module::BuscaValor(QStringLiteral("ORVEX_FIN.PRODUTO_FINANCEIRO"),
                                          QStringLiteral("Descricao"),
                                          QStringLiteral("ID_PRODUTO_FINANCEIRO"), QString(),
                                          Campo("ID_PRODUTO_FINANCEIRO").Value())
                    .toString());
            return;
        }
        Aviso(
            QStringLiteral("Produto Financeiro não encontrado para esse Banco, Conta Corrente e "
                           "Data Validade. Por favor Verifique!"));
        // The refused product is removed from the row before the focus returns to the edit.
        LimpaProdutoFinanceiro();
        if (PodeFocar(NumEditProdutoFinanceiro)) NumEditProdutoFinanceiro->setFocus();
        return;
    }
    auto produto = [this](const char* c) {
        return Q_ProdutoFinanceiro->FieldByName(QString::fromLatin1(c)).Value();
    };
    // In a read-only or non-editing window only the label below is updated.
    if (Editando() && !NumEditProdutoFinanceiro->isReadOnly()) {
        // A released bordereau keeps the fees its release used; its titles' interest is still
        // shown.
        const bool copia = !Liberado();
        if (copia) {
            Campo("TAC").SetValue(produto("TAC"));
            Campo("OUTRAS_TAXAS_PRODUTO").SetValue(produto("OUTRAS_TAXAS"));
            Campo("TARIFA_TITULO").SetValue(produto("TARIFA_TITULO"));
        }
        // Without a calculation routine there are no formula terms to copy, only the three fees
        // above.
        if (Q_ProdutoFinanceiro->FieldByName(QStringLiteral("ID_ROTINA_CALCULO")).AsFloat() != 0) {
            if (copia)
                for (const char* c : {"FORMULA", "INICIO_VIGENCIA", "FLOAT_DIAS", "PERCENTUAL_CDI",
                                      "SPREAD", "TARIFA", "TAC", "TAXA", "OUTRAS_TARIFAS"})
                    Campo(c).SetValue(produto(c));
            // Called after the copies because the totals are computed from the fees now in the
            // row.
            Atualiza_Total();
        }
    }
    LabelProdutoFinanceiro->setText(
        Q_ProdutoFinanceiro->FieldByName(QStringLiteral("DESCRICAO")).AsString());
}

}  // namespace orvex::receivables
