#pragma once
// The SQL of the bordereau windows, all of it (the list, the edit window, the totals, the
// titles and the credit release), and the messages both windows show. Every value reaches
// the server as a bound parameter; the lookup texts that the dialogs run as given carry only
// numbers taken from the row and text literals made by Literal().

#include <QDate>
#include <QString>
#include <QStringList>

namespace orvex::receivables {

extern const QString kContaNaoPertence;
extern const QString kHistoricoGeraMovimento;
extern const QString kEmpresaSemPermissao;
extern const QString kBancoNaoInformado;

// A text as an SQL string literal: quotes doubled, and written as an escape string when it
// holds a backslash, so it means the same whatever the server's string setting.
QString Literal(const QString& texto);

namespace sql {

// The list window.
QStringList Bordero();
QStringList BorderoInsert();
QStringList BorderoModify();
QStringList BorderoDelete();
QStringList TituloReceber();
QStringList TituloReceberModify();
QStringList Empresa();
QString ProximoBordero();
QString PermissaoEmpresa();
QString ContaDoBanco();
QString HistoricoGeraMovimento();
QString RemessaDoBordero(bool porTitulo);
QString ProdutoValido(bool banco, bool conta, bool data, bool produto);

// The edit window.
QStringList ParametroFinanceiro();
QStringList Conta();
QStringList ProdutoFinanceiro();
QStringList Total();
QString IndiceDaData();
QStringList CamposFormula();

// The credit release.
QString ValidaConta();
QString LiberacaoGravada();
QString MovimentoConciliado();
QString DesfazMovimento();
QString GeraMovimento();  // the stored procedure's name

// The titles of a bordereau. The lookups write the company and bank codes as numbers and a
// typed title number as a literal; everything else is bound.
QString TitulosDoNumero(bool banco);
QString ColunaDoTitulo(const QString& expressao);
QString PesquisaTitulo(double empresa, bool banco);
QString PesquisaTitulosDoNumero(double empresa, const QString& numero);
QString PesquisaRemessa(double empresa, double banco);
QString PesquisaInstrucao();
QString DireitoAlterar();
QString VinculaTitulo(bool banco);
QString RemessaExiste();
QString RemessaComPix();
QString VinculaRemessa();
QString VinculaInstrucao();
QString DescricaoInstrucao();
QString DesvinculaTitulo();
QString PesquisaEmpresa();
QString PesquisaCarteira();
QString PesquisaBanco();
QString PesquisaFactoring();
QString PesquisaHistorico();
QString PesquisaConta(double empresa, double banco, const QString* numeroConta);
QString PesquisaProduto(double banco, double conta, const QDate* data);
QString ContasDoNumero();

}  // namespace sql
}  // namespace orvex::receivables
