#pragma once
// The shared database helpers. Each opens its own query on "Data_Base", runs one statement
// and frees the query; none keeps state or starts, commits or rolls back a transaction.
// Names of tables, columns and sequences that the helpers put into SQL come from the calling
// code and are accepted only as plain SQL identifiers (optionally qualified: schema.name).

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>

namespace orvex::db {
class TDataSet;
}

namespace orvex::module {

QDateTime DataHoraServidor();
QVariant EmpresaAtual();
QString BuscaNomeEmpresa(double codigoEmpresa);
// The current company's logo; none when there is no row, no logo, or it cannot be read.
std::optional<QImage> LogotipoEmpresa();
QString UsuarioBanco();
QVariant ValorConfiguracao(const QString& coluna);
// `condicao` is a fixed SQL condition of the calling code (never user input); the key value
// is always bound.
QVariant BuscaValor(const QString& tabela, const QString& campo, const QString& campoChave,
                    const QString& condicao, const QVariant& valorChave);
double ProximoSequencial(const QString& nomeSequencia);
bool RegistroAlterado(orvex::db::TDataSet* query);
QString ParametrosSessaoBDE();

// A control its form makes read-only for good carries this property (true): the helpers below
// leave it read-only, out of the tab order and in the read-only colour, whatever the mode.
inline constexpr char kSomenteLeitura[] = "somenteLeitura";

void HabilitaControles(QWidget* container, int modo);
void HabilitaCampo(QWidget* controle, int modo);
void HabilitaDBEdit(QWidget* edit, bool modo);
// Puts every control of the form marked kSomenteLeitura in its read-only state.
void AplicaSomenteLeitura(QWidget* form);

QString JuntaLinhas(const QString& texto);
QString CaminhoTemporario();

// True when the text is a plain SQL identifier, or two joined by a dot when `qualificado`.
bool IdentificadorSQL(const QString& nome, bool qualificado);

}  // namespace orvex::module
