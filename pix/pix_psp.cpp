/*
 * Carries a provider's calls from the endpoint to the transport and back. PrepararHTTP secures a
 * token and empties the request, EscreverCorpo may fill it, and Chamar runs AcessarEndPoint, which
 * builds the URL and hands over to TransmitirHttp; that runs UmaTroca once per exchange and
 * follows redirects. All steps share one FHttp per provider, so their order matters and two calls
 * must not overlap. TPSPCertificate adds client credentials and certificates through the virtual
 * hooks. Log lines pass through Mascarar, which hides secrets.
 */
#include "pix/pix_psp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

#include "pix/pix_endpoints.h"
#include "pix/pix_excecoes.h"
#include "pix/pix_util.h"

namespace pix {

namespace {
// Also used as a regular expression replacement, so it must not contain a backslash followed by a
// digit.
const QString kMascara = QStringLiteral("****");
// Redirections followed in one call; the twelfth in a row is not.
constexpr int kMaxRedirecionamentos = 11;

// Code 308 is not in the list, so such an answer goes back to the caller as it is.
bool ERedirecionamento(int code) {
    return code == 301 || code == 302 || code == 303 || code == 307;
}
}  // namespace

// ---- TQueryParams

QString TQueryParams::AsURL() const {
    // Items keep their order and repeated names are kept; an item without a name is left out. The
    // pairs (a,1), (empty,x) and (b,empty) give "a=1&b=".
    QStringList partes;
    for (const auto& [nome, valor] : FItens)
        if (!nome.isEmpty())
            partes << QString::fromLatin1(CodificarURL(nome) + '=' + CodificarURL(valor));
    return partes.join(QLatin1Char('&'));
}

// Replaces the whole list, and blank text leaves it empty. "?a=1&b" becomes (a,1) and (b,empty).
void TQueryParams::SetAsURL(const QString& texto) {
    FItens.clear();
    QString t = texto.trimmed();
    if (t.startsWith(QLatin1Char('?'))) t.remove(0, 1);
    if (t.isEmpty()) return;
    const QString decodificado = DecodificarURL(t.toLatin1());
    for (const QString& item : decodificado.split(QLatin1Char('&'))) {
        // Only the first '=' separates, so "k=x=y" gives the name k and the value "x=y".
        const qsizetype p = item.indexOf(QLatin1Char('='));
        if (p < 0)
            FItens.append({item, QString()});
        else
            FItens.append({item.left(p), item.mid(p + 1)});
    }
}

// ---- TPixProblema

bool TPixProblema::LerJson(const QByteArray& json) {
    // Text that is not a JSON object returns false before Clear, so the previous contents stay. In
    // a valid object, fields that are missing or of another type become empty or 0, and the caller
    // can fill those from the HTTP answer.
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonObject o = doc.object();
    Clear();
    type = o.value(QLatin1String("type")).toString();
    title = o.value(QLatin1String("title")).toString();
    status = o.value(QLatin1String("status")).toInt();
    detail = o.value(QLatin1String("detail")).toString();
    correlationId = o.value(QLatin1String("correlationId")).toString();
    for (const QJsonValue& v : o.value(QLatin1String("violacoes")).toArray()) {
        const QJsonObject vo = v.toObject();
        violacoes.append({vo.value(QLatin1String("razao")).toString(),
                          vo.value(QLatin1String("propriedade")).toString(),
                          vo.value(QLatin1String("valor")).toString()});
    }
    return true;
}

// ---- TPixCDPSP

TPixCDPSP::TPixCDPSP()
    : FepLoc(std::make_unique<TPixEndPointLoc>(this)),
      FepCob(std::make_unique<TPixEndPointCob>(this)),
      FepCobV(std::make_unique<TPixEndPointCobV>(this)) {}

// The log line uses the class name stored when the component was linked: in a base destructor the
// derived part is already gone and a virtual ClassName would no longer reach it. The component is
// then told to forget this object, so it does not keep a dangling pointer.
TPixCDPSP::~TPixCDPSP() {
    if (FPixCD) {
        FPixCD->RegistrarLog(QStringLiteral("Removendo PSP: %1, Nome: %2").arg(FClasseLigada, Name),
                             1);
        FPixCD->EsquecerPSP();
    }
    LimparSegredo(fpAccessToken);
    LimparSegredo(fpRefreshToken);
}

// Keeps both ends of the link in step. FPixCD is emptied before the old component is told, and set
// before the new one is, so that if either calls back here the equality test or the PSP() checks
// stop the recursion.
void TPixCDPSP::SetPixCD(TPixCDLoc* componente) {
    if (componente == FPixCD) return;
    TPixCDLoc* anterior = FPixCD;
    FPixCD = nullptr;
    if (anterior && anterior->PSP() == this) anterior->SetPSP(nullptr);
    FPixCD = componente;
    FClasseLigada = ClassName();
    if (componente && componente->PSP() != this) componente->SetPSP(this);
}

// The type is detected before anything is stored, so an invalid key raises and leaves the old key
// and its type together. The stored key is trimmed.
void TPixCDPSP::SetChavePIX(const QString& valor) {
    if (valor == FChavePIX) return;
    const TPIXTipoChave tipo = DetectarTipoChave(valor);
    if (tipo == tchNenhuma) throw EPixException(QStringLiteral("Chave Inválida: %1").arg(valor));
    FChavePIX = valor.trimmed();
    FTipoChave = tipo;
}

// Without a component the level is 1, although RegistrarLog then writes nothing.
int TPixCDPSP::NivelLog() const { return FPixCD ? FPixCD->NivelLog : 1; }

// Mascarar is virtual, so a derived class can hide its own secrets in each line logged through
// here.
void TPixCDPSP::RegistrarLog(const QString& linha, int nivel) {
    if (FPixCD) FPixCD->RegistrarLog(Mascarar(linha), nivel);
}

// Works in two passes: patterns hide values by the name in front of them, then the current tokens
// are replaced wherever they occur. The second pass covers places no pattern knows, such as a
// provider's own token header.
QString TPixCDPSP::Mascarar(const QString& texto) const {
    QString t = texto;
    static const QRegularExpression autorizacao(
        QStringLiteral(R"re((Authorization\s*:\s*)[^\r\n]*)re"),
        QRegularExpression::CaseInsensitiveOption);
    // The value pattern steps over escaped quotes, so a secret containing one is hidden to its
    // real end: "client_secret":"a\"b" becomes "client_secret":"****".
    static const QRegularExpression tokens(QStringLiteral(
        R"re(("(?:access_token|refresh_token|client_secret)"\s*:\s*)"(?:[^"\\]|\\.)*")re"));
    static const QRegularExpression formulario(QStringLiteral(R"re((client_secret=)[^&\s]*)re"));
    t.replace(autorizacao, QStringLiteral("\\1") + kMascara);
    t.replace(tokens, QStringLiteral("\\1\"") + kMascara + QLatin1Char('"'));
    t.replace(formulario, QStringLiteral("\\1") + kMascara);
    // Very short values are skipped: an empty one would match between all characters, and one of
    // two or three letters would blank out unrelated text.
    for (const QString& segredo : {fpAccessToken, fpRefreshToken})
        if (segredo.size() >= 4) t.replace(segredo, kMascara);
    return t;
}

// For code that cannot work without a component: it raises instead of returning null, so the
// reference can be used at once.
TPixCDLoc& TPixCDPSP::ComponenteObrigatorio() const {
    if (!FPixCD) throw EPixException(QStringLiteral("Componente PSP não atribuido"));
    return *FPixCD;
}

// A provider must override this to be usable with endpoint calls; the base has no address to
// offer.
QString TPixCDPSP::ObterURLAmbiente(TPixCDAmbienteLoc) {
    Levantar<EPixHttpException>(QStringLiteral("Método %1 não implementado na Classe %2")
                                    .arg(QStringLiteral("ObterURLAmbiente"), ClassName()));
}

// Called at the start of each exchange, so changed component settings apply to the next one and a
// redirect starts again from the full time-out before UmaTroca shortens it.
void TPixCDPSP::ConfigurarHTTP() {
    ConfigurarProxy();
    ConfigurarTimeOut();
}

void TPixCDPSP::ConfigurarProxy() { FHttp.Proxy = ComponenteObrigatorio().Proxy(); }

void TPixCDPSP::ConfigurarTimeOut() {
    // 0 leaves the transport's own time-out, which is finite too.
    FHttp.TimeoutMs = ComponenteObrigatorio().TimeOut;
}

// Appends, so it must run once per header list; TransmitirHttp restores the saved list before each
// redirect for this reason.
void TPixCDPSP::ConfigurarHeaders(const QString&, const QString&) {
    FHttp.Headers << QStringLiteral("Accept-Encoding: gzip, compress, deflate");
}

// Inserted at the front and skipped without a token. It uses the token held now, so the token
// check has to come first.
void TPixCDPSP::ConfigurarAutenticacao(const QString&, const QString&) {
    if (!fpAccessToken.isEmpty())
        FHttp.Headers.insert(0, QStringLiteral("Authorization:Bearer ") + fpAccessToken);
}

void TPixCDPSP::ConfigurarParametrosCaminho(const QString&, const QString&) {}
void TPixCDPSP::ConfigurarParametrosConsulta(const QString&, const QString&) {}
void TPixCDPSP::ConfigurarCorpo(const QString&, const QString&, QByteArray&) {}

// Empties the request together with both parameter lists and the user credentials, so nothing of
// one call leaks into the next. Whatever was prepared before it is lost.
void TPixCDPSP::LimparHTTP() {
    FHttp.Clear();
    FURLPathParams.clear();
    FURLQueryParams.Clear();
    FHttp.UserName.clear();
    LimparSegredo(FHttp.Password);
}

// The token check comes before the clearing because a login uses the same request object and would
// leave its form body behind.
void TPixCDPSP::PrepararHTTP() {
    ComponenteObrigatorio();
    VerificarAutenticacao();
    LimparHTTP();
}

// Expects a request already prepared by PrepararHTTP and, where needed, given a body. The code and
// body handed back are those after the response events, which may have changed them; the return
// value tells only whether the transport got an answer.
bool TPixCDPSP::AcessarEndPoint(const QString& metodo, const QString& endPoint, int& resultCode,
                                QByteArray& respostaHttp) {
    respostaHttp.clear();
    RegistrarLog(QStringLiteral("AcessarEndPoint( %1, %2 )").arg(metodo, endPoint), 2);
    ConfigurarAutenticacao(metodo, endPoint);
    QString url = CalcularURLEndPoint(metodo, endPoint);
    QString m = metodo;
    if (fpQuandoAcessarEndPoint) fpQuandoAcessarEndPoint(endPoint, url, m);
    const bool ok = TransmitirHttp(m, url, resultCode, respostaHttp);
    if (fpQuandoReceberRespostaEndPoint)
        fpQuandoReceberRespostaEndPoint(endPoint, url, m, resultCode, respostaHttp);
    RegistrarLog(QStringLiteral("  ResultCode:%1").arg(resultCode), 2);
    // The level is tested first so that a large body is not converted to text for a line nobody
    // keeps.
    if (ProduzLog(3))
        RegistrarLog(QStringLiteral("  RespostaHttp: ") + QString::fromUtf8(respostaHttp), 3);
    return ok;
}

QString TPixCDPSP::CalcularURLEndPoint(const QString& metodo, const QString& endPoint) {
    const QString caminho = CalcularCaminhoEndPoint(metodo, endPoint);
    QString url = ObterURLAmbiente(ComponenteObrigatorio().Ambiente).trimmed();
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    url += caminho;
    // The hooks may add parameters, so both run before the two lists are read below.
    ConfigurarParametrosCaminho(metodo, caminho);
    ConfigurarParametrosConsulta(metodo, caminho);
    // Each parameter is encoded on its own and joined with exactly one slash, whether or not the
    // URL so far ends in one.
    for (const QString& parametro : FURLPathParams) {
        QString p = QString::fromLatin1(CodificarURL(parametro)).trimmed();
        while (p.endsWith(QLatin1Char('/'))) p.chop(1);
        url = url.trimmed();
        if (!url.endsWith(QLatin1Char('/'))) url += QLatin1Char('/');
        url += p;
    }
    const QString consulta = FURLQueryParams.AsURL();
    if (!consulta.isEmpty()) url += QLatin1Char('?') + consulta;
    if (ProduzLog(4)) {
        RegistrarLog(QStringLiteral("CalcularURLEndPoint( %1, %2 )").arg(metodo, caminho), 4);
        RegistrarLog(QStringLiteral("  ") + url, 4);
    }
    return url;
}

QString TPixCDPSP::CalcularCaminhoEndPoint(const QString&, const QString& endPoint) {
    return endPoint.trimmed();
}

QString TPixCDPSP::EscopoParaTexto(TPSPScope escopo) const {
    switch (escopo) {
        case scCobWrite:
            return QStringLiteral("cob.write");
        case scCobRead:
            return QStringLiteral("cob.read");
        case scCobVWrite:
            return QStringLiteral("cobv.write");
        case scCobVRead:
            return QStringLiteral("cobv.read");
        case scLoteCobVWrite:
            return QStringLiteral("lotecobv.write");
        case scLoteCobVRead:
            return QStringLiteral("lotecobv.read");
        case scPixWrite:
            return QStringLiteral("pix.write");
        case scPixRead:
            return QStringLiteral("pix.read");
        case scWebhookWrite:
            return QStringLiteral("webhook.write");
        case scWebhookRead:
            return QStringLiteral("webhook.read");
        case scPayloadLocationWrite:
            return QStringLiteral("payloadlocation.write");
        case scPayloadLocationRead:
            return QStringLiteral("payloadlocation.read");
    }
    // Reached only by a value outside the cases above; the empty text then stands for no scope.
    return {};
}

// One exchange: settings, headers, the host's event, the request.
bool TPixCDPSP::UmaTroca(QString& metodo, QString& url) {
    ConfigurarHTTP();
    // One time-out over the whole call: each redirect gets only what is left of it.
    if (!FPrazo) {
        // The first exchange starts the clock for the whole call. A setting of 0 is replaced by
        // the layer's default here, since a deadline needs a real length.
        FHttp.TimeoutChamadaMs = FHttp.TimeoutMs > 0 ? FHttp.TimeoutMs : http::kTimeoutPadraoMs;
        FPrazo = QDeadlineTimer(FHttp.TimeoutChamadaMs);
    } else {
        // With a time-out of 10000 ms and 7000 ms already spent, the redirect gets 3000 ms. When
        // nothing is left the request is not sent, and the call ends as one without an answer.
        const qint64 resta = FPrazo->remainingTime();
        if (resta <= 0) {
            FHttp.EsgotarPrazo();
            RegistrarLog(QStringLiteral("  ResultCode: 0 - ") + FHttp.ResultString, 2);
            return false;
        }
        // Never 0, because 0 would mean the layer's default and give the redirect more time than
        // is left.
        FHttp.TimeoutMs = int(std::max<qint64>(1, resta));
    }
    // Headers are complete before the event runs, so the host sees and can edit what will be sent.
    ConfigurarHeaders(metodo, url);
    if (QuandoTransmitirHttp) {
        // Copies taken before the event are what makes its changes detectable, so that the log
        // shows when the host altered a request.
        const QString urlAntes = url, metodoAntes = metodo;
        const QStringList headersAntes = FHttp.Headers;
        QuandoTransmitirHttp(url, metodo, FHttp.Headers, FHttp.Corpo);
        if (url != urlAntes) RegistrarLog(QStringLiteral("  URL alterada para: ") + url, 3);
        if (metodo != metodoAntes)
            RegistrarLog(QStringLiteral("  Método alterado para: ") + metodo, 3);
        if (FHttp.Headers != headersAntes)
            RegistrarLog(QStringLiteral("  Req.Headers alterados: ") +
                             FHttp.Headers.join(QStringLiteral(", ")),
                         3);
    }
    if (ProduzLog(3)) {
        RegistrarLog(
            QStringLiteral("  Req.Headers:\r\n") + FHttp.Headers.join(QStringLiteral("\r\n")), 3);
        RegistrarLog(QStringLiteral("  Req.Body:\r\n") + QString::fromUtf8(FHttp.Corpo), 3);
    }
    const auto& c = FHttp.Certificado;
    if (!c.Vazio()) {
        // Names what is set; contents are never written.
        QStringList itens;
        if (!c.PFX.Conteudo.isEmpty()) itens << QStringLiteral("Http.Sock.SSL.PFX: ") + kMascara;
        if (!c.ChavePrivada.Conteudo.isEmpty())
            itens << QStringLiteral("Http.Sock.SSL.PrivateKey: ") + kMascara;
        if (!c.Certificado.Conteudo.isEmpty())
            itens << QStringLiteral("Http.Sock.SSL.Certificate: ") + kMascara;
        itens << QStringLiteral("Http.Sock.SSL.PrivateKeyFile: ") + c.ChavePrivada.Arquivo;
        itens << QStringLiteral("Http.Sock.SSL.CertificateFile: ") + c.Certificado.Arquivo;
        RegistrarLog(itens.join(QStringLiteral(", ")), 4);
    }
    const bool ok = FHttp.HTTPMethod(metodo, url);
    RegistrarLog(
        QStringLiteral("  ResultCode: %1 - %2").arg(FHttp.ResultCode).arg(FHttp.ResultString), 2);
    if (ProduzLog(4)) {
        RegistrarLog(QStringLiteral("  Sock.LastError: ") + FHttp.UltimoErro, 4);
        RegistrarLog(
            QStringLiteral("  Resp.Headers:\r\n") + FHttp.RespHeaders.join(QStringLiteral("\r\n")),
            4);
    }
    return ok;
}

// Sends the request and follows redirects until a final answer, a refusal or the limit. A redirect
// that is not followed still returns true, with its 3xx code in resultCode, because an answer did
// come; callers must judge by the code.
bool TPixCDPSP::TransmitirHttp(const QString& metodoOriginal, const QString& urlOriginal,
                               int& resultCode, QByteArray& respostaHttp) {
    ComponenteObrigatorio();
    RegistrarLog(QStringLiteral("TransmitirHttp( %1, %2 )").arg(metodoOriginal, urlOriginal), 2);
    // Saved before the first exchange, which appends headers and may let the host edit them. Each
    // redirect starts from this state and passes through the same steps again.
    const QStringList headers = FHttp.Headers;
    const QByteArray corpo = FHttp.Corpo;
    const QString mime = FHttp.MimeType;
    QString metodo = metodoOriginal, url = urlOriginal;

    FPrazo.reset();
    // Ends the deadline on every way out, including an exception from a host event; a leftover one
    // would make the next call start with an expired or shortened time.
    struct TFimDaChamada {
        std::optional<QDeadlineTimer>& prazo;
        ~TFimDaChamada() { prazo.reset(); }
    } fimDaChamada{FPrazo};
    bool ok = UmaTroca(metodo, url);
    int contador = 0;
    while (ok && contador < kMaxRedirecionamentos && ERedirecionamento(FHttp.ResultCode)) {
        QString alvo = FHttp.RespHeader(QStringLiteral("Location"));
        const qsizetype pv = alvo.indexOf(QLatin1Char(';'));
        if (pv >= 0) alvo = alvo.left(pv);
        alvo = alvo.trimmed();
        // Without a target there is nothing to follow, and the redirect answer itself becomes the
        // result.
        if (alvo.isEmpty()) break;
        // Every request here carries a credential (bearer, sandbox token, form body): it may
        // only go on over https to the same origin, resolved as URLs resolve.
        const QUrl de = QUrl::fromEncoded(url.toLatin1(), QUrl::TolerantMode);
        // A relative Location is resolved against the URL just used, so "/x" stays on the same
        // host.
        const QUrl para = http::TRedirecionamento::Resolver(de, alvo.toLatin1());
        if (!http::TRedirecionamento::PodeLevarCredenciais(de, para)) {
            FHttp.ResultString = QStringLiteral("Redirecionamento recusado para outro endereço");
            // The query and user information are removed from the logged address, since they may
            // carry secrets.
            RegistrarLog(QStringLiteral("  Redirecionamento recusado: ") +
                             para.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery),
                         2);
            break;
        }
        ++contador;
        RegistrarLog(QStringLiteral("  Redirect: %1").arg(contador), 3);
        // Read before Clear, which resets the answer it comes from.
        const int code = FHttp.ResultCode;
        url = QString::fromLatin1(para.toEncoded());
        FHttp.Clear();
        FHttp.Headers = headers;
        FHttp.Corpo = corpo;
        FHttp.MimeType = mime;
        // A POST answered with 301, 302 or 303 goes on as GET. A PUT answered with 301 stays PUT
        // with its body, and 307 keeps method and body in all cases.
        if (code == 303 || ((code == 301 || code == 302) &&
                            metodo.compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0)) {
            metodo = QStringLiteral("GET");
            // A GET carries no body.
            FHttp.Corpo.clear();
            FHttp.MimeType.clear();
        }
        ok = UmaTroca(metodo, url);
    }

    if (FHttp.RespHeader(QStringLiteral("Content-Encoding"))
            .contains(QRegularExpression(QStringLiteral("gzip|compress|deflate"),
                                         QRegularExpression::CaseInsensitiveOption)))
        RegistrarLog(QStringLiteral("    Decompress Content"), 3);
    resultCode = FHttp.ResultCode;
    respostaHttp = FHttp.Resposta;
    if (ProduzLog(3))
        RegistrarLog(QStringLiteral("Resp.Body:\r\n") + QString::fromUtf8(respostaHttp), 3);
    if (QuandoReceberRespostaHttp) {
        // The event can replace code and body for the caller, while FHttp keeps what the transport
        // received.
        const int codeAntes = resultCode;
        const QByteArray respostaAntes = respostaHttp;
        QuandoReceberRespostaHttp(url, metodo, FHttp.RespHeaders, resultCode, respostaHttp);
        if (resultCode != codeAntes)
            RegistrarLog(QStringLiteral("  ResultCode alterado para: %1").arg(resultCode), 3);
        if (respostaHttp != respostaAntes && ProduzLog(3))
            RegistrarLog(
                QStringLiteral("  RespostaHttp alterada para: ") + QString::fromUtf8(respostaHttp),
                3);
    }
    return ok;
}

// The problem is filled from the provider's JSON first and from the HTTP answer where that leaves
// gaps. A body that is not JSON leaves the problem empty, so the raw text ends up in detail.
void TPixCDPSP::TratarRetornoComErro(int resultCode, const QByteArray& respostaHttp,
                                     TPixProblema& problema) {
    RegistrarLog(QStringLiteral("TratarRetornoComErro( %1 )").arg(resultCode), 3);
    // The provider no longer accepts the token, so the next VerificarAutenticacao obtains a new
    // one. The failed call itself is not repeated.
    if (resultCode == 401) FAutenticado = false;
    problema.Clear();
    if (!respostaHttp.trimmed().isEmpty()) {
        problema.LerJson(respostaHttp);
        if (problema.detail.isEmpty()) PreencherProblemaHTTP(problema);
    } else {
        PreencherProblemaHTTP(problema);
    }
}

// Fills only empty fields, so what the provider said takes precedence. The values come from the
// transport's own answer, not from one changed by an event.
void TPixCDPSP::PreencherProblemaHTTP(TPixProblema& problema) {
    if (problema.status == 0) problema.status = FHttp.ResultCode;
    if (problema.title.isEmpty()) problema.title = FHttp.ResultString;
    if (problema.detail.isEmpty()) problema.detail = QString::fromUtf8(FHttp.Resposta);
}

void TPixCDPSP::Clear() {
    FHttp.Clear();
    FURLQueryParams.Clear();
    FepLoc->Clear();
}

// A provider without a login needs nothing more than the flag; others override this and set it
// after obtaining a token.
void TPixCDPSP::Autenticar() { FAutenticado = true; }

void TPixCDPSP::VerificarValidadeToken() {
    // An invalid date means that no expiry is known, and the token is then used until a 401
    // arrives.
    if (!FValidadeToken.isValid()) return;
    // Renews early, so a token does not expire while the request is on its way. One with exactly
    // the margin left is already renewed.
    if (QDateTime::currentDateTime().addSecs(kMargemRenovacaoSegundos) >= FValidadeToken) {
        RegistrarLog(QStringLiteral("RenovarToken"), 3);
        RenovarToken();
    }
}

// Goes straight to the provider without asking OnAntesAutenticar, whose stored token could be the
// one now expiring. The event afterwards lets the host keep the new token.
void TPixCDPSP::RenovarToken() {
    Autenticar();
    if (OnDepoisAutenticar) OnDepoisAutenticar(fpAccessToken, FValidadeToken);
}

// Makes sure a usable token is held, by the cheapest way: the current one, then one supplied by
// the host, then a login. A login may overwrite the shared request, so this runs before a request
// is prepared.
void TPixCDPSP::VerificarAutenticacao() {
    if (FAutenticado) {
        VerificarValidadeToken();
        return;
    }
    QString token;
    QDateTime validade;
    if (OnAntesAutenticar) OnAntesAutenticar(token, validade);
    // The host must give both a token and a valid date; with either missing the offer is ignored
    // and a login follows.
    if (!token.isEmpty() && validade.isValid()) {
        fpAccessToken = token;
        FValidadeToken = validade;
        FAutenticado = true;
        RegistrarLog(QStringLiteral("Efetuada autenticação manual, validade: ") +
                         validade.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                     2);
        LimparSegredo(token);
        // A token from the host is checked like any other.
        VerificarValidadeToken();
        return;
    }
    RegistrarLog(QStringLiteral("Autenticar"), 3);
    Autenticar();
    if (OnDepoisAutenticar) OnDepoisAutenticar(fpAccessToken, FValidadeToken);
    // The token just obtained serves this call even when it has no lifetime left.
}

// ---- TPSPCertificate

TPSPCertificate::~TPSPCertificate() {
    LimparSegredo(FClientID);
    LimparSegredo(FClientSecret);
    LimparSegredo(FSenhaPFX);
    LimparSegredo(FChavePrivada);
    LimparSegredo(FPFX);
}

// A token belongs to the credentials it was issued for, so a changed value forces a new login
// before the next call. Setting the same value again keeps the current token.
void TPSPCertificate::SetClientID(const QString& valor) {
    if (valor == FClientID) return;
    LimparSegredo(FClientID);
    FClientID = valor;
    SetAutenticado(false);
}

void TPSPCertificate::SetClientSecret(const QString& valor) {
    if (valor == FClientSecret) return;
    LimparSegredo(FClientSecret);
    FClientSecret = valor;
    SetAutenticado(false);
}

// File and in-memory contents exclude each other: setting one clears the other, so the last one
// set is used. The key and PFX setters follow the same rule.
void TPSPCertificate::SetArquivoCertificado(const QString& v) {
    FArquivoCertificado = v.trimmed();
    FCertificado.clear();
}
void TPSPCertificate::SetArquivoChavePrivada(const QString& v) {
    FArquivoChavePrivada = v.trimmed();
    LimparSegredo(FChavePrivada);
}
void TPSPCertificate::SetArquivoPFX(const QString& v) {
    FArquivoPFX = v.trimmed();
    LimparSegredo(FPFX);
}
void TPSPCertificate::SetCertificado(const QByteArray& v) {
    FCertificado = v;
    FArquivoCertificado.clear();
}
void TPSPCertificate::SetChavePrivada(const QByteArray& v) {
    LimparSegredo(FChavePrivada);
    FChavePrivada = v;
    FArquivoChavePrivada.clear();
}
void TPSPCertificate::SetPFX(const QByteArray& v) {
    LimparSegredo(FPFX);
    FPFX = v;
    FArquivoPFX.clear();
}
// One password serves both the PFX and a separate private key file or text.
void TPSPCertificate::SetSenhaPFX(const QByteArray& v) {
    LimparSegredo(FSenhaPFX);
    FSenhaPFX = v;
}

// The three questions are virtual and receive method and URL, so a provider can withhold its
// certificate from some addresses.
bool TPSPCertificate::UsaPFX(const QString&, const QString&) {
    return !FPFX.isEmpty() || !FArquivoPFX.isEmpty();
}
bool TPSPCertificate::UsaCertificado(const QString&, const QString&) {
    return !FCertificado.isEmpty() || !FArquivoCertificado.isEmpty();
}
bool TPSPCertificate::UsaChavePrivada(const QString&, const QString&) {
    return !FChavePrivada.isEmpty() || !FArquivoChavePrivada.isEmpty();
}

// Chooses the client certificate anew for each exchange. A PFX brings certificate and key
// together, so it takes precedence and the separate pair is not looked at.
void TPSPCertificate::ConfigurarHeaders(const QString& metodo, const QString& url) {
    TPixCDPSP::ConfigurarHeaders(metodo, url);
    http::TCertificadoCliente& c = Http().Certificado;
    // Starts from an empty one, so a certificate chosen for an earlier URL is not shown to one
    // that should not get it.
    c = http::TCertificadoCliente();
    if (UsaPFX(metodo, url)) {
        if (!FPFX.isEmpty())
            c.PFX.Conteudo = FPFX;
        else
            c.PFX.Arquivo = FArquivoPFX;
        c.Senha = FSenhaPFX;
        return;
    }
    if (UsaCertificado(metodo, url)) {
        if (!FCertificado.isEmpty())
            c.Certificado.Conteudo = ConverterPEMParaDER(FCertificado);
        else
            c.Certificado.Arquivo = FArquivoCertificado;
    }
    if (UsaChavePrivada(metodo, url)) {
        if (!FChavePrivada.isEmpty())
            c.ChavePrivada.Conteudo = ConverterPEMParaDER(FChavePrivada);
        else
            c.ChavePrivada.Arquivo = FArquivoChavePrivada;
        c.Senha = FSenhaPFX;
    }
}

// The secret also travels inside the form body, where its encoded form can differ from the plain
// one, so both are hidden.
QString TPSPCertificate::Mascarar(const QString& texto) const {
    QString t = TPixCDPSP::Mascarar(texto);
    for (const QString& segredo : {FClientSecret, QString::fromLatin1(CodificarURL(FClientSecret))})
        if (segredo.size() >= 4) t.replace(segredo, QStringLiteral("****"));
    return t;
}

// Decodes the first certificate or key block of a PEM text; later blocks, such as the rest of a
// chain, are ignored. The lines "MIIB" and "AAAA" between the markers join to 8 base64 characters
// and give 6 bytes.
QByteArray ConverterPEMParaDER(const QByteArray& conteudo) {
    const qsizetype begin = conteudo.indexOf("BEGIN");
    // Without both markers the bytes are taken to be binary already and go back unchanged.
    if (begin < 0 || conteudo.indexOf("END", begin) < 0) return conteudo;
    const QList<QByteArray> linhas = conteudo.split('\n');
    bool dentro = false;
    QByteArray base64;
    for (const QByteArray& bruta : linhas) {
        const QByteArray linha = bruta.trimmed();
        const QByteArray maiuscula = linha.toUpper();
        // Text before the block is skipped. Headings not listed here, such as an encrypted or EC
        // private key, never open a block, and the input is returned as it came.
        if (!dentro) {
            if (maiuscula.contains("BEGIN CERTIFICATE") || maiuscula.contains("BEGIN RSA") ||
                maiuscula.contains("BEGIN PRIVATE"))
                dentro = true;
            continue;
        }
        if (maiuscula.contains("END CERTIFICATE") || maiuscula.contains("END RSA") ||
            maiuscula.contains("END PRIVATE"))
            break;
        // In a PEM block a blank line ends the optional header lines, such as those describing
        // encryption, so what was gathered up to here is not base64 data and is discarded.
        if (linha.isEmpty()) {
            base64.clear();
            continue;
        }
        base64 += linha;
    }
    if (!dentro) return conteudo;
    return QByteArray::fromBase64(base64);
}

// ---- TPixEndPoint

TPixEndPoint::TPixEndPoint(TPixCDPSP* AOwner, const QString& endPoint)
    : FPSP(AOwner), FEndPoint(endPoint) {
    if (!AOwner) throw EPixException(QStringLiteral("Componente PSP não atribuido"));
}

// Must follow PrepararHTTP, which would clear the body again. The provider's hook works on a local
// copy and can rewrite it before it is stored; the caller's data is not changed.
void TPixEndPoint::EscreverCorpo(const QString& metodo, QByteArray corpo) {
    FPSP->ConfigurarCorpo(metodo, FEndPoint, corpo);
    Http().Corpo = corpo;
    Http().MimeType = QStringLiteral("application/json");
}

// Success means exactly the expected code: when 201 is expected, a 200 takes the error path too.
// The transport's return value is not needed, since a call without an answer has code 0. On
// failure resposta keeps the body and FProblema describes the error; on success FProblema is left
// as it was.
bool TPixEndPoint::Chamar(const QString& metodo, int sucesso, QByteArray& resposta) {
    int code = 0;
    FPSP->AcessarEndPoint(metodo, FEndPoint, code, resposta);
    if (code == sucesso) return true;
    FPSP->TratarRetornoComErro(code, resposta, FProblema);
    return false;
}

}  // namespace pix
