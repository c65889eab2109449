/*
 * Answers a PIX client's requests as a bank would, through one call operator that runs under one
 * lock. Token paths are answered first; whatever else lies under /v2/ must carry the newest token
 * before a location or charge is created, read or changed. Charges and locations draw their
 * numbers from one counter. Tests steer the replies through the public fields.
 */
#pragma once
// A PIX bank for the stand-in: the token, the charges and the locations, kept in memory.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <mutex>

#include "provedor_teste.h"

namespace pixteste {

class TBancoTeste {
public:
    explicit TBancoTeste(QString host) : FHost(std::move(host)) {}

    // Runs on the server's thread when installed as its handler, hence the lock.
    TResposta operator()(const TRequisicao& r) {
        std::lock_guard lock(Mutex);
        const QString caminho = QString::fromLatin1(r.Caminho());
        if (caminho.endsWith(QLatin1String("/api/jwt")) ||
            caminho.endsWith(QLatin1String("/as/token.oauth2"))) {
            // Counted before the status check, so a refused token request also moves UltimoToken
            // on, and the token issued earlier stops being accepted.
            ++Tokens;
            if (TokenStatus != 200) return {TokenStatus, {}, {}, false};
            return {
                200,
                QStringLiteral(
                    R"({"access_token":"tok-%1-secreto","expires_in":%2,"refresh_token":"ref-%1"})")
                    .arg(Tokens)
                    .arg(ExpiresIn)
                    .toLatin1(),
                {},
                false};
        }
        // The text after "/v2/" is split at the slashes: ".../v2/cob/abc" gives recurso "cob" and
        // id "abc". With no id in the path, value(1) yields an empty string.
        const qsizetype base = caminho.indexOf(QLatin1String("/v2/"));
        if (base < 0) return {404, {}, {}, false};
        const QStringList partes = caminho.mid(base + 4).split(QLatin1Char('/'));
        const QString recurso = partes.value(0), id = partes.value(1);
        if (r.Header("Authorization") != "Bearer " + UltimoToken().toLatin1())
            return {401,
                    R"({"title":"Não autorizado","status":401,"detail":"token inválido"})",
                    {},
                    false};
        if (recurso == QLatin1String("loc")) {
            if (r.Metodo == "POST") {
                // The counter is raised before use, so with its start value of 100 the first
                // number is 101.
                const qint64 n = ++ProximoLoc;
                Locs[QString::number(n)] = Loc(n);
                return {201, Json(Locs[QString::number(n)]), {}, false};
            }
            if (!Locs.contains(id))
                return {404,
                        R"({"title":"Não encontrado","status":404,"detail":"loc inexistente"})",
                        {},
                        false};
            return {200, Json(Locs[id]), {}, false};
        }
        // Any resource other than "loc" and "cob" is kept in CobVs.
        QMap<QString, QJsonObject>& mapa = recurso == QLatin1String("cob") ? Cobs : CobVs;
        if (r.Metodo == "PUT") {
            // The client's own fields are kept and the bank's are laid over them. A second PUT
            // with the same txid replaces the charge and takes a new location number.
            QJsonObject c = QJsonDocument::fromJson(r.Corpo).object();
            const qint64 n = ++ProximoLoc;
            const QJsonObject loc = Loc(n);
            c[QStringLiteral("txid")] = id;
            c[QStringLiteral("status")] = QStringLiteral("ATIVA");
            c[QStringLiteral("revisao")] = 0;
            c[QStringLiteral("loc")] = loc;
            c[QStringLiteral("location")] = loc.value(QLatin1String("location"));
            // When this is off the field is left out altogether, not sent empty.
            if (ComCopiaECola)
                c[QStringLiteral("pixCopiaECola")] = QStringLiteral("COPIA-E-COLA-%1").arg(id);
            mapa[id] = c;
            return {201, Json(c), {}, false};
        }
        if (!mapa.contains(id))
            return {
                404,
                R"({"title":"Cobrança não encontrada","status":404,"detail":"txid inexistente"})",
                {},
                false};
        if (r.Metodo == "PATCH") {
            // Tested after the lookup, so an unknown txid still gets 404 and not 400.
            if (FalharRevisao)
                return {
                    400,
                    R"({"title":"Revisão recusada","status":400,"detail":"cobrança não pode ser removida"})",
                    {},
                    false};
            // Of the PATCH body just the status is taken; other fields in it have no effect on the
            // stored charge.
            mapa[id][QStringLiteral("status")] =
                QJsonDocument::fromJson(r.Corpo).object().value(QLatin1String("status"));
            return {200, Json(mapa[id]), {}, false};
        }
        return {200, Json(mapa[id]), {}, false};
    }

    QString UltimoToken() const { return QStringLiteral("tok-%1-secreto").arg(Tokens); }
    QJsonObject Loc(qint64 n) const {
        QJsonObject l;
        l[QStringLiteral("id")] = n;
        l[QStringLiteral("location")] = QStringLiteral("%1/qr/v2/loc%2").arg(FHost).arg(n);
        l[QStringLiteral("tipoCob")] = QStringLiteral("cob");
        l[QStringLiteral("criacao")] = QStringLiteral("2026-12-17T08:00:00.000Z");
        return l;
    }
    static QByteArray Json(const QJsonObject& o) {
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }

    std::mutex Mutex;
    int Tokens = 0;
    int TokenStatus = 200;
    int ExpiresIn = 3600;
    bool FalharRevisao = false;
    bool ComCopiaECola = true;
    qint64 ProximoLoc = 100;
    QMap<QString, QJsonObject> Cobs, CobVs, Locs;

private:
    QString FHost;
};

}  // namespace pixteste
