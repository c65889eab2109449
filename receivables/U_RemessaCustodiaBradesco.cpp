/*
 * Builds the custody remittance in memory and writes it only once every record has passed. The
 * file name is checked first, then a header, one detail per row of the items query and a trailer
 * are built, measured and converted to code page 1252. The items query is a shared cursor: it is
 * rewound for the header, advanced by the detail loop and left at its end for the trailer. A
 * refusal on the way throws ERemessaCustodia, or aborts after a dialog for a bad name, before the
 * target path is touched.
 */
#include "receivables/U_RemessaCustodiaBradesco.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <string>

#include "platform/core/abort.h"
#include "platform/core/arquivo.h"
#include "platform/core/cp1252.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "suite/Rotinas.h"
#include "suite/host_custodia.h"

namespace orvex::receivables {

using orvex::db::TDataSet;
using orvex::module::Espacos;
using orvex::module::Trim;

namespace {

// Checked by Confere and used to size the output buffer. The three record builders reach it
// through their own field widths and blank runs, and the text of Confere's message spells 250
// itself, so a change here must be made there too.
constexpr int kTamanhoRegistro = 250;

// Positions count from 1 while QString::mid counts from 0: Copy(barra, 9, 3) takes indexes 8 to
// 10. A start past the end gives an empty piece.
QString Copy(const QString& s, int inicio, int tamanho) { return s.mid(inicio - 1, tamanho); }

// The fields of the items query, found once.
struct TCampos {
    // Holds references and field pointers, not values: the dataset must outlive this object, and
    // its fields must stay in place while the cursor moves, since each pointer is found once and
    // read again on every row.
    explicit TCampos(const TDataSet& itens) : itens(itens) {}
    const TDataSet& itens;
    const orvex::db::TField* Campo(const char* nome) {
        auto it = campos.find(nome);
        if (it != campos.end()) return it->second;
        const auto* f = &itens.FieldByName(QString::fromLatin1(nome));
        campos.emplace(nome, f);
        return f;
    }
    std::map<std::string, const orvex::db::TField*> campos;
};

// The cheque a record belongs to, for messages.
QString Cheque(const TDataSet& itens) {
    // A missing column and an empty value both end in "(sem cheques)", so building an error
    // message does not depend on the query having this field.
    auto* f = itens.FindField(QStringLiteral("ID_CUSTODIA_CHEQUE_ITEM"));
    QString id = f ? f->AsString() : QString();
    return id.isEmpty() ? QStringLiteral("(sem cheques)")
                        : QStringLiteral("do item de custódia %1").arg(id);
}

[[noreturn]] void NaoCabe(const QString& v, int tamanho, const QString& campo,
                          const TDataSet& itens) {
    throw ERemessaCustodia(
        QStringLiteral("O valor \"%1\" do campo %2 (cheque %3) tem %4 posições e não cabe nas "
                       "%5 posições do arquivo de remessa. Nenhum arquivo foi gravado.")
            .arg(v, campo, Cheque(itens))
            .arg(v.size())
            .arg(tamanho));
}

// A numeric field: refused, never cut, when it does not fit.
QString Numerico(const QString& valor, int tamanho, const QString& campo, const TDataSet& itens) {
    // Trimmed before it is measured, so surrounding blanks never cause a refusal. After the size
    // check the truncation in PreencheCampo has nothing left to cut; an empty value becomes all
    // zeros.
    const QString v = Trim(valor);
    if (v.size() > tamanho) NaoCabe(v, tamanho, campo, itens);
    return PreencheCampo(v, "N", tamanho, true);
}

QString CampoNumerico(TCampos& c, const char* campo, int tamanho) {
    return Numerico(c.Campo(campo)->AsString(), tamanho, QString::fromLatin1(campo), c.itens);
}

// An amount: whole cents, digits only. A sign or a separator would change what the bank reads.
QString CampoValor(TCampos& c, const char* campo, int tamanho) {
    const QString v = Trim(c.Campo(campo)->AsString());
    // "15050" passes and fills 17 positions as "00000000000015050"; "150,50" and "-100" are
    // refused here, because zero padding would otherwise hide the stray character inside the
    // field.
    for (QChar ch : v)
        if (ch < u'0' || ch > u'9')
            throw ERemessaCustodia(
                QStringLiteral("O valor \"%1\" do campo %2 (cheque %3) não está em centavos, só "
                               "com algarismos. Nenhum arquivo foi gravado.")
                    .arg(v, QString::fromLatin1(campo), Cheque(c.itens)));
    return CampoNumerico(c, campo, tamanho);
}

QString CampoTexto(TCampos& c, const char* campo) { return c.Campo(campo)->AsString(); }

// A text field: refused, never cut, when it does not fit.
QString CampoAlfa(TCampos& c, const char* campo, int tamanho) {
    const QString v = Trim(CampoTexto(c, campo));
    if (v.size() > tamanho) NaoCabe(v, tamanho, QString::fromLatin1(campo), c.itens);
    return PreencheCampo(v, "A", tamanho, true);
}

constexpr int kTamanhoCodigoBarra = 30;

// The stored magnetic-ink line, whose pieces go to the file as they stand: a longer line would
// lose characters, and trimming a piece would move its digits.
QString CodigoBarra(TCampos& c) {
    const QString barra = CampoTexto(c, "CODIGO_BARRA");
    // Only the measurement uses the trimmed text. The line is returned with its leading blanks,
    // since Detalhe picks its pieces by fixed position.
    if (Trim(barra).size() > kTamanhoCodigoBarra)
        NaoCabe(Trim(barra), kTamanhoCodigoBarra, QStringLiteral("CODIGO_BARRA"), c.itens);
    return barra;
}

// Pads on the right without trimming, so a piece cut short by the end of the line still fills its
// columns and the fields after it keep their places.
QString Pedaco(const QString& barra, int inicio, int tamanho) {
    QString p = Copy(barra, inicio, tamanho);
    if (p.size() < tamanho) p += QString(tamanho - p.size(), QLatin1Char(' '));
    return p;
}

[[noreturn]] void SemData(const char* campo, const TDataSet& itens) {
    throw ERemessaCustodia(
        QStringLiteral("O campo %1 (cheque %2) não tem data. Nenhum arquivo foi gravado.")
            .arg(QString::fromLatin1(campo), Cheque(itens)));
}

// "YYYYMMDD" of a date field.
QString Aaaammdd(TCampos& c, const char* campo) {
    const auto* f = c.Campo(campo);
    // A null field and an invalid date both become an invalid QDate, so one test covers the two.
    const QDate d = f->IsNull() ? QDate() : f->AsDate();
    if (!d.isValid()) SemData(campo, c.itens);
    return d.toString(QStringLiteral("yyyyMMdd"));
}

// Read once per file so that header and trailer carry the same date. The items query serves only
// to name a cheque in the error.
QDateTime DataEnvio(const TDataSet& cabecalho, const TDataSet& itens) {
    if (cabecalho.IsEmpty())
        throw ERemessaCustodia(
            QStringLiteral("O lote de custódia não foi encontrado. Nenhum arquivo foi gravado."));
    const auto& f = cabecalho.FieldByName(QStringLiteral("DATA_ENVIO"));
    const QDateTime dt = f.IsNull() ? QDateTime() : f.AsDateTime();
    if (!dt.isValid()) SemData("DATA_ENVIO", itens);
    return dt;
}

void Confere(const QString& registro, int linha, const TDataSet& itens) {
    // Last guard on the layout: one missing or extra character would shift the columns after it.
    // Code page 1252 uses one byte per character, so 250 characters here are 250 bytes in the
    // file.
    if (registro.size() != kTamanhoRegistro)
        throw ERemessaCustodia(
            QStringLiteral("O registro da linha %1 do arquivo de remessa (cheque %2) tem %3 "
                           "posições em vez de 250. Nenhum arquivo foi gravado.")
                .arg(linha)
                .arg(Cheque(itens))
                .arg(registro.size()));
}

QString Cabecalho(const QDateTime& envio, TCampos& c) {
    // The widths add up to 250: 1+8+8+5+6+6+3+5+13+1+1+5+118+10+60. Company, agency, account and
    // branch are taken from the items query's current row, so the cursor must be on the first
    // cheque.
    return QStringLiteral("0") + envio.date().toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral("CUSTODIA") + PreencheCampo(QStringLiteral("0"), "N", 5, true) +
           CampoNumerico(c, "CODIGO_EMPRESA_CUSTODIA", 6) +
           envio.time().toString(QStringLiteral("HHmmss")) + QStringLiteral("237") +
           CampoNumerico(c, "CODIGO_AGENCIA", 5) + CampoNumerico(c, "NUMERO_CONTA", 13) +
           CampoAlfa(c, "DIGITO", 1) + Espacos(1) +
           CampoNumerico(c, "CODIGO_FILIAL_CUSTODIA", 5) + Espacos(118) +
           QStringLiteral("0000000001") + Espacos(60);
}

QString Detalhe(TCampos& c) {
    const QString barra = CodigoBarra(c);
    const bool semCliente = c.Campo("CODIGO_CLIENTE_EMITENTE")->IsNull();
    const QString cgc = CampoTexto(c, "CGC");
    QString parte1, parte2, parte3;
    // The document number always takes 9+5+2 positions. Without a client they are zeros. For a
    // type other than "J", 12345678901 gives 123456789, 00000 and 01; for "J", 12345678000195
    // gives 012345678, 00001 and 95. The cuts go by position, so CGC must hold digits without
    // punctuation.
    if (semCliente) {
        parte1 = QStringLiteral("000000000");
        parte2 = QStringLiteral("00000");
        parte3 = QStringLiteral("00");
    } else if (CampoTexto(c, "TIPO_PESSOA") != QLatin1String("J")) {
        parte1 = PreencheCampo(Copy(cgc, 1, 9), "N", 9, true);
        parte2 = QStringLiteral("00000");
        parte3 = PreencheCampo(Copy(cgc, 10, 2), "N", 2, true);
    } else {
        parte1 = PreencheCampo(Copy(cgc, 1, 8), "N", 9, true);
        parte2 = PreencheCampo(Copy(cgc, 9, 4), "N", 5, true);
        parte3 = PreencheCampo(Copy(cgc, 13, 2), "N", 2, true);
    }
    // Reorders the stored line, whose layout the return import's query also shows: bank 1-3,
    // agency 4-7, C2 8, origin 9-11, cheque number 12-17, type 18, C1 19, account 20-29, C3 30.
    // The item number lands in columns 132 to 144, where the return import looks for it, so moving
    // a field before it breaks the match.
    return QStringLiteral("1") + Pedaco(barra, 9, 3) + Pedaco(barra, 1, 3) + Pedaco(barra, 4, 4) +
           Pedaco(barra, 19, 1) +
           Numerico(Copy(barra, 20, 10), 12, QStringLiteral("CODIGO_BARRA"), c.itens) +
           Pedaco(barra, 8, 1) + Pedaco(barra, 12, 6) + Pedaco(barra, 30, 1) +
           CampoValor(c, "VALOR_CHEQUE", 17) + Copy(barra, 18, 1) + Aaaammdd(c, "DATA") +
           Aaaammdd(c, "VENCIMENTO") + parte1 + parte2 + parte3 + QStringLiteral("000") +
           QString(20, QLatin1Char('0')) + CampoNumerico(c, "ID_CUSTODIA_CHEQUE", 7) +
           QStringLiteral("000") + (semCliente ? QStringLiteral("0006") : QStringLiteral("0004")) +
           CampoNumerico(c, "ID_CUSTODIA_CHEQUE", 12) +
           CampoNumerico(c, "ID_CUSTODIA_CHEQUE_ITEM", 13) + Espacos(36) +
           CampoNumerico(c, "SEQUENCIAL_LINHA", 10) + Espacos(60);
}

QString Trailer(const QDateTime& envio, TCampos& c) {
    // Count, total and line number come from the query's own columns, not from the detail loop.
    // TOTAL_LINHAS sits in columns 181 to 190, the same place as the line number of the other
    // records.
    return QStringLiteral("9") + envio.date().toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral("CUSTODIA") + CampoNumerico(c, "QTDE_REGISTROS", 9) +
           CampoValor(c, "VALOR_TOTAL", 17) + Espacos(137) +
           CampoNumerico(c, "TOTAL_LINHAS", 10) + Espacos(60);
}

}  // namespace

bool ValidaNomeArquivo(const QString& nomeArquivo) {
    // The length is taken untrimmed, so blanks around the name count towards the limit: 21
    // characters pass, 22 do not.
    return !Trim(nomeArquivo).isEmpty() && nomeArquivo.size() < 22;
}

QString PreencheCampo(const QString& valor, const QString& tipo, int tamanho, bool trunca) {
    QString r = Trim(valor);
    if (tipo == QLatin1String("A")) {
        if (r.size() < tamanho) r += QString(tamanho - r.size(), QLatin1Char(' '));
    } else if (tipo == QLatin1String("N")) {
        // "7" with width 3 becomes "007". Another kind than "A" or "N" gets no padding.
        if (r.size() < tamanho) r.prepend(QString(tamanho - r.size(), QLatin1Char('0')));
    }
    if (trunca) r.truncate(tamanho);
    return r;
}

QStringList MontaRegistrosCustodiaBradesco(TDataSet& cabecalho, TDataSet& itens) {
    QStringList registros;
    TCampos campos(itens);
    // Must come before DataEnvio and Cabecalho, which read the current row.
    itens.First();
    const QDateTime envio = DataEnvio(cabecalho, itens);
    registros << Cabecalho(envio, campos);
    Confere(registros.back(), 1, itens);
    while (!itens.Eof()) {
        registros << Detalhe(campos);
        Confere(registros.back(), static_cast<int>(registros.size()), itens);
        itens.Next();
    }
    registros << Trailer(envio, campos);
    Confere(registros.back(), static_cast<int>(registros.size()), itens);
    return registros;
}

void GravaArquivoCompleto(const QString& caminhoArquivo, const QByteArray& conteudo) {
    // The qualified name reaches the platform's writer; unqualified, this function would call
    // itself. A non-zero result is the error code.
    if (const int erro = orvex::GravaArquivoCompleto(caminhoArquivo, conteudo))
        throw ERemessaCustodia(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                   .arg(caminhoArquivo, orvex::DescricaoErroGravacao(erro)));
}

void GeraRemessaCustodiaBradesco(TDataSet& cabecalho, TDataSet& itens,
                                 const QString& caminhoArquivo) {
    QString nome = caminhoArquivo;
    nome = nome.mid(nome.lastIndexOf(QLatin1Char('/')) + 1);
    if (!ValidaNomeArquivo(nome)) {
        orvex::ui::MessageDlg(QStringLiteral("O nome do arquivo não pode exceder 21 caracteres"),
                              orvex::ui::TMsgDlgType::mtError, {orvex::ui::TMsgDlgBtn::mbOK});
        orvex::Abort();
    }
    const QStringList registros = MontaRegistrosCustodiaBradesco(cabecalho, itens);
    QByteArray conteudo;
    // Two extra bytes per record for the CRLF.
    conteudo.reserve(registros.size() * (kTamanhoRegistro + 2));
    for (qsizetype i = 0; i < registros.size(); ++i) {
        qsizetype pos = 0;
        // An unmappable character stops the whole file rather than being replaced; pos receives
        // its index, shown counted from 1.
        auto bytes = ParaCp1252(registros[i], &pos);
        if (!bytes)
            throw ERemessaCustodia(
                QStringLiteral("O caractere \"%1\" da linha %2 (posição %3) não pode ser gravado "
                               "no arquivo de remessa. Nenhum arquivo foi gravado.")
                    .arg(registros[i].at(pos))
                    .arg(i + 1)
                    .arg(pos + 1));
        conteudo += *bytes;
        conteudo += "\r\n";
    }
    GravaArquivoCompleto(caminhoArquivo, conteudo);
}

void GeraRemessaCustodiaBradesco(const orvex::host::IRemessaCustodiaCheque& form) {
    orvex::db::TDataSet* lote = form.LoteCustodia();
    orvex::db::TDataSet* cheques = form.ChequesCustodia();
    if (!lote || !cheques)
        throw ERemessaCustodia(
            QStringLiteral("A janela de remessa de custódia não tem as consultas do lote."));
    GeraRemessaCustodiaBradesco(*lote, *cheques, form.CaminhoRemessa());
}

}  // namespace orvex::receivables
