#pragma once
// Tying receivable titles to a bordereau and untying them, as database actions each whole or
// not at all.
//
// A title is tied only while it is free: the tying UPDATE itself requires the title to be
// approved, open, without PIX QR code, of the bordereau's company and in no bordereau, so a
// stale pick or a second user never moves a title out of another bordereau. By remittance and
// by instruction only titles of the bordereau's company are taken, and in "Banco" mode only
// those sent in remittances to the bordereau's bank. Untying several titles unties all of
// them or none. A user without update rights does neither.
//
// Refusals raise ERecusaTitulo with the message the window shows; nothing is written then.

#include <QString>
#include <QVariant>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/ui/dialogs.h"

namespace orvex::db {
class TDatabase;
}

namespace orvex::receivables {

extern const QString kTituloInexistente;
extern const QString kTituloNaoAutorizado;
extern const QString kTituloPix;
extern const QString kRemessaInexistente;
extern const QString kRemessaPix;
extern const QString kOperacaoCancelada;
extern const QString kInstrucaoNaoEncontrada;
extern const QString kInstrucaoSemTitulos;
extern const QString kSemDireitoAlterar;

class ERecusaTitulo : public std::runtime_error {
public:
    explicit ERecusaTitulo(const QString& mensagem,
                           orvex::ui::TMsgDlgType tipo = orvex::ui::TMsgDlgType::mtError)
        : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem), tipo_(tipo) {}
    const QString& Mensagem() const { return mensagem_; }
    orvex::ui::TMsgDlgType Tipo() const { return tipo_; }

private:
    QString mensagem_;
    orvex::ui::TMsgDlgType tipo_;
};

// The bordereau the titles go to.
struct TBorderoTitulos {
    double Sequencial = 0;  // SEQUENCIAL_BORDERO
    double Empresa = 0;     // CODIGO_EMPRESA
    double Banco = 0;       // CODIGO_BANCO; 0 when none
    bool ModoBanco = false;
};

// The lookups' SQL. Numbers are written as numbers and a typed title number as a quoted
// literal, so typed text cannot alter the statement.
QString PesquisaTitulo(const TBorderoTitulos& bordero);
QString PesquisaTitulosDoNumero(const TBorderoTitulos& bordero, const QString& numero);
QString PesquisaRemessa(const TBorderoTitulos& bordero);
QString PesquisaInstrucao();

// The user may change the bordereau's titles; otherwise ERecusaTitulo(kSemDireitoAlterar).
void VerificaDireitoAlterar(orvex::db::TDatabase& db);

// The title a typed number (or a pick in the lookup, picked) names: the key, after the checks
// of approval (of that very title), existence and PIX. escolhe runs the candidates lookup
// when several open titles share the number (its SQL in, the chosen key or null out).
double TituloDoNumero(orvex::db::TDatabase& db, const TBorderoTitulos& bordero,
                      const QString& numero, const QVariant& picked,
                      const std::function<QVariant(const QString& sql)>& escolhe);

// Ties one title by key.
void VinculaTitulo(orvex::db::TDatabase& db, const TBorderoTitulos& bordero, double chave);

// Ties the remittance's eligible titles without PIX; true when titles with PIX were left out
// (the window shows kRemessaPix). The text is the remittance key as typed. A remittance that
// ties nothing and leaves no PIX title out is refused as one that does not exist.
bool VinculaRemessa(orvex::db::TDatabase& db, const TBorderoTitulos& bordero,
                    const QString& remessa);

// Ties the titles with the collection instruction (the code as typed). Returns how many; none
// is refused with kInstrucaoSemTitulos.
int VinculaInstrucao(orvex::db::TDatabase& db, const TBorderoTitulos& bordero,
                     const QString& instrucao);

// The instruction's description; empty when the code names none.
QString DescricaoInstrucao(orvex::db::TDatabase& db, const QString& instrucao);

// Unties the titles, all or none. podeSair(key) is asked for every title first (the window's
// verificaRemessa: false when a remittance was generated for it from this bordereau, after
// showing where); one false unties nothing and returns false.
bool DesvinculaTitulos(orvex::db::TDatabase& db, const TBorderoTitulos& bordero,
                       const std::vector<double>& chaves,
                       const std::function<bool(double chave)>& podeSair);

}  // namespace orvex::receivables
